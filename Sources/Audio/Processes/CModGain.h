#pragma once

// "audio:modGain": gain, phase invert and mute, one unit per channel. A gain of 1 hands the
// input block on; a muted output is near-silent noise, never exact zeros.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "GainKernel.h"
#include "NoiseFloor.h"

namespace zun {

class CModGainModule final : public CAudioModule {
public:
  void bindParams() override;
  void init() override;
  void update() override;
  void process() override;

  const CGainSetting& setting() const { return m_setting; }
  // Gains that scale lead a chain into the signal mixes that take their outputs as A: the two
  // passes run as one loop, each output what its own process gives.
  bool leadChain(CAudioModule* const* modules, int32_t n) override;
  void processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next, int32_t m,
                    bool* ran) override;

private:
  CAudioModuleParam m_params[3];
  CGainSetting m_setting;
  CNoiseState m_noise;
};

using CModGain = CAudioProcessTerminal<CModGainModule>;
using CModGainDef = CModDefOf<CModGain>;

// The noise source of the gain kernel over a CNoiseState.
void moduleNoiseFill(void* state, double* out, int count);

}  // namespace zun
