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

// One damper's constants and running values for a block, kept in registers.
struct CDampRun {
  double L, M;
  double s;
  double lastV, lastCoeff;
};

CDampRun dampRun(const CAlphaTRDamper& d) {
  // exp(0 M + L) stands for the coefficient of an input of 0 until another one is met.
  return {d.logMax, d.logRatio, d.s, 0.0, std::exp(0.0 * d.logRatio + d.logMax)};
}

// The input often holds a value for many samples (the curve's gain between transients): the
// coefficient of an input equal to the last one for which it was computed is that one, the
// same number without the exponential. The state's flush is a predicted branch, off the step's
// chain.
template <int Squarings>
[[gnu::always_inline]] inline double dampStep(CDampRun& r, double x) {
  double v = x;
  if (Squarings >= 1) v = v * v;
  if (Squarings >= 2) v = v * v;
  double y;
  if (r.s > v) {
    y = v;
  } else {
    if (v != r.lastV) {
      r.lastV = v;
      r.lastCoeff = std::exp(v * r.M + r.L);
    }
    y = r.s + r.lastCoeff * (v - r.s);
  }
  r.s = y;
  flushTinyState(r.s);
  return y;
}

// N dampers of one squaring count, each on its own input, their steps interleaved sample by
// sample: each one's chain waits for its previous output, so the chains overlap only across
// dampers.
template <int N, int Squarings>
void dampRow(CAlphaTRDamper* const* d, const double* const* in, double* const* out, int count) {
  CDampRun r[N];
  const double* x[N];
  double* y[N];
  for (int j = 0; j < N; ++j) {
    r[j] = dampRun(*d[j]);
    x[j] = in[j];
    y[j] = out[j];
  }
  for (int i = 0; i < count; ++i)
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) y[j][i] = dampStep<Squarings>(r[j], x[j][i]);
  for (int j = 0; j < N; ++j) d[j]->s = r[j].s;
}

// The squarings of the input the count asks for: none, one, or two for any count past 1.
int squarings(const CAlphaTRDamper& d) {
  return d.params.sqrCount <= 0 ? 0 : d.params.sqrCount == 1 ? 1 : 2;
}

template <int N>
void dampRowOf(int sq, CAlphaTRDamper* const* d, const double* const* in, double* const* out,
               int count) {
  if (sq == 0)
    dampRow<N, 0>(d, in, out, count);
  else if (sq == 1)
    dampRow<N, 1>(d, in, out, count);
  else
    dampRow<N, 2>(d, in, out, count);
}

}  // namespace

void CAlphaTRDamper::process(const double* in, double* out, int count) {
  CAlphaTRDamper* self = this;
  dampRowOf<1>(squarings(*this), &self, &in, &out, count);
}

bool CAlphaTRDamper::processGroup(CAlphaTRDamper* const* d, const double* const* in,
                                  double* const* out, int n, int count) {
  if (n < 2 || n > 4) return false;
  const int sq = squarings(*d[0]);
  for (int j = 1; j < n; ++j)
    if (squarings(*d[j]) != sq) return false;
  if (n == 2)
    dampRowOf<2>(sq, d, in, out, count);
  else if (n == 3)
    dampRowOf<3>(sq, d, in, out, count);
  else
    dampRowOf<4>(sq, d, in, out, count);
  return true;
}

}  // namespace zun
