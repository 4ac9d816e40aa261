#include "CModBypass.h"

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
  if (!paramHasValues(m_params[0].storage)) {
    m_passMain = 1;
  } else {
    const bool enable = paramFlag(paramValue(m_params[0]));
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

}  // namespace zun
