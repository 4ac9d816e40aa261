#pragma once

// "audio:modAlphaTR": the transient ratio of a fast (port 0) over a slow (port 1) envelope in
// dB, kept positive; "audio:modAlphaTRDamper": the attack damper that slows a gain's rise by
// an attack time that depends on the gain itself. Both one unit per channel.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "TransientRatio.h"

namespace zun {

class CModAlphaTRModule : public CAudioModule {
public:
  void update() override;
  void process() override;

private:
  CAudioChannel* const* m_denominator = nullptr;
};

class CModAlphaTRDamperModule : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void reset() override { m_core.reset(); }
  void process() override;
  // Up to four dampers of one squaring count in a row (the bands') run interleaved.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;

  const CAlphaTRDamper& core() const { return m_core; }

private:
  CAudioModuleParam m_params[3];
  CAlphaTRDamper m_core;
};

using CModAlphaTR = CAudioProcessTerminal<CModAlphaTRModule>;
using CModAlphaTRDef = CModDefOf<CModAlphaTR>;
using CModAlphaTRDamper = CAudioProcessTerminal<CModAlphaTRDamperModule>;
using CModAlphaTRDamperDef = CModDefOf<CModAlphaTRDamper>;

}  // namespace zun
