#include "CModAlphaComp.h"

namespace zun {

void CModAlphaCompModule::bindParams() {
  for (int32_t i = 0; i < 6; ++i) regParam(i, m_params[i]);
}

void CModAlphaCompModule::update() {
  CAlphaCompParams p;
  p.threshold = paramValue(m_params[0], 0.0);
  p.ratio = paramValue(m_params[1], 1.0);
  p.knee = paramValue(m_params[2], 6.0);
  p.inverse = paramFlag(paramValue(m_params[3], 0.0));
  p.downward = paramFlag(paramValue(m_params[4], 0.0));
  p.thresholdShift = paramValue(m_params[5], 0.0);
  m_curve.setup(p);
}

void CModAlphaCompModule::process() {
  m_curve.process(input(0), allocOutput(0), int(frames));
}

}  // namespace zun
