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

namespace zun {

bool CModAlphaEnvModule::chains(const CModAlphaEnvModule& other) const {
  return !other.hasCeiling() && other.outputCount == 1 && other.frames == frames &&
         other.input(0) && other.m_core.kernel == CAlphaEnvFollower::kFollowPlain &&
         other.m_core.params.inverse == m_core.params.inverse;
}

bool CModAlphaEnvModule::leadChain(CAudioModule* const* modules, int32_t n) {
  constexpr int32_t kMaxLeads = 4;
  if (n < 1 || n > kMaxLeads) return false;
  return leadModuleRow<CModAlphaEnvModule>(
      modules, n, [&](const CModAlphaEnvModule& m) { return chains(m); });
}

void CModAlphaEnvModule::processChain(CAudioModule* const* leads, int32_t n,
                                      CAudioModule* const* next, int32_t m, bool* ran) {
  constexpr int32_t kMax = CAlphaEnvFollower::kMaxChain;
  CAlphaEnvFollower* cores[kMax];
  const double* in[kMax] = {};
  double* out[kMax];
  int source[kMax];
  int32_t length = 0;
  for (; length < n; ++length) {
    auto* lead = static_cast<CModAlphaEnvModule*>(leads[length]);
    cores[length] = &lead->m_core;
    in[length] = lead->input(0);
    out[length] = lead->outputs[0].buffer;
  }
  // The next followers fed by a lead, as many as the loop takes.
  int32_t taken[kMax];
  for (int32_t k = 0; k < m && length < kMax; ++k) {
    auto* f = dynamic_cast<CModAlphaEnvModule*>(next[k]);
    if (!f || !chains(*f)) continue;
    int lead = 0;
    while (lead < n && f->input(0) != out[lead]) ++lead;
    if (lead == n) continue;
    taken[length - n] = k;
    source[length - n] = lead;
    cores[length] = &f->m_core;
    out[length] = f->allocOutput(0);
    ++length;
  }
  const int count = int(frames);
  if (length == n || !CAlphaEnvFollower::processChain(cores, in, out, int(n), source,
                                                      int(length), count)) {
    // One after the other: the leads (as a group where they can be one), then the followers.
    if (n < 2 || !CAlphaEnvFollower::processGroup(cores, in, out, int(n), count))
      for (int32_t k = 0; k < n; ++k) cores[k]->process(in[k], out[k], count);
    for (int32_t k = n; k < length; ++k) cores[k]->process(out[source[k - n]], out[k], count);
  }
  for (int32_t k = n; k < length; ++k) ran[taken[k - n]] = true;
}

}  // namespace zun
