#include "CModRMS.h"

namespace zun {

void CModRMSModule::bindParams() {
  for (int32_t i = 0; i < 2; ++i) regParam(i, m_params[i]);
}

void CModRMSModule::update() {
  // Every update restarts the mean squares.
  m_core.setup(paramValue(m_params[0], 100.0), paramInt(paramValue(m_params[1], 0.0)), sampleRate);
}

void CModRMSModule::process() {
  m_core.process(input(0), allocOutput(0), int(frames));
}

}  // namespace zun
