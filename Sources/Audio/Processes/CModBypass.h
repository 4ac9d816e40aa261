#pragma once

// "audio:modBypass": per channel and block, the main input (port 0), the second input
// (port 1, when "enable" is on) or near-silence (enable on without a second input, or another
// group soloed). Outputs pass input blocks on; only silence takes a new block. One bypass of
// an instance may carry the output across changes of the oversampling (below).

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

// With "fades-rate-changes", the instance's fader of rate changes (CAudioRateFade): while a
// change of the oversampling is asked for, its output fades over to the second input (the
// dry signal, aligned to the main one's latency) and says when it is there; once no pass
// has asked for the crossfade's length plus twice the main input's latency (the new
// structure's filters fill meanwhile) plus the alignment's glide, it fades back. The dry
// signal's alignment stays where it was while the change is made (its latency may pass
// through several values as stages and filters go in) and glides once to the new latency
// before the fade back. From the first change on, the dry signal runs through its alignment
// delay even where that is 0 (at 1X), so that a glide reads what was played, never history
// the delay did not write. Before the first block after a start or a reset nothing has been
// heard: asked, it is dry at once; not asked, it takes the output back at once (so a reset
// ends the fade unless a change is still being made).
class CModBypass final : public CAudioProcessTerminal<CModBypassModule> {
public:
  ~CModBypass() override;
  CError* init() override;
  void update() override;
  bool rateFadeDry() const { return m_dry != 0; }
  // The fader's dry input follows the main one's latency without a jump.
  bool glidesAlignment() const override { return m_fader != 0; }
  bool holdsAlignment() const override { return m_holdAlign != 0; }
  void reset() override;

private:
  void steer(CAudioRateFade& fade);

  uint8_t m_fader = 0;
  uint8_t m_dry = 0;
  uint8_t m_holdAlign = 0;  // the dry alignment waits for the latencies to settle
  int32_t m_settle = 0;  // frames to go before fading back
  uint8_t m_tick = 0;     // the flag of the timer that brings the next pass's update
};

using CModBypassDef = CModDefOf<CModBypass>;

}  // namespace zun
