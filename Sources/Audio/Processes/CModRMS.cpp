#include "CModRMS.h"

#include "FrequencyLimit.h"
#include "ModuleGroups.h"

namespace zun {

void CModRMSModule::bindParams() {
  for (int32_t i = 0; i < 2; ++i) regParam(i, m_params[i]);
}

void CModRMSModule::update() {
  // Every update restarts the mean squares.
  m_core.setup(limitedFrequency(paramValue(m_params[0], 100.0), sampleRate),
               paramInt(paramValue(m_params[1], 0.0)), sampleRate);
}

void CModRMSModule::process() {
  m_core.process(input(0), allocOutput(0), int(frames));
}

int32_t CModRMSModule::processGroup(CAudioModule* const* modules, int32_t n) {
  return processModuleRow<CModRMSModule, 8>(
      *this, modules, n, [](CModRMSModule& m) -> CRmsDetector& { return m.m_core; },
      [&](const CModRMSModule& m) { return (m.m_core.type == 0) == (m_core.type == 0); },
      CRmsDetector::processGroup);
}

}  // namespace zun
