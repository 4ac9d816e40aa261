#pragma once

// What the two-lane, the AVX and the AVX-512 kernels of the gliding envelopes share: the
// detector's output formula on a vector of lanes (two, four or eight doubles), the two-lane run
// of one detector, the order in which detector runs make their pairs of samples and wide
// release runs their steps, and the release shaper's scalar stages. Internal to each file that
// includes it, so the copy built with AVX or AVX-512 never stands in for another.

#include <emmintrin.h>

#include "DynamicsMath.h"
#include "GlissEnv.h"

namespace zun {
namespace {

// Output of samples from their v and references r, each lane through the per-sample formula:
// exponential-like 24 / (z^4 + 3z^3 + 6z^2 + 12z + 24) with z = 2 (r - v) d, else
// (v - r) d + 1 held to the control floor.
template <bool Exponential, typename V>
[[gnu::always_inline]] inline V glissGainLanes(V v, V r, V d) {
  if constexpr (Exponential) {
    const V z = (2.0 * (r - v)) * d;
    return 24.0 / ((((z + 3.0) * z + 6.0) * z + 12.0) * z + 24.0);
  } else {
    const V y = (v - r) * d + 1.0;
    const V floor = V{} + kControlFloor;
    return y > floor ? y : floor;
  }
}

constexpr int kDetectLead = 4;  // pairs of samples the energies run ahead

// Detector runs over count samples, their steps interleaved: the energies (vPair) run a few
// pairs ahead of the bias and the output (outPair), then the odd last sample and the states
// (finish).
template <typename... Run>
void glissDetectBlock(int count, Run&... runs) {
  const int pairs = count / 2;
  const int lead = pairs < kDetectLead ? pairs : kDetectLead;
  for (int p = 0; p < lead; ++p) (runs.vPair(2 * p), ...);
  for (int p = 0; p < pairs; ++p) {
    if (p + lead < pairs) (runs.vPair(2 * (p + lead)), ...);
    (runs.outPair(2 * p), ...);
  }
  (runs.finish(count), ...);
}

// flushTinyState's test, internal here.
[[gnu::always_inline]] inline void glissFlushState(double& v) {
  if (__builtin_fabs(v) < kStateFlush) [[unlikely]] {
    v = 0.0;
    asm volatile("" : "+x"(v));
  }
}

// flushTinyStates, internal here.
[[gnu::always_inline]] inline void glissFlushStates(__m128d& a, __m128d& b) {
  const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(kStateFlush);
  const __m128d tinyA = _mm_cmplt_pd(_mm_andnot_pd(sign, a), limit);
  const __m128d tinyB = _mm_cmplt_pd(_mm_andnot_pd(sign, b), limit);
  if (_mm_movemask_pd(_mm_or_pd(tinyA, tinyB))) [[unlikely]] {
    a = _mm_andnot_pd(tinyA, a);
    b = _mm_andnot_pd(tinyB, b);
  }
}

// The detector runs two samples per step: the energies of each sample (the main and the second
// input side by side in the two lanes), then the square root and division of both samples in
// one vector operation, then the bias and the output of each. Every lane goes through the same
// IEEE operations, in the same order, as the per-sample formula. The steps of two detectors
// can be interleaved (their chains overlap again), each with the bits it has alone; the AVX
// file runs one beside a pair of detectors in 256-bit operations.
template <bool UseBias, bool Exponential>
struct CDetectRun {
  CGlissEnvDetector& g;
  const double* main;
  const double* second;
  double* out;
  __m128d aA, aR, small, d, one;
  double bA, bR;
  __m128d P, Q;
  double bias;

  CDetectRun(CGlissEnvDetector& env, const double* m, const double* s, double* o)
      : g(env), main(m), second(s), out(o), aA(_mm_set1_pd(env.aA)), aR(_mm_set1_pd(env.aR)),
        small(_mm_set1_pd(1e-10)), d(_mm_set1_pd(env.params.dyn)), one(_mm_set1_pd(1.0)),
        bA(env.bA), bR(env.bR), P(_mm_loadu_pd(env.P)), Q(_mm_loadu_pd(env.Q)),
        bias(env.bias) {}

  // One sample's energies from x = (main, second); returns (Q_s P_s, (Q_l + 1e-10)(P_l + 1e-10)).
  [[gnu::always_inline]] __m128d energies(__m128d x) {
    const __m128d X = _mm_mul_pd(x, x);
    P = _mm_add_pd(P, _mm_mul_pd(aR, _mm_sub_pd(X, P)));
    const __m128d rise = _mm_cmpgt_pd(X, Q);
    const __m128d a = _mm_or_pd(_mm_and_pd(rise, aA), _mm_andnot_pd(rise, aR));
    Q = _mm_add_pd(Q, _mm_mul_pd(a, _mm_sub_pd(X, Q)));
    glissFlushStates(P, Q);
    const __m128d both = _mm_mul_pd(Q, P);
    const __m128d padded = _mm_mul_pd(_mm_add_pd(Q, small), _mm_add_pd(P, small));
    // The smaller side is the second input's when P1 < P0, else the main input's (ties too).
    const __m128d secondSmaller = _mm_cmplt_pd(_mm_unpackhi_pd(P, P), P);
    const __m128d pick = _mm_unpacklo_pd(secondSmaller, secondSmaller);
    const __m128d mainSmall = _mm_shuffle_pd(both, padded, 2);    // (Q0 P0, padded 1)
    const __m128d secondSmall = _mm_shuffle_pd(both, padded, 1);  // (Q1 P1, padded 0)
    return _mm_or_pd(_mm_and_pd(pick, secondSmall), _mm_andnot_pd(pick, mainSmall));
  }
  [[gnu::always_inline]] double step(double v) {
    bias = bias + (v - bias) * (v > bias ? bR : bA);
    glissFlushState(bias);
    return bias;
  }
  // Output of a pair of samples from their v and references r.
  [[gnu::always_inline]] __m128d gain(__m128d v, __m128d r) {
    return glissGainLanes<Exponential>(v, r, d);
  }
  // The energies run a few pairs ahead of the bias and the output: the two recursions then
  // overlap, and the square root and divisions of a pair are done before its output needs
  // them. v waits in the output buffer.
  [[gnu::always_inline]] void vPair(int i) {
    const __m128d m = _mm_loadu_pd(main + i), s = _mm_loadu_pd(second + i);
    const __m128d a = energies(_mm_unpacklo_pd(m, s)), b = energies(_mm_unpackhi_pd(m, s));
    _mm_storeu_pd(out + i, _mm_sqrt_pd(_mm_div_pd(_mm_unpacklo_pd(a, b), _mm_unpackhi_pd(a, b))));
  }
  [[gnu::always_inline]] void outPair(int i) {
    const __m128d v = _mm_loadu_pd(out + i);
    __m128d r = one;
    if constexpr (UseBias) {
      const double r0 = step(_mm_cvtsd_f64(v));
      r = _mm_set_pd(step(_mm_cvtsd_f64(_mm_unpackhi_pd(v, v))), r0);
    }
    _mm_storeu_pd(out + i, gain(v, r));
  }
  // The odd last sample, and the states back.
  void finish(int count) {
    if (count % 2) {
      const int i = count - 1;
      const __m128d a = energies(_mm_set_pd(second[i], main[i]));
      const __m128d v = _mm_sqrt_pd(_mm_div_pd(_mm_unpacklo_pd(a, a), _mm_unpackhi_pd(a, a)));
      const __m128d r = UseBias ? _mm_set1_pd(step(_mm_cvtsd_f64(v))) : one;
      _mm_store_sd(out + i, gain(v, r));
    }
    _mm_storeu_pd(g.P, P);
    _mm_storeu_pd(g.Q, Q);
    g.bias = bias;
  }
};


// Release shaper stages 1 and 3: a rise is slowed by the release coefficient, a fall is taken
// at once. Both candidates are formed and one is selected: whether the signal rises changes
// too often to predict.
[[gnu::always_inline]] inline double releaseRise(double x, double s, double r) {
  double rise = s + (x - s) * r;
  glissFlushState(rise);
  return x > s ? rise : x;
}
// Stages 2 and 4: one-pole smoothing by the attack coefficient.
[[gnu::always_inline]] inline double releaseSmooth(double x, double s, double a) {
  s = s + (x - s) * a;
  glissFlushState(s);
  return s;
}

// Wide release runs over samples 2 .. count - 1, their steps interleaved two samples at a time
// (an odd one last), then their last two samples.
template <typename... Run>
void releaseBlock(int count, Run&... runs) {
  int n = 2;
  for (; n + 1 < count; n += 2) (runs.stepTwo(n), ...);
  if (n < count) (runs.stepOne(n), ...);
  (runs.finish(), ...);
}

}  // namespace
}  // namespace zun
