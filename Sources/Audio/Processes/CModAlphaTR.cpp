#include "CModAlphaTR.h"

#include "ModuleGroups.h"

namespace zun {

void CModAlphaTRModule::update() {
  if (forcedUpdate()) owner->findPortChannels(&m_denominator, &inputs[0], 1, 1);
}

void CModAlphaTRModule::process() {
  double* out = allocOutput(0);
  const double* b = (m_denominator && *m_denominator) ? (*m_denominator)->buffer : nullptr;
  if (b)
    transientRatio(input(0), b, out, int(frames));
  else
    transientRatioIdle(out, int(frames));
}

void CModAlphaTRDamperModule::bindParams() {
  for (int32_t i = 0; i < 3; ++i) regParam(i, m_params[i]);
}

void CModAlphaTRDamperModule::update() {
  CAlphaTRDamperParams p;
  p.minAttack = paramValue(m_params[0], 0.0001);
  p.maxAttack = paramValue(m_params[1], 0.001);
  p.sqrCount = paramInt(paramValue(m_params[2], 2.0));
  m_core.setup(p, sampleRate);  // restarts the smoothing from 0
}

void CModAlphaTRDamperModule::process() {
  m_core.process(input(0), allocOutput(0), int(frames));
}

int32_t CModAlphaTRDamperModule::processGroup(CAudioModule* const* modules, int32_t n) {
  return processModuleRow<CModAlphaTRDamperModule, 4>(
      *this, modules, n, [](CModAlphaTRDamperModule& m) -> CAlphaTRDamper& { return m.m_core; },
      [&](const CModAlphaTRDamperModule&) { return true; }, CAlphaTRDamper::processGroup);
}

}  // namespace zun
