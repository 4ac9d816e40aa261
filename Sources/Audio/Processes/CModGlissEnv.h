#pragma once

// The gliding gain envelopes of the legacy path, one unit per channel each:
// "audio:modGlissEnv" (energy-comparing detector, second signal on port 1),
// "audio:modGlissEnvRls" (release shaper) and "audio:modGlissEnvSus" (sustain gain).

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "GlissEnv.h"

namespace zun {

class CModGlissEnvModule : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void reset() override { m_core.reset(); }
  void process() override;
  // The other channel's detector, the two chains interleaved.
  bool processWith(CAudioModule* next) override;
  // Three or four detectors in a row (the bands) with their chains interleaved; fewer as a
  // pair.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;
  // A chain: three or four detectors of one form (the bands) lead the release shapers of the
  // next step that read their outputs, all in one loop where the processor has AVX-512.
  bool leadChain(CAudioModule* const* modules, int32_t n) override;
  void processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next, int32_t m,
                    bool* ran) override;

  const CGlissEnvDetector& core() const { return m_core; }
  // Whether the last block ran it in a chain with release shapers it feeds.
  bool ledChain() const { return m_ledChain; }

private:
  // The port-1 input, or the main input again where there is none.
  const double* secondInput(const double* main) const;
  // A detector with one output and its input present that may run in a group with this one.
  bool groups(const CModGlissEnvModule& other) const;

  CAudioModuleParam m_params[7];
  CGlissEnvDetector m_core;
  CAudioChannel* const* m_second = nullptr;
  bool m_ledChain = false;
};

class CModGlissEnvRlsModule : public CAudioModule {
public:
  friend class CModGlissEnvModule;  // a chain of detectors runs the shapers they feed

  void bindParams() override;
  void update() override;
  void reset() override { m_core.reset(); }
  void process() override;
  // The other channel's release shaper, the two chains interleaved.
  bool processWith(CAudioModule* next) override;
  // Six release shapers in a row (the two fed by each band's detector) or four (channels,
  // bands) run as one; fewer as a pair.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;

  const CGlissEnvRelease& core() const { return m_core; }

private:
  CAudioModuleParam m_params[4];
  CGlissEnvRelease m_core;
};

class CModGlissEnvSusModule : public CAudioModule {
public:
  void bindParams() override;
  void update() override;
  void reset() override { m_core.reset(); }
  void process() override;
  // The other channel's sustain gain in the other vector lane.
  bool processWith(CAudioModule* next) override;
  // Three or four sustain gains in a row (the bands) in the lanes of one 256-bit vector where
  // the processor has AVX; else as pairs.
  int32_t processGroup(CAudioModule* const* modules, int32_t n) override;

  const CGlissEnvSustain& core() const { return m_core; }

private:
  CAudioModuleParam m_params[4];
  CGlissEnvSustain m_core;
};

using CModGlissEnv = CAudioProcessTerminal<CModGlissEnvModule>;
using CModGlissEnvDef = CModDefOf<CModGlissEnv>;
using CModGlissEnvRls = CAudioProcessTerminal<CModGlissEnvRlsModule>;
using CModGlissEnvRlsDef = CModDefOf<CModGlissEnvRls>;
using CModGlissEnvSus = CAudioProcessTerminal<CModGlissEnvSusModule>;
using CModGlissEnvSusDef = CModDefOf<CModGlissEnvSus>;

}  // namespace zun
