#include "TransientRatio.h"

#include "DynamicsMath.h"

#include <cmath>

namespace zun {

void transientRatio(const double* a, const double* b, double* out, int count) {
  for (int i = 0; i < count; ++i) {
    const double q = (a[i] + kControlFloor) / (b[i] + kControlFloor);
    // A ratio of at most 1 (the fast envelope below the slow one, as through most of a decay)
    // or one that is not a number has a logarithm of at most 0 or not a number: the floor,
    // without the logarithm.
    if (!(q > 1.0)) {
      out[i] = kControlFloor;
      continue;
    }
    const double v = kDbPerNeper * std::log(q);
    // Written so that a NaN also lands on the floor.
    out[i] = v > kControlFloor ? v : kControlFloor;
  }
}

void transientRatioIdle(double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = kControlFloor;
}

void CAlphaTRDamper::setup(const CAlphaTRDamperParams& p, double sampleRate) {
  params = p;
  aMin = onePoleCoeffForTime(p.minAttack, sampleRate);
  aMax = onePoleCoeffForTime(p.maxAttack, sampleRate);
  logMax = std::log(aMax);
  logRatio = std::log(aMin / aMax);
  s = 0.0;
}

namespace {

// The input often holds a value for many samples (the curve's gain between transients): the
// coefficient of an input equal to the last one for which it was computed is that one, the
// same number without the exponential.
template <int Squarings>
void damp(CAlphaTRDamper& d, const double* in, double* out, int count) {
  const double L = d.logMax, M = d.logRatio;
  double s = d.s;
  double lastV = 0.0, lastCoeff = std::exp(0.0 * M + L);
  for (int i = 0; i < count; ++i) {
    double v = in[i];
    if (Squarings >= 1) v = v * v;
    if (Squarings >= 2) v = v * v;
    double y;
    if (s > v) {
      y = v;
    } else {
      if (v != lastV) {
        lastV = v;
        lastCoeff = std::exp(v * M + L);
      }
      y = s + lastCoeff * (v - s);
    }
    out[i] = y;
    s = flushTiny(y);
  }
  d.s = s;
}

}  // namespace

void CAlphaTRDamper::process(const double* in, double* out, int count) {
  if (params.sqrCount <= 0)
    damp<0>(*this, in, out, count);
  else if (params.sqrCount == 1)
    damp<1>(*this, in, out, count);
  else
    damp<2>(*this, in, out, count);
}

}  // namespace zun
