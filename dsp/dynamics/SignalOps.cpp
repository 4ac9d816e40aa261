#include "SignalOps.h"

#include "DynamicsMath.h"
#include "ElementKernels.h"

#include <cmath>

namespace zun {

void signalAbs(const double* a, double* out, int count) {
  elementKernels().abs(a, out, count);
}

void signalMax(const double* a, const double* b, double* out, int count) {
  elementKernels().max(a, b, out, count);
}

void signalSub(const double* a, const double* b, double* out, int count) {
  elementKernels().sub(a, b, out, count);
}

CSignalMixGain signalMixGain(double gain, double dbMult, double dbMult2) {
  CSignalMixGain g;
  g.gain = gain;
  g.active = std::fabs(gain - 1.0) > std::fabs(gain) * kUnityEpsilon + kUnityEpsilon;
  if (g.active) {
    const double D = kDbPerNeper * std::log(gain);
    const double Dm = D * dbMult + std::fabs(D) * dbMult2;
    g.gain = std::exp(kNeperPerDb * Dm);
    g.active = std::fabs(g.gain - 1.0) > g.gain * kUnityEpsilon + kUnityEpsilon;
  }
  return g;
}

void signalMix(const CSignalMixGain& g, const double* a, const double* b, const double* w,
               double* out, int count) {
  if (g.active)
    elementKernels().mixScaled(a, b, w, g.gain, out, count);
  else
    elementKernels().mix(a, b, w, out, count);
}

namespace {
// Whether blocks of count samples at a and b share any sample.
bool overlaps(const double* a, const double* b, int count) {
  return a < b + count && b < a + count;
}

bool apart(const double* const* outs, int nOut, const double* const* ins, int nIn, int count) {
  for (int i = 0; i < nOut; ++i) {
    for (int j = 0; j < nIn; ++j)
      if (overlaps(outs[i], ins[j], count)) return false;
    for (int j = i + 1; j < nOut; ++j)
      if (overlaps(outs[i], outs[j], count)) return false;
  }
  return true;
}
}  // namespace

void signalAbsExtreme2(bool minimum, const double* a, const double* b, double* absA, double* absB,
                       double* out, int count) {
  const bool kept = absA && absB;
  const double* outs[3] = {out, absA, absB};
  const double* ins[2] = {a, b};
  if (apart(outs, kept ? 3 : 1, ins, 2, count)) {
    elementKernels().absExtreme2[minimum ? 1 : 0][kept ? 1 : 0](a, b, absA, absB, out, count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const double x = std::fabs(a[i]), y = std::fabs(b[i]);
    if (kept) absA[i] = x, absB[i] = y;
    out[i] = minimum ? (y < x ? y : x) : (y > x ? y : x);
  }
}

void signalScaleMix(const CSignalMixGain& g, const double* a, double s, const double* b,
                    const double* w, double* scaled, double* out, int count) {
  const bool kept = scaled != nullptr;
  const double* outs[2] = {out, scaled};
  const double* ins[3] = {a, b, w};
  if (apart(outs, kept ? 2 : 1, ins, 3, count)) {
    elementKernels().scaleMix[g.active ? 1 : 0][kept ? 1 : 0](a, s, b, w, g.gain, scaled, out,
                                                               count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const double x = a[i] * s;
    if (kept) scaled[i] = x;
    const double r = (x - b[i]) * w[i] + b[i];
    out[i] = g.active ? r * g.gain : r;
  }
}

void signalStuffZeros(const double* in, double gain, double* out, int count) {
  elementKernels().stuffZeros(in, gain, out, count);
}

void signalTakeEven(const double* in, double* out, int count) {
  elementKernels().takeEven(in, out, count);
}

void signalSum(const double* const* in, int n, bool squareRest, double* out, int count) {
  const CElementKernels& k = elementKernels();
  (squareRest ? k.sumSquares : k.sum)[n - 1](in, out, count);
}

void signalSumScaled(const double* const* in, int n, bool squareRest, double scale, double* out,
                     int count) {
  const CElementKernels& k = elementKernels();
  (squareRest ? k.sumSquaresScaled : k.sumScaled)[n - 1](in, scale, out, count);
}

void signalRunningExtreme(bool minimum, const double* const* in, int n, double* out, int count) {
  // Up to four inputs a pass; later passes go on from the extreme so far, in place. Where the
  // output overlaps an input a later pass reads, or an input it does not coincide with, the
  // passes would see other values than the plain loop: then sample by sample.
  for (int j = 0; j < n && n > 4; ++j)
    if (out < in[j] + count && in[j] < out + count && (j >= 4 || out != in[j])) {
      for (int i = 0; i < count; ++i) {
        double e = in[0][i];
        for (int m = 1; m < n; ++m) {
          const double x = in[m][i];
          e = minimum ? (x < e ? x : e) : (x > e ? x : e);
        }
        out[i] = e;
      }
      return;
    }
  const CElementKernels& k = elementKernels();
  const CElementKernels::Many* run = minimum ? k.runningMin : k.runningMax;
  const int first = n < 4 ? n : 4;
  run[first - 1](in, out, count);
  for (int j = first; j < n; j += 3) {
    const int more = n - j < 3 ? n - j : 3;
    const double* next[4] = {out, in[j], more > 1 ? in[j + 1] : nullptr,
                             more > 2 ? in[j + 2] : nullptr};
    run[more](next, out, count);
  }
}

void signalPairExtreme4(bool minimum, const double* const* in, double* out, int count) {
  const CElementKernels& k = elementKernels();
  (minimum ? k.pairMin4 : k.pairMax4)(in, out, count);
}

}  // namespace zun
