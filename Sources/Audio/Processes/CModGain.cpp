#include "CModGain.h"

#include "CModNoise.h"
#include "CModSignalOps.h"
#include "ModuleGroups.h"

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

namespace {
// Leads of one chain at most: more run one by one.
constexpr int32_t kMaxGainLeads = 16;
}  // namespace

bool CModGainModule::leadChain(CAudioModule* const* modules, int32_t n) {
  // Gains that hand their input on or fill noise run apart.
  return leadModuleChain<CModGainModule, kMaxGainLeads>(
      *this, modules, n,
      [](const CModGainModule& g) { return g.m_setting.active && !g.m_setting.muted; });
}

void CModGainModule::processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next,
                                  int32_t m, bool* ran) {
  bool filled[kMaxGainLeads] = {};
  // Mixes read nothing but A, B and W.
  const auto readElsewhere = [&](const double* block) {
    return readBeyondOne<CModSignalMixModule>(
        block, next, m, [](const CModSignalMixModule& mix, auto visit) {
          const double* b = nullptr;
          const double* w = nullptr;
          mix.mixInputs(&b, &w);
          visit(mix.input(0)), visit(b), visit(w);
        });
  };
  for (int32_t k = 0; k < m; ++k) {
    auto* mix = moduleAs<CModSignalMixModule>(next[k]);
    const double* b = nullptr;
    const double* w = nullptr;
    if (!mix || mix->outputCount < 1 || mix->frames != frames || !mix->mixInputs(&b, &w))
      continue;
    int32_t i = 0;
    while (i < n && (filled[i] || leads[i]->outputs[0].buffer != mix->input(0))) ++i;
    if (i == n) continue;
    const auto* g = static_cast<const CModGainModule*>(leads[i]);
    double* scaled = g->outputs[0].buffer;
    // Values no one reads are not written.
    signalScaleMix(mix->gain(), g->input(0), g->m_setting.gain, b, w,
                   readElsewhere(scaled) ? scaled : nullptr, mix->allocOutput(0), int(frames));
    filled[i] = true;
    ran[k] = true;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (filled[i]) continue;
    auto* g = static_cast<CModGainModule*>(leads[i]);
    applyGain(g->m_setting, g->input(0), g->outputs[0].buffer, int(frames), &moduleNoiseFill,
              &g->m_noise);
  }
}

}  // namespace zun
