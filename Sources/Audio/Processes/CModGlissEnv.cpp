#include "CModGlissEnv.h"

#include "FrequencyLimit.h"
#include "ModuleGroups.h"

namespace zun {

namespace {

// The shape of a one-input module's processWith: next must be a module of the same type with
// its input present; run gets the other module, both inputs and both fresh output blocks.
template <typename Module, typename Run>
bool withNextChannel(Module* self, CAudioModule* next, Run run) {
  auto* other = dynamic_cast<Module*>(next);
  if (!other || other->frames != self->frames) return false;
  const double* in = self->input(0);
  const double* otherIn = other->input(0);
  if (!in || !otherIn) return false;
  double* out = self->allocOutput(0);
  run(*other, in, out, otherIn, other->allocOutput(0));
  return true;
}

// The row of modules of type Module from modules[0] (at most max of the n), each with the
// first one's frames and its input present: its length, the modules and inputs in row and in.
template <typename Module>
int32_t readyRow(CAudioModule* const* modules, int32_t n, int32_t max, Module** row,
                 const double** in) {
  int32_t length = 0;
  for (; length < n && length < max; ++length) {
    auto* m = dynamic_cast<Module*>(modules[length]);
    if (!m || m->frames != modules[0]->frames || !m->input(0)) break;
    row[length] = m;
    in[length] = m->input(0);
  }
  return length;
}

}  // namespace

void CModGlissEnvModule::bindParams() {
  for (int32_t i = 0; i < 7; ++i) regParam(i, m_params[i]);
}

void CModGlissEnvModule::update() {
  if (forcedUpdate()) owner->findPortChannels(&m_second, &inputs[0], 1, 1);
  CGlissEnvParams p;
  p.attack = paramValue(m_params[0], 0.01);
  p.release = paramValue(m_params[1], 0.1);
  p.dyn = paramValue(m_params[2], 0.5);
  p.type = paramInt(paramValue(m_params[3], 0.0));
  p.useBias = paramFlag(paramValue(m_params[4], 0.0));
  p.biasAttack = paramValue(m_params[5], 0.2);
  p.biasRelease = paramValue(m_params[6], 0.0025);
  const bool restart = forcedUpdate() || !m_core.ready;
  m_core.setup(p, sampleRate);
  if (restart) m_core.reset();
}

const double* CModGlissEnvModule::secondInput(const double* main) const {
  const double* second = (m_second && *m_second) ? (*m_second)->buffer : nullptr;
  return second ? second : main;
}

void CModGlissEnvModule::process() {
  m_ledChain = false;
  const double* main = input(0);
  m_core.process(main, secondInput(main), allocOutput(0), int(frames));
}

bool CModGlissEnvModule::processWith(CAudioModule* next) {
  auto* other = dynamic_cast<CModGlissEnvModule*>(next);
  if (!other || other->frames != frames) return false;
  m_ledChain = other->m_ledChain = false;
  const double* main = input(0);
  const double* otherMain = other->input(0);
  if (!main || !otherMain) return false;
  const double* second = secondInput(main);
  const double* otherSecond = other->secondInput(otherMain);
  double* out = allocOutput(0);
  double* otherOut = other->allocOutput(0);
  if (!CGlissEnvDetector::processPair(m_core, main, second, out, other->m_core, otherMain,
                                      otherSecond, otherOut, int(frames))) {
    m_core.process(main, second, out, int(frames));
    other->m_core.process(otherMain, otherSecond, otherOut, int(frames));
  }
  return true;
}

int32_t CModGlissEnvModule::processGroup(CAudioModule* const* modules, int32_t n) {
  constexpr int32_t kFour = 4;
  CModGlissEnvModule* row[kFour];
  CGlissEnvDetector* cores[kFour];
  const double* main[kFour];
  const double* second[kFour];
  double* out[kFour];
  int32_t length = readyRow(modules, n, kFour, row, main);
  // Only detectors of the first one's form join it.
  for (int32_t k = 1; k < length; ++k)
    if (!CGlissEnvDetector::sameForm(row[0]->m_core, row[k]->m_core)) length = k;
  if (length < 3) return CAudioModule::processGroup(modules, n);
  for (int32_t k = 0; k < length; ++k) {
    row[k]->m_ledChain = false;
    cores[k] = &row[k]->m_core;
    second[k] = row[k]->secondInput(main[k]);
    out[k] = row[k]->allocOutput(0);
  }
  CGlissEnvDetector::processGroup(cores, main, second, out, int(length), int(frames));
  return length;
}

bool CModGlissEnvModule::groups(const CModGlissEnvModule& other) const {
  return other.outputCount == 1 && other.frames == frames && other.input(0) &&
         CGlissEnvDetector::sameForm(m_core, other.m_core);
}

bool CModGlissEnvModule::leadChain(CAudioModule* const* modules, int32_t n) {
  if (n < 3 || n > 4 || !CGlissEnvDetector::chainAvailable()) return false;
  return leadModuleRow<CModGlissEnvModule>(
      modules, n, [&](const CModGlissEnvModule& m) { return groups(m); });
}

void CModGlissEnvModule::processChain(CAudioModule* const* leads, int32_t n,
                                      CAudioModule* const* next, int32_t m, bool* ran) {
  constexpr int32_t kLeads = 4, kShapers = 6;
  CGlissEnvDetector* cores[kLeads];
  const double* main[kLeads];
  const double* second[kLeads];
  double* out[kLeads];
  for (int32_t k = 0; k < n; ++k) {
    auto* lead = static_cast<CModGlissEnvModule*>(leads[k]);
    lead->m_ledChain = false;
    cores[k] = &lead->m_core;
    main[k] = lead->input(0);
    second[k] = lead->secondInput(main[k]);
    out[k] = lead->outputs[0].buffer;
  }
  // The next step's shapers fed by a lead, as many as the loop takes.
  CGlissEnvRelease* shapers[kShapers];
  double* shaped[kShapers];
  int source[kShapers];
  int32_t taken[kShapers];
  int32_t length = 0;
  for (int32_t k = 0; k < m && length < kShapers; ++k) {
    auto* r = dynamic_cast<CModGlissEnvRlsModule*>(next[k]);
    if (!r || r->outputCount != 1 || r->frames != frames) continue;
    int lead = 0;
    while (lead < n && r->input(0) != out[lead]) ++lead;
    if (lead == n) continue;
    shapers[length] = &r->m_core;
    source[length] = lead;
    taken[length++] = k;
  }
  // Four or six shapers run with the detectors; with any other number the shapers are left
  // to their own step.
  if (length == 5) length = 4;
  if (length < 4) {
    CGlissEnvDetector::processGroup(cores, main, second, out, int(n), int(frames));
    return;
  }
  for (int32_t k = 0; k < length; ++k) {
    shaped[k] = static_cast<CModGlissEnvRlsModule*>(next[taken[k]])->allocOutput(0);
    ran[taken[k]] = true;
  }
  if (CGlissEnvDetector::processChain(cores, main, second, out, int(n), shapers, source, shaped,
                                      int(length), int(frames))) {
    for (int32_t k = 0; k < n; ++k) static_cast<CModGlissEnvModule*>(leads[k])->m_ledChain = true;
    return;
  }
  CGlissEnvDetector::processGroup(cores, main, second, out, int(n), int(frames));
  for (int32_t k = 0; k < length; ++k)
    shapers[k]->process(out[source[k]], shaped[k], int(frames));
}

void CModGlissEnvRlsModule::bindParams() {
  for (int32_t i = 0; i < 4; ++i) regParam(i, m_params[i]);
}

void CModGlissEnvRlsModule::update() {
  CGlissEnvRlsParams p;
  p.invert = paramFlag(paramValue(m_params[0], 0.0));
  p.attack = paramValue(m_params[1], 0.01);
  p.release = paramValue(m_params[2], 0.1);
  p.timeMult = paramValue(m_params[3], 1.0);
  const bool restart = forcedUpdate() || !m_core.ready;
  m_core.setup(p, sampleRate);
  if (restart) m_core.reset();
}

void CModGlissEnvRlsModule::process() {
  m_core.process(input(0), allocOutput(0), int(frames));
}

bool CModGlissEnvRlsModule::processWith(CAudioModule* next) {
  return withNextChannel(this, next,
                         [&](CModGlissEnvRlsModule& o, const double* in, double* out,
                             const double* otherIn, double* otherOut) {
                           CGlissEnvRelease::processPair(m_core, in, out, o.m_core, otherIn,
                                                         otherOut, int(frames));
                         });
}

int32_t CModGlissEnvRlsModule::processGroup(CAudioModule* const* modules, int32_t n) {
  constexpr int32_t kFour = 4, kSix = 6;
  CModGlissEnvRlsModule* shapers[kSix];
  CGlissEnvRelease* cores[kSix];
  const double* in[kSix];
  double* out[kSix];
  const int32_t length = readyRow(modules, n, kSix, shapers, in);
  if (length < kFour) return CAudioModule::processGroup(modules, n);
  const int32_t taken = length == kSix ? kSix : kFour;
  for (int32_t k = 0; k < taken; ++k)
    cores[k] = &shapers[k]->m_core, out[k] = shapers[k]->allocOutput(0);
  if (taken == kSix)
    CGlissEnvRelease::processSix(cores, in, out, int(frames));
  else
    CGlissEnvRelease::processFour(cores, in, out, int(frames));
  return taken;
}

void CModGlissEnvSusModule::bindParams() {
  for (int32_t i = 0; i < 4; ++i) regParam(i, m_params[i]);
}

void CModGlissEnvSusModule::update() {
  CGlissEnvSusParams p;
  p.invert = paramFlag(paramValue(m_params[0], 0.0));
  p.dyn = paramValue(m_params[1], 1.0);
  p.type = paramInt(paramValue(m_params[2], 0.0));
  p.lpFreq = limitedFrequency(paramValue(m_params[3], 500.0), sampleRate);
  const bool restart = forcedUpdate() || !m_core.ready;
  m_core.setup(p, sampleRate);
  if (restart) m_core.reset();
}

void CModGlissEnvSusModule::process() {
  m_core.process(input(0), allocOutput(0), int(frames));
}

bool CModGlissEnvSusModule::processWith(CAudioModule* next) {
  return withNextChannel(this, next,
                         [&](CModGlissEnvSusModule& o, const double* in, double* out,
                             const double* otherIn, double* otherOut) {
                           if (CGlissEnvSustain::processPair(m_core, in, out, o.m_core, otherIn,
                                                             otherOut, int(frames)))
                             return;
                           m_core.process(in, out, int(frames));
                           o.m_core.process(otherIn, otherOut, int(frames));
                         });
}

int32_t CModGlissEnvSusModule::processGroup(CAudioModule* const* modules, int32_t n) {
  constexpr int32_t kWide = 4;
  CModGlissEnvSusModule* row[kWide];
  CGlissEnvSustain* cores[kWide];
  const double* in[kWide];
  double* out[kWide];
  const int32_t lanes = readyRow(modules, n, kWide, row, in);
  if (lanes < 3) return CAudioModule::processGroup(modules, n);
  for (int32_t k = 0; k < lanes; ++k) cores[k] = &row[k]->m_core, out[k] = row[k]->allocOutput(0);
  if (CGlissEnvSustain::processWide(cores, in, out, int(lanes), int(frames))) return lanes;
  // No AVX, or gains of different forms: in pairs where they can, the rest one by one.
  int32_t k = 0;
  for (; k + 1 < lanes; k += 2)
    if (!CGlissEnvSustain::processPair(*cores[k], in[k], out[k], *cores[k + 1], in[k + 1],
                                       out[k + 1], int(frames))) {
      cores[k]->process(in[k], out[k], int(frames));
      cores[k + 1]->process(in[k + 1], out[k + 1], int(frames));
    }
  if (k < lanes) cores[k]->process(in[k], out[k], int(frames));
  return lanes;
}

}  // namespace zun
