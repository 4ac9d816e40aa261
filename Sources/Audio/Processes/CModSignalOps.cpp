#include "CModSignalOps.h"

#include "CModLeveler.h"
#include "ModuleGroups.h"

namespace zun {

namespace {

const double* slotBuffer(CAudioChannel* const* slot) {
  return (slot && *slot) ? (*slot)->buffer : nullptr;
}

}  // namespace

void CModAbsModule::process() {
  signalAbs(input(0), allocOutput(0), int(frames));
}

namespace {
// Leads of one chain at most: more run one by one.
constexpr int32_t kMaxAbsLeads = 16;
}  // namespace

bool CModAbsModule::leadChain(CAudioModule* const* modules, int32_t n) {
  // A lone lead has no second block to link.
  return n >= 2 && leadModuleChain<CModAbsModule, kMaxAbsLeads>(
                       *this, modules, n, [](const CModAbsModule&) { return true; });
}

void CModAbsModule::processChain(CAudioModule* const* leads, int32_t n, CAudioModule* const* next,
                                 int32_t m, bool* ran) {
  bool filled[kMaxAbsLeads] = {};
  const auto leadOf = [&](const double* block) {
    for (int32_t i = 0; i < n; ++i)
      if (!filled[i] && leads[i]->outputs[0].buffer == block) return i;
    return int32_t(-1);
  };
  // Levellers read nothing but their inputs.
  const auto readElsewhere = [&](const double* block) {
    return readBeyondOne<CModLevelerModule>(
        block, next, m, [](const CModLevelerModule& lev, auto visit) {
          for (int32_t s = 0; s < int32_t(lev.inputCount); ++s) visit(lev.input(s));
        });
  };
  // A leveller that links exactly two of the leads' blocks takes them in the same loop.
  for (int32_t k = 0; k < m; ++k) {
    auto* lev = moduleAs<CModLevelerModule>(next[k]);
    if (!lev || lev->inputCount != 2 || lev->outputCount < 1 || lev->frames != frames ||
        !levelerLinksExtreme(lev->setting(), 2))
      continue;
    const int32_t i = leadOf(lev->input(0)), j = leadOf(lev->input(1));
    if (i < 0 || j < 0 || i == j) continue;
    double* absA = leads[i]->outputs[0].buffer;
    double* absB = leads[j]->outputs[0].buffer;
    // Values no one reads are not written.
    const bool kept = readElsewhere(absA) || readElsewhere(absB);
    signalAbsExtreme2(lev->setting().minimum, leads[i]->input(0), leads[j]->input(0),
                      kept ? absA : nullptr, kept ? absB : nullptr, lev->allocOutput(0),
                      int(frames));
    filled[i] = filled[j] = true;
    ran[k] = true;
  }
  for (int32_t i = 0; i < n; ++i)
    if (!filled[i]) signalAbs(leads[i]->input(0), leads[i]->outputs[0].buffer, int(frames));
}

void CModMaxModule::update() {
  if (forcedUpdate()) owner->findPortChannels(&m_second, &inputs[0], 1, 1);
}

void CModMaxModule::process() {
  const double* b = slotBuffer(m_second);
  if (!b) {
    passInput(0, 0);
    return;
  }
  signalMax(input(0), b, allocOutput(0), int(frames));
}

void CModSubModule::update() {
  if (forcedUpdate()) owner->findPortChannels(&m_second, &inputs[0], 1, 1);
}

void CModSubModule::process() {
  const double* b = slotBuffer(m_second);
  if (!b) {
    passInput(0, 0);
    return;
  }
  signalSub(input(0), b, allocOutput(0), int(frames));
}

void CModSignalMixModule::bindParams() {
  for (int32_t i = 0; i < 3; ++i) regParam(i, m_params[i]);
}

void CModSignalMixModule::update() {
  if (forcedUpdate()) {
    owner->findPortChannels(&m_b, &inputs[0], 1, 1);
    owner->findPortChannels(&m_w, &inputs[0], 1, 2);
    m_ready = (m_b && m_w) ? 1 : 0;
  }
  m_gain = signalMixGain(paramValue(m_params[0], 1.0), paramValue(m_params[1], 1.0),
                         paramValue(m_params[2], 0.0));
}

bool CModSignalMixModule::mixInputs(const double** b, const double** w) const {
  *b = slotBuffer(m_b);
  *w = slotBuffer(m_w);
  return m_ready && *b && *w;
}

void CModSignalMixModule::process() {
  const double* b = slotBuffer(m_b);
  const double* w = slotBuffer(m_w);
  if (!m_ready || !b || !w) {
    passInput(0, 0);
    return;
  }
  signalMix(m_gain, input(0), b, w, allocOutput(0), int(frames));
}

}  // namespace zun
