#include "CModAlphaEnv.h"

#include "ModuleGroups.h"

namespace zun {

void CModAlphaEnvModule::bindParams() {
  for (int32_t i = 0; i < 8; ++i) regParam(i, m_params[i]);
}

void CModAlphaEnvModule::update() {
  CAlphaEnvParams p;
  p.attack = paramValue(m_params[0], 0.01);
  p.release = paramValue(m_params[1], 0.25);
  p.attackMode = paramInt(paramValue(m_params[2], 1.0));
  p.releaseMode = paramInt(paramValue(m_params[3], 1.0));
  p.inverse = paramFlag(paramValue(m_params[4], 0.0));
  p.minRate = paramValue(m_params[5], 0.2);
  p.punch = paramValue(m_params[6], 1.0);
  p.feedback = paramFlag(paramValue(m_params[7], 0.0));
  if (!forcedUpdate() && m_core.ready) {
    // Times and modes move while audio runs: the stage states stay.
    m_core.setup(p, sampleRate);
    return;
  }
  owner->findPortChannels(&m_ceiling, &inputs[0], 1, 1);
  m_core.setup(p, sampleRate);
  m_core.reset();
}

bool CModAlphaEnvModule::hasCeiling() const {
  return m_ceiling && *m_ceiling && (*m_ceiling)->buffer;
}

void CModAlphaEnvModule::process() {
  double* out = allocOutput(0);
  const double* in = input(0);
  const double* ceiling = hasCeiling() ? (*m_ceiling)->buffer : nullptr;
  if (ceiling)
    m_core.processCeiling(in, ceiling, out, int(frames));
  else
    m_core.process(in, out, int(frames));
}

int32_t CModAlphaEnvModule::processGroup(CAudioModule* const* modules, int32_t n) {
  if (hasCeiling()) {
    process();
    return 1;
  }
  return processModuleRow<CModAlphaEnvModule, 4>(
      *this, modules, n, [](CModAlphaEnvModule& m) -> CAlphaEnvFollower& { return m.m_core; },
      [&](const CModAlphaEnvModule& m) {
        return !m.hasCeiling() && m.m_core.kernel == m_core.kernel &&
               m.m_core.params.inverse == m_core.params.inverse;
      },
      CAlphaEnvFollower::processGroup);
}

}  // namespace zun
