#include "CModSignalOps.h"

namespace zun {

namespace {

const double* slotBuffer(CAudioChannel* const* slot) {
  return (slot && *slot) ? (*slot)->buffer : nullptr;
}

}  // namespace

void CModAbsModule::process() {
  signalAbs(input(0), allocOutput(0), int(frames));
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
