#include "TestModules.h"

#include <cstring>

#include "CAudioBuilder.h"
#include "CZunMemAllocator.h"

namespace zun::test {

int TestPassModule::s_inits = 0;
int TestLatencyModule::s_prepared = 0;
int TestLatencyModule::s_preparedBuilding = 0;
int g_testProcessesMade = 0;

void TestPassModule::process() {
  for (uint32_t k = 0; k < outputCount; ++k) {
    double* y = allocOutput(int32_t(k));
    std::memcpy(y, input(int32_t(k)), size_t(frames) * sizeof(double));
  }
}

void TestGainModule::update() {
  ++updates;
  gain = paramValue(m_gain, 1.0);
}

void TestGainModule::process() {
  for (uint32_t k = 0; k < outputCount; ++k) {
    double* y = allocOutput(int32_t(k));
    const double* x = input(int32_t(k));
    for (uint32_t i = 0; i < frames; ++i) y[i] = x[i] * gain;
  }
}

TestLatencyModule::~TestLatencyModule() {
  if (m_history) CZunMemAllocator::free(m_history);
}

void TestLatencyModule::prepare() {
  ++s_prepared;
  if (CAudioBuilder::building()) ++s_preparedBuilding;
}

void TestLatencyModule::init() {
  m_latency = owner->definition()->getAttrInt("latency");
  if (m_latency < 0) m_latency = 0;
  if (m_history) CZunMemAllocator::free(m_history);
  m_history = static_cast<double*>(CZunMemAllocator::alloc(sizeof(double) * size_t(m_latency + 1)));
  std::memset(m_history, 0, sizeof(double) * size_t(m_latency + 1));
  m_position = 0;
  for (uint32_t k = 0; k < outputCount; ++k)
    outputs[k].latency = inputLatency + uint32_t(m_latency);
}

void TestLatencyModule::process() {
  // One channel per unit.
  double* y = allocOutput(0);
  const double* x = input(0);
  if (m_latency == 0) {
    std::memcpy(y, x, size_t(frames) * sizeof(double));
    return;
  }
  for (uint32_t i = 0; i < frames; ++i) {
    y[i] = m_history[m_position];
    m_history[m_position] = x[i];
    if (++m_position == m_latency) m_position = 0;
  }
}

}  // namespace zun::test
