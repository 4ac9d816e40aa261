#pragma once

// "audio:modBypass": per channel and block, the main input (port 0), the second input
// (port 1, when "enable" is on) or near-silence (enable on without a second input, or another
// group soloed). Outputs pass input blocks on; only silence takes a new block.

#include "CAudioModule.h"
#include "CAudioProcessTerminal.h"
#include "CModDef.h"
#include "NoiseFloor.h"

namespace zun {

class CModBypassModule : public CAudioModule {
public:
  void bindParams() override;
  void init() override;
  void update() override;
  void process() override;

  bool passesMain() const { return m_passMain != 0; }
  bool isSilent() const { return m_silent != 0; }

private:
  CAudioModuleParam m_params[2];
  uint8_t m_passMain = 1;
  uint8_t m_silent = 0;
  CNoiseState m_noise;
  CAudioChannel* const* m_second = nullptr;
};

using CModBypass = CAudioProcessTerminal<CModBypassModule>;
using CModBypassDef = CModDefOf<CModBypass>;

}  // namespace zun
