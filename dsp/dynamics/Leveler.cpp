#include "Leveler.h"

#include "DynamicsMath.h"
#include "SignalOps.h"

#include <cmath>

namespace zun {

CLevelerSetting levelerSetting(std::int32_t mode, double mix, double linking, std::int32_t avgMode,
                               std::int32_t outMode) {
  CLevelerSetting s;
  s.minimum = mode != 0;
  s.avgMode = avgMode;
  s.outMode = outMode;
  s.mix = mix;
  s.mixNonZero = isNotZero(mix);
  s.mixNotOne = isNotOne(mix);
  if (!s.mixNonZero && !s.mixNotOne) s.mixNotOne = true, s.mix = 0.0;
  s.linking = linking;
  s.linkingNotOne = isNotOne(linking);
  s.linkingNonZero = isNotZero(linking);
  return s;
}

int levelerOutputCount(const CLevelerSetting& s, int inputCount) {
  return s.linkingNonZero && !s.linkingNotOne ? 1 : inputCount;
}

bool levelerLinksExtreme(const CLevelerSetting& s, int inputCount) {
  // Full linking to the loudest (or quietest) channel, linear: the running extreme of the
  // channels in their order.
  return inputCount >= 2 && s.linkingNonZero && s.avgMode != 1 && s.outMode != 1 &&
         s.mixNotOne && !s.mixNonZero && !s.linkingNotOne;
}

void levelerProcess(const CLevelerSetting& s, const double* const* in, int inputCount,
                    double* const* out, int count) {
  const int N = inputCount;
  if (N < 1) return;
  const bool rms = s.avgMode == 1;
  if (!s.linkingNonZero || N < 2) {
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < count; ++k) out[i][k] = s.outMode == 1 ? in[i][k] * in[i][k] : in[i][k];
    return;
  }
  const double invN = 1.0 / N;
  const bool rootOut = rms && s.outMode == 0;
  const bool squareOut = !rms && s.outMode == 1;
  if (levelerLinksExtreme(s, N)) {
    signalRunningExtreme(s.minimum, in, N, out[0], count);
    return;
  }
  for (int k = 0; k < count; ++k) {
    double e = 0.0;
    if (s.mixNotOne) {
      e = in[0][k];
      for (int i = 1; i < N; ++i) {
        const double x = in[i][k];
        if (s.minimum ? x < e : x > e) e = x;
      }
      if (rms) e = e * e;
    }
    if (s.mixNonZero) {
      double sum = rms ? in[0][k] * in[0][k] : in[0][k];
      for (int i = 1; i < N; ++i) sum += rms ? in[i][k] * in[i][k] : in[i][k];
      const double a = sum * invN;
      e = s.mixNotOne ? e + (a - e) * s.mix : a;
    }
    if (s.linkingNotOne) {
      for (int i = 0; i < N; ++i) {
        const double v = rms ? in[i][k] * in[i][k] : in[i][k];
        double y = v + (e - v) * s.linking;
        if (squareOut) y = y * y;
        if (rootOut) y = std::sqrt(y);
        out[i][k] = y;
      }
    } else {
      if (rootOut) e = std::sqrt(e);
      if (squareOut) e = e * e;
      out[0][k] = e;
    }
  }
}

}  // namespace zun
