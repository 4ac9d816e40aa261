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
  // The mean squares stay in registers for the block (out may point anywhere).
  double s1 = m1, s2 = m2;
  if (type == 0) {
    for (int i = 0; i < count; ++i) {
      s1 = s1 + (in[i] * in[i] - s1) * a;
      flushTinyState(s1);
      out[i] = std::sqrt(s1) + kControlFloor;
    }
  } else {
    for (int i = 0; i < count; ++i) {
      s1 = s1 + (in[i] * in[i] - s1) * a;
      flushTinyState(s1);
      s2 = s2 + (s1 - s2) * a;
      flushTinyState(s2);
      out[i] = std::sqrt(s2) + kControlFloor;
    }
  }
  m1 = s1;
  m2 = s2;
}

}  // namespace zun
