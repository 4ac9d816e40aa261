#include "RmsDetector.h"

#include "DynamicsMath.h"

#include <cmath>

namespace zun {

void CRmsDetector::setup(double freqHz, std::int32_t stages, double sampleRate) {
  freq = freqHz;
  type = stages;
  a = onePoleCoeffForFreq(freqHz, sampleRate);
  m1 = m2 = 0.0;
}

void CRmsDetector::process(const double* in, double* out, int count) {
  if (type == 0) {
    for (int i = 0; i < count; ++i) {
      m1 = flushTiny(m1 + (in[i] * in[i] - m1) * a);
      out[i] = std::sqrt(m1) + kControlFloor;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      m1 = flushTiny(m1 + (in[i] * in[i] - m1) * a);
      m2 = flushTiny(m2 + (m1 - m2) * a);
      out[i] = std::sqrt(m2) + kControlFloor;
    }
  }
}

}  // namespace zun
