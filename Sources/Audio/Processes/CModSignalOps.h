#pragma once

// Sample-wise modules of the detector graph, one unit per channel: "audio:modAbs" (absolute
// value), "audio:modMax" (maximum of port 0 and port 1), "audio:modSub" (port 0 minus
// port 1) and "audio:modSignalMix" ((A - B) W + B with A, B, W on ports 0, 1, 2, times a
// gain shaped in dB). Without their extra inputs the last three hand port 0 on.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "SignalOps.h"

namespace zun {

// The absolute values lead a chain into the leveller that links two of them to their extreme:
// the two passes run as one loop (processChain), each output what its own process gives.
class CModAbsModule final : public CAudioModule {
public:
  void process() override;
  bool leadChain(CAudioModule* const* modules, int32_t n) override;
  void processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next, int32_t m,
                    bool* ran) override;
};

class CModMaxModule : public CAudioModule {
public:
  void update() override;
  void process() override;

private:
  CAudioChannel* const* m_second = nullptr;
};

class CModSubModule : public CAudioModule {
public:
  void update() override;
  void process() override;

private:
  CAudioChannel* const* m_second = nullptr;
};

class CModSignalMixModule final : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void process() override;

  const CSignalMixGain& gain() const { return m_gain; }
  // Its B and W blocks of this block, when it mixes (else it hands port 0 on).
  bool mixInputs(const double** b, const double** w) const;

private:
  CAudioModuleParam m_params[3];
  uint8_t m_ready = 0;
  CSignalMixGain m_gain;
  CAudioChannel* const* m_b = nullptr;
  CAudioChannel* const* m_w = nullptr;
};

using CModAbs = CAudioProcessTerminal<CModAbsModule>;
using CModAbsDef = CModDefOf<CModAbs>;
using CModMax = CAudioProcessTerminal<CModMaxModule>;
using CModMaxDef = CModDefOf<CModMax>;
using CModSub = CAudioProcessTerminal<CModSubModule>;
using CModSubDef = CModDefOf<CModSub>;
using CModSignalMix = CAudioProcessTerminal<CModSignalMixModule>;
using CModSignalMixDef = CModDefOf<CModSignalMix>;

}  // namespace zun
