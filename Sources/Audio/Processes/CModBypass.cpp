#include "CModBypass.h"

#include <cassert>

#include "CAudioBuffer.h"
#include "CAudioEnv.h"
#include "CAudioParamStorage.h"
#include "CModNoise.h"

namespace zun {

void CModBypassModule::bindParams() {
  for (int32_t i = 0; i < 2; ++i) regParam(i, m_params[i]);
}

void CModBypassModule::init() {
  m_noise = newModuleNoise();
}

void CModBypassModule::update() {
  if (forcedUpdate()) owner->findPortChannels(&m_second, &inputs[0], 1, 1);
  m_silent = 0;
  const bool dry = static_cast<const CModBypass*>(owner)->rateFadeDry() && m_second;
  if (!paramHasValues(m_params[0].storage)) {
    m_passMain = dry ? 0 : 1;
  } else {
    const bool enable = paramFlag(paramValue(m_params[0])) || dry;
    m_passMain = enable ? 0 : 1;
    if (enable && !m_second) {
      m_silent = 1;
      return;
    }
  }
  // Solo: the first element of each group that has one; defaults are not consulted.
  bool any = false, own = false;
  const CAudioParamStorage* solo = m_params[1].storage;
  if (paramHasValues(solo)) {
    for (int32_t g = 0; g < solo->groupCount(); ++g) {
      if (solo->elementCount(g) < 1) continue;
      if (paramFlag(solo->groupValues(g)[0])) {
        any = true;
        if (uint32_t(g) == group) own = true;
      }
    }
  }
  if (any && !own) {
    m_silent = 1;
    m_passMain = 0;
  }
}

void CModBypassModule::process() {
  if (m_passMain) {
    passInput(0, 0);
    return;
  }
  double* second = (m_second && *m_second) ? (*m_second)->buffer : nullptr;
  if (m_silent || !second) {
    fillNoiseFloor(m_noise, allocOutput(0), int(frames));
    return;
  }
  retainAudioBuffer(second);
  outputs[0].buffer = second;
}

CModBypass::~CModBypass() {
  if (m_fader && m_context && m_context->rateFade.fader == this) m_context->rateFade.fader = nullptr;
}

CError* CModBypass::init() {
  if (m_definition && m_definition->getAttrBool("fades-rate-changes") && m_context) {
    // One fader per instance: a second would silently take the changes from the first.
    assert((m_context->rateFade.fader == nullptr || m_context->rateFade.fader == this) &&
           "a second bypass fades the rate changes");
    m_fader = 1;
    m_context->rateFade.fader = this;
    // The dry alignment's delay lines come in at the first switch, before any build of it
    // has left their blocks ready.
    reserveBlocks(m_pool, kDelayBlockFrames, kDelayReserveBlocks);
  }
  return CAudioProcessTerminal::init();
}

void CModBypass::update() {
  const bool steering = m_fader && m_context && m_context->env;
  if (steering) steer(m_context->rateFade);
  CAudioProcessTerminal::update();
  // Steered in every pass until the output is back: a timer that ends at the next one (set
  // after the terminal's update, which drops the timers when its inputs change).
  if (steering && (m_dry || pendingCrossfades() > 0)) addTimer(0.0, &m_tick);
}

void CModBypass::reset() {
  CAudioProcessTerminal::reset();
  if (!m_fader) return;
  // The delays start again from their first block: aligned at once where they were held.
  if (m_holdAlign) {
    m_holdAlign = 0;
    realignDelays();
  }
  if (!m_dry) return;
  // The reset dropped the timer that steers the fade and finished its crossfades; with no
  // audio before the next block there is nothing to fade back from: the next pass takes the
  // output back at once, unless a change still being made asks for the dry signal.
  m_settle = 0;
  if (m_context) m_context->rateFade.dry = 0;
  setUpdatePending();
}

void CModBypass::steer(CAudioRateFade& fade) {
  const double clock = m_context->env->clock;
  fade.steered(clock);
  const bool asked = fade.askedIn(clock);
  const bool playing = audioPlaying();
  const int32_t align = alignCrossfadeFrames();
  if (asked)
    m_settle = crossfadeSamples() + 2 * inputLatency() + align;
  else if (!playing)
    m_settle = 0;  // nothing heard yet: what was built plays from the first sample
  else if (m_settle > 0 && fade.dry)
    m_settle -= int32_t(m_frames);
  // The dry alignment moves once, when the latencies have stopped changing, and has glided
  // before the output fades back.
  if (m_holdAlign && !asked && m_settle <= align) {
    m_holdAlign = 0;
    realignDelays();
    m_settle = m_dry && playing ? align : 0;
  }
  const uint8_t dry = asked || m_settle > 0 ? 1 : 0;
  if (asked) {
    m_holdAlign = 1;
    // The dry alignment records from the first switch on: wherever the latency goes, its
    // glide reads what was played.
    keepZeroDelayLines();
  }
  if (dry != m_dry) {
    m_dry = dry;
    fade.dry = 0;
    fadeEveryUnit();
  } else if (m_dry && pendingCrossfades() == 0) {
    fade.dry = 1;
  }
}

}  // namespace zun
