#include "GlissEnv.h"

#include "DynamicsMath.h"

#include <cmath>

namespace zun {

void CGlissEnvDetector::setup(const CGlissEnvParams& p, double sampleRate) {
  params = p;
  aA = onePoleCoeffForTime(p.attack, sampleRate);
  aR = onePoleCoeffForTime(p.release, sampleRate);
  if (p.useBias) {
    bA = onePoleCoeffForTime(p.biasAttack, sampleRate);
    bR = onePoleCoeffForTime(p.biasRelease, sampleRate);
  }
  ready = true;
}

void CGlissEnvDetector::reset() {
  P[0] = P[1] = Q[0] = Q[1] = 0.01;
  bias = 1.0;
}

namespace {

// The detector runs two samples per step: the energies of each sample (the main and the second
// input side by side in the two lanes), then the square root and division of both samples in
// one vector operation, then the bias and the output of each. Every lane goes through the same
// IEEE operations, in the same order, as the per-sample formula.
template <bool UseBias, bool Exponential>
void detect(CGlissEnvDetector& g, const double* main, const double* second, double* out,
            int count) {
  const __m128d aA = _mm_set1_pd(g.aA), aR = _mm_set1_pd(g.aR), small = _mm_set1_pd(1e-10);
  const __m128d d = _mm_set1_pd(g.params.dyn), one = _mm_set1_pd(1.0);
  const double bA = g.bA, bR = g.bR;
  __m128d P = _mm_loadu_pd(g.P), Q = _mm_loadu_pd(g.Q);
  double bias = g.bias;
  // One sample's energies; returns (Q_s P_s, (Q_l + 1e-10)(P_l + 1e-10)).
  auto energies = [&](int i) {
    const __m128d x = _mm_set_pd(second[i], main[i]);
    const __m128d X = _mm_mul_pd(x, x);
    P = _mm_add_pd(P, _mm_mul_pd(aR, _mm_sub_pd(X, P)));
    const __m128d rise = _mm_cmpgt_pd(X, Q);
    const __m128d a = _mm_or_pd(_mm_and_pd(rise, aA), _mm_andnot_pd(rise, aR));
    Q = _mm_add_pd(Q, _mm_mul_pd(a, _mm_sub_pd(X, Q)));
    flushTinyStates(P, Q);
    const __m128d both = _mm_mul_pd(Q, P);
    const __m128d padded = _mm_mul_pd(_mm_add_pd(Q, small), _mm_add_pd(P, small));
    // The smaller side is the second input's when P1 < P0, else the main input's (ties too).
    const __m128d secondSmaller = _mm_cmplt_pd(_mm_unpackhi_pd(P, P), P);
    const __m128d pick = _mm_unpacklo_pd(secondSmaller, secondSmaller);
    const __m128d mainSmall = _mm_shuffle_pd(both, padded, 2);    // (Q0 P0, padded 1)
    const __m128d secondSmall = _mm_shuffle_pd(both, padded, 1);  // (Q1 P1, padded 0)
    return _mm_or_pd(_mm_and_pd(pick, secondSmall), _mm_andnot_pd(pick, mainSmall));
  };
  auto step = [&](double v) {
    bias = bias + (v - bias) * (v > bias ? bR : bA);
    flushTinyState(bias);
    return bias;
  };
  // Output of a pair of samples from their v and references r.
  auto gain = [&](__m128d v, __m128d r) {
    if constexpr (Exponential) {
      const __m128d z = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2.0), _mm_sub_pd(r, v)), d);
      __m128d den = _mm_add_pd(z, _mm_set1_pd(3.0));
      den = _mm_add_pd(_mm_mul_pd(den, z), _mm_set1_pd(6.0));
      den = _mm_add_pd(_mm_mul_pd(den, z), _mm_set1_pd(12.0));
      den = _mm_add_pd(_mm_mul_pd(den, z), _mm_set1_pd(24.0));
      return _mm_div_pd(_mm_set1_pd(24.0), den);
    } else {
      const __m128d y = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(v, r), d), one);
      return _mm_max_pd(y, _mm_set1_pd(kControlFloor));  // y > floor ? y : floor
    }
  };
  // The energies run a few pairs ahead of the bias and the output: the two recursions then
  // overlap, and the square root and divisions of a pair are done before its output needs
  // them. v waits in the output buffer.
  auto vPair = [&](int i) {
    const __m128d a = energies(i), b = energies(i + 1);
    _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_div_pd(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b))));
  };
  auto outPair = [&](int i) {
    const __m128d v = _mm_loadu_pd(out + i);
    __m128d r = one;
    if constexpr (UseBias) {
      const double r0 = step(_mm_cvtsd_f64(v));
      r = _mm_set_pd(step(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v))), r0);
    }
    _mm_storeu_pd(out + i, gain(v, r));
  };
  constexpr int kLead = 4;  // pairs
  const int pairs = count / 2;
  const int lead = pairs < kLead ? pairs : kLead;
  for (int p = 0; p < lead; ++p) vPair(2 * p);
  for (int p = 0; p < pairs; ++p) {
    if (p + lead < pairs) vPair(2 * (p + lead));
    outPair(2 * p);
  }
  if (count % 2) {
    const int i = count - 1;
    const __m128d a = energies(i);
    const __m128d v = _mm_sqrt_pd(_mm_div_pd(_mm_unpacklo_pd(a, a), _mm_unpackhi_pd(a, a)));
    const __m128d r = UseBias ? _mm_set1_pd(step(_mm_cvtsd_f64(v))) : one;
    _mm_store_sd(out + i, gain(v, r));
  }
  _mm_storeu_pd(g.P, P);
  _mm_storeu_pd(g.Q, Q);
  g.bias = bias;
}

}  // namespace

void CGlissEnvDetector::process(const double* main, const double* second, double* out, int count) {
  const bool expo = params.type != 0;
  if (params.useBias)
    expo ? detect<true, true>(*this, main, second, out, count)
         : detect<true, false>(*this, main, second, out, count);
  else
    expo ? detect<false, true>(*this, main, second, out, count)
         : detect<false, false>(*this, main, second, out, count);
}

void CGlissEnvRelease::setup(const CGlissEnvRlsParams& p, double sampleRate) {
  params = p;
  aA = onePoleCoeff(kTwoPi / (p.attack * p.timeMult * sampleRate));
  aR = onePoleCoeff(kTwoPi / (p.release * p.timeMult * sampleRate));
  ready = true;
}

namespace {

// Stages 1 and 3: a rise is slowed by the release coefficient, a fall is taken at once. Both
// candidates are formed and one is selected: whether the signal rises changes too often to
// predict.
inline double releaseRise(double x, double s, double r) {
  double rise = s + (x - s) * r;
  flushTinyState(rise);
  return x > s ? rise : x;
}
// Stages 2 and 4: one-pole smoothing by the attack coefficient.
inline double releaseSmooth(double x, double s, double a) {
  s = s + (x - s) * a;
  flushTinyState(s);
  return s;
}

}  // namespace

void CGlissEnvRelease::process(const double* in, double* out, int count) {
  // The four states are serial recursions. Stages 1 and 2 of sample n run in the low lanes
  // beside stages 3 and 4 of sample n - 2 in the high lanes, so one vector step carries two
  // independent chains; the two-sample lag keeps the high lanes' input (stage 2 of sample
  // n - 2) ready well before it is needed. Each lane goes through the per-sample formula.
  const bool invert = params.invert;
  const double a = aA, r = aR;
  auto emit = [&](int i, double s3) { out[i] = invert ? 1.0 - s3 : s3; };
  if (count < 3) {
    for (int i = 0; i < count; ++i) {
      s[0] = releaseRise(in[i], s[0], r);
      s[1] = releaseSmooth(s[0], s[1], a);
      s[2] = releaseRise(s[1], s[2], r);
      s[3] = releaseSmooth(s[2], s[3], a);
      emit(i, s[3]);
    }
    return;
  }
  double s0 = s[0], s1 = s[1];
  s0 = releaseRise(in[0], s0, r);
  s1 = releaseSmooth(s0, s1, a);
  double back2 = s1;  // stage 2 of sample n - 2
  s0 = releaseRise(in[1], s0, r);
  s1 = releaseSmooth(s0, s1, a);
  double back1 = s1;  // and of sample n - 1
  const __m128d av = _mm_set1_pd(a), rv = _mm_set1_pd(r);
  const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(kStateFlush);
  __m128d V = _mm_set_pd(s[2], s0);  // stages 1 and 3
  __m128d W = _mm_set_pd(s[3], s1);  // stages 2 and 4
  for (int n = 2; n < count; ++n) {
    const __m128d x = _mm_set_pd(back2, in[n]);
    __m128d rise = _mm_add_pd(V, _mm_mul_pd(_mm_sub_pd(x, V), rv));
    const __m128d up = _mm_cmpgt_pd(x, V);
    __m128d v = _mm_or_pd(_mm_and_pd(up, rise), _mm_andnot_pd(up, x));
    __m128d w = _mm_add_pd(W, _mm_mul_pd(_mm_sub_pd(v, W), av));
    const __m128d tinyRise = _mm_cmplt_pd(_mm_andnot_pd(sign, rise), limit);
    if (_mm_movemask_pd(_mm_or_pd(tinyRise, _mm_cmplt_pd(_mm_andnot_pd(sign, w), limit))))
        [[unlikely]] {
      // A state reached the flush level: the step again, with each flush where it belongs.
      rise = _mm_andnot_pd(tinyRise, rise);
      v = _mm_or_pd(_mm_and_pd(up, rise), _mm_andnot_pd(up, x));
      w = _mm_add_pd(W, _mm_mul_pd(_mm_sub_pd(v, W), av));
      w = _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, w), limit), w);
    }
    V = v;
    W = w;
    back2 = back1;
    back1 = _mm_cvtsd_f64(W);
    emit(n - 2, _mm_cvtsd_f64(_mm_unpackhi_pd(W, W)));
  }
  double s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(V, V)), s3 = _mm_cvtsd_f64(_mm_unpackhi_pd(W, W));
  for (int n = count - 2; n < count; ++n) {
    s2 = releaseRise(n == count - 2 ? back2 : back1, s2, r);
    s3 = releaseSmooth(s2, s3, a);
    emit(n, s3);
  }
  s[0] = _mm_cvtsd_f64(V), s[1] = _mm_cvtsd_f64(W), s[2] = s2, s[3] = s3;
}

void CGlissEnvSustain::setup(const CGlissEnvSusParams& p, double sampleRate) {
  params = p;
  a = onePoleCoeffForFreq(p.lpFreq, sampleRate);
  ready = true;
}

namespace {

template <bool Invert, bool Squared>
void sustain(CGlissEnvSustain& g, const double* in, double* out, int count) {
  const double d = g.params.dyn, a = g.a;
  double q = g.q, y = g.y;
  for (int i = 0; i < count; ++i) {
    const double x = Invert ? 1.0 - in[i] : in[i];
    const double delta = std::fabs(q - x);
    q = flushTiny(x);
    const double v = (1.0 - delta) * x;
    const double t = ((Squared ? v * v : v) - 1.0) * d + 1.0;
    y = y + ((t > kControlFloor ? t : kControlFloor) - y) * a;
    flushTinyState(y);
    out[i] = Invert ? 1.0 - y : y;
  }
  g.q = q;
  g.y = y;
}

}  // namespace

void CGlissEnvSustain::process(const double* in, double* out, int count) {
  const bool sq = params.type != 0;
  if (params.invert)
    sq ? sustain<true, true>(*this, in, out, count) : sustain<true, false>(*this, in, out, count);
  else
    sq ? sustain<false, true>(*this, in, out, count) : sustain<false, false>(*this, in, out, count);
}

}  // namespace zun
