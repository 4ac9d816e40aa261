#include "AlphaComp.h"

#include "DynamicsMath.h"

#include <cfloat>
#include <cmath>

namespace zun {

void CAlphaCompCurve::setup(const CAlphaCompParams& p) {
  T = p.threshold + p.thresholdShift;
  q = p.ratio;
  K = p.knee;
  inverse = p.inverse;
  downward = p.downward;
  if (q > 0.9999)
    m = -9.999999999998899e-05;
  else if (q > 0.002)
    m = q - 1.0;
  else
    m = -1.0;  // a limiter, not -0.998
  L0 = -K / 2.0;
  const double beta = 1.5707963267948966 - std::atan(-m) / 2.0;
  c = std::tan(beta) * L0;
  R2 = c * c;
  L1 = L0 - std::sin(2.0 * beta) * c;
  // The curve gives 0 dB where L <= L0, that is where the input's level in dB is at least
  // T - L0 (downward) or at most T + L0: the edge in linear terms, moved by a relative 1e-9
  // into the region, lies far beyond the rounding of the logarithm, the product and the
  // difference, so every input past it gives L <= L0 in the per-sample formula too. A
  // threshold or knee edge beyond +-1000 dB (where the rounding of T - db could reach the
  // margin) takes the formula.
  const double edgeDb = downward ? T - L0 : T + L0;
  unityEdge = std::nan("");
  if (std::fabs(T) <= 1000.0 && std::fabs(L0) <= 1000.0)
    unityEdge = std::exp(edgeDb * kNeperPerDb) * (downward ? 1.0 + 1e-9 : 1.0 - 1e-9);
}

double CAlphaCompCurve::gainDb(double L) const {
  if (L <= L0) return 0.0;
  if (L >= L1) return m * L;
  const double d = L - L0;
  return std::sqrt(R2 - d * d) + c;
}

namespace {

template <bool Downward, bool Inverse>
double curveGain(const CAlphaCompCurve& k, double v) {
  const double x = v > kControlFloor ? v : kControlFloor;
  // exp(+-0 dB) is 1.
  if (Downward ? x >= k.unityEdge : x <= k.unityEdge) return 1.0;
  const double db = kDbPerNeper * std::log(x);
  const double L = Downward ? k.T - db : db - k.T;
  const double g = k.gainDb(L);
  const double y = std::exp(Inverse ? -kNeperPerDb * g : kNeperPerDb * g);
  return y < DBL_MAX ? y : DBL_MAX;
}

// The input often holds a value for many samples (the transient ratio rests on its floor
// between transients): an input equal to the previous one takes the previous gain, the same
// number without the logarithm and the exponential. (Zeros of either sign give one gain; a NaN
// never equals anything.)
template <bool Downward, bool Inverse>
void runCurve(const CAlphaCompCurve& k, const double* in, double* out, int count) {
  if (count <= 0) return;
  double last = in[0], gain = curveGain<Downward, Inverse>(k, last);
  out[0] = gain;
  for (int i = 1; i < count; ++i) {
    const double v = in[i];
    if (v != last) {
      last = v;
      gain = curveGain<Downward, Inverse>(k, v);
    }
    out[i] = gain;
  }
}

}  // namespace

void CAlphaCompCurve::process(const double* in, double* out, int count) const {
  if (downward)
    inverse ? runCurve<true, true>(*this, in, out, count)
            : runCurve<true, false>(*this, in, out, count);
  else
    inverse ? runCurve<false, true>(*this, in, out, count)
            : runCurve<false, false>(*this, in, out, count);
}

}  // namespace zun
