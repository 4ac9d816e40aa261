#include "RmsDetector.h"

#include "DetectorsWide.h"
#include "DynamicsMath.h"
#include "GlissEnvWide.h"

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

bool CRmsDetector::processGroup(CRmsDetector* const* g, const double* const* in, double* const* out,
                                int n, int count) {
  if (n < 2 || n > 8 || !glissWideAvailable()) return false;
  // Type 0 is one stage, any other two.
  for (int k = 1; k < n; ++k)
    if ((g[k]->type == 0) != (g[0]->type == 0)) return false;
  if (n > 4 && gliss512Available())
    rmsGroup512(g, in, out, n, count);
  else
    rmsGroupWide(g, in, out, n, count);
  return true;
}

}  // namespace zun
