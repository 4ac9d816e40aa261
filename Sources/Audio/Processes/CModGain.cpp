#include "CModGain.h"

#include "CModNoise.h"

namespace zun {

void moduleNoiseFill(void* state, double* out, int count) {
  fillNoiseFloor(*static_cast<CNoiseState*>(state), out, count);
}

void CModGainModule::bindParams() {
  for (int32_t i = 0; i < 3; ++i) regParam(i, m_params[i]);
}

void CModGainModule::init() {
  m_noise = newModuleNoise();
}

void CModGainModule::update() {
  m_setting = gainSetting(paramValue(m_params[0], 1.0), paramFlag(paramValue(m_params[1], 0.0)),
                          paramFlag(paramValue(m_params[2], 0.0)));
}

void CModGainModule::process() {
  if (!m_setting.active) {
    passInput(0, 0);
    return;
  }
  applyGain(m_setting, input(0), allocOutput(0), int(frames), &moduleNoiseFill, &m_noise);
}

}  // namespace zun
