// Built with AVX (and nothing beyond it: no fused multiply-add). Two gliding detectors run in
// the two 128-bit halves of each operation; a half does, lane for lane and in the same order,
// what the two-lane run of one detector does (GlissEnv.cpp), so each detector's output and
// states are bit for bit those of its own call, while the square roots and divisions of both
// take one instruction. Nothing here calls an inline function of a shared header: a copy of
// it built with AVX could be picked by the linker for code that runs without.

#include <immintrin.h>

#include "DynamicsMath.h"
#include "GlissEnvWide.h"

namespace zun {
namespace {

[[gnu::always_inline]] inline void flushState(double& v) {
  if (__builtin_fabs(v) < kStateFlush) [[unlikely]] {
    v = 0.0;
    asm volatile("" : "+x"(v));
  }
}

[[gnu::always_inline]] inline __m256d halves(double a, double b) {
  return _mm256_setr_pd(a, a, b, b);
}

template <bool UseBias, bool Exponential>
struct CDetectWide {
  CGlissEnvDetector& ga;
  CGlissEnvDetector& gb;
  const double* mainA;
  const double* secondA;
  const double* mainB;
  const double* secondB;
  double* outA;
  double* outB;
  __m256d aA, aR, small, d, one;
  double bAa, bRa, bAb, bRb;
  __m256d P, Q;
  double biasA, biasB;

  CDetectWide(CGlissEnvDetector& a, const double* ma, const double* sa, double* oa,
              CGlissEnvDetector& b, const double* mb, const double* sb, double* ob)
      : ga(a), gb(b), mainA(ma), secondA(sa), mainB(mb), secondB(sb), outA(oa), outB(ob),
        aA(halves(a.aA, b.aA)), aR(halves(a.aR, b.aR)), small(_mm256_set1_pd(1e-10)),
        d(halves(a.params.dyn, b.params.dyn)), one(_mm256_set1_pd(1.0)), bAa(a.bA), bRa(a.bR),
        bAb(b.bA), bRb(b.bR), P(_mm256_setr_pd(a.P[0], a.P[1], b.P[0], b.P[1])),
        Q(_mm256_setr_pd(a.Q[0], a.Q[1], b.Q[0], b.Q[1])), biasA(a.bias), biasB(b.bias) {}

  // One sample's energies of both; per half (Q_s P_s, (Q_l + 1e-10)(P_l + 1e-10)).
  [[gnu::always_inline]] __m256d energies(int i) {
    const __m256d x = _mm256_setr_pd(mainA[i], secondA[i], mainB[i], secondB[i]);
    const __m256d X = _mm256_mul_pd(x, x);
    P = _mm256_add_pd(P, _mm256_mul_pd(aR, _mm256_sub_pd(X, P)));
    const __m256d rise = _mm256_cmp_pd(X, Q, _CMP_GT_OS);
    const __m256d a = _mm256_or_pd(_mm256_and_pd(rise, aA), _mm256_andnot_pd(rise, aR));
    Q = _mm256_add_pd(Q, _mm256_mul_pd(a, _mm256_sub_pd(X, Q)));
    const __m256d sign = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(kStateFlush);
    const __m256d tinyP = _mm256_cmp_pd(_mm256_andnot_pd(sign, P), limit, _CMP_LT_OS);
    const __m256d tinyQ = _mm256_cmp_pd(_mm256_andnot_pd(sign, Q), limit, _CMP_LT_OS);
    if (_mm256_movemask_pd(_mm256_or_pd(tinyP, tinyQ))) [[unlikely]] {
      P = _mm256_andnot_pd(tinyP, P);
      Q = _mm256_andnot_pd(tinyQ, Q);
    }
    const __m256d both = _mm256_mul_pd(Q, P);
    const __m256d padded = _mm256_mul_pd(_mm256_add_pd(Q, small), _mm256_add_pd(P, small));
    const __m256d secondSmaller = _mm256_cmp_pd(_mm256_unpackhi_pd(P, P), P, _CMP_LT_OS);
    const __m256d pick = _mm256_unpacklo_pd(secondSmaller, secondSmaller);
    const __m256d mainSmall = _mm256_shuffle_pd(both, padded, 0xA);    // (Q0 P0, padded 1)
    const __m256d secondSmall = _mm256_shuffle_pd(both, padded, 0x5);  // (Q1 P1, padded 0)
    return _mm256_or_pd(_mm256_and_pd(pick, secondSmall), _mm256_andnot_pd(pick, mainSmall));
  }
  [[gnu::always_inline]] static double step(double& bias, double v, double bA, double bR) {
    bias = bias + (v - bias) * (v > bias ? bR : bA);
    flushState(bias);
    return bias;
  }
  [[gnu::always_inline]] __m256d gain(__m256d v, __m256d r) {
    if constexpr (Exponential) {
      const __m256d z =
          _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), _mm256_sub_pd(r, v)), d);
      __m256d den = _mm256_add_pd(z, _mm256_set1_pd(3.0));
      den = _mm256_add_pd(_mm256_mul_pd(den, z), _mm256_set1_pd(6.0));
      den = _mm256_add_pd(_mm256_mul_pd(den, z), _mm256_set1_pd(12.0));
      den = _mm256_add_pd(_mm256_mul_pd(den, z), _mm256_set1_pd(24.0));
      return _mm256_div_pd(_mm256_set1_pd(24.0), den);
    } else {
      const __m256d y = _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(v, r), d), one);
      return _mm256_max_pd(y, _mm256_set1_pd(kControlFloor));
    }
  }
  [[gnu::always_inline]] void store(int i, __m256d y) {
    _mm_storeu_pd(outA + i, _mm256_castpd256_pd128(y));
    _mm_storeu_pd(outB + i, _mm256_extractf128_pd(y, 1));
  }
  [[gnu::always_inline]] void vPair(int i) {
    const __m256d a = energies(i), b = energies(i + 1);
    store(i, _mm256_sqrt_pd(_mm256_div_pd(_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b))));
  }
  [[gnu::always_inline]] void outPair(int i) {
    const __m128d vA = _mm_loadu_pd(outA + i), vB = _mm_loadu_pd(outB + i);
    const __m256d v = _mm256_set_m128d(vB, vA);
    __m256d r = one;
    if constexpr (UseBias) {
      const double rA0 = step(biasA, _mm_cvtsd_f64(vA), bAa, bRa);
      const double rB0 = step(biasB, _mm_cvtsd_f64(vB), bAb, bRb);
      const double rA1 = step(biasA, _mm_cvtsd_f64(_mm_unpackhi_pd(vA, vA)), bAa, bRa);
      const double rB1 = step(biasB, _mm_cvtsd_f64(_mm_unpackhi_pd(vB, vB)), bAb, bRb);
      r = _mm256_setr_pd(rA0, rA1, rB0, rB1);
    }
    store(i, gain(v, r));
  }
  void finish(int count) {
    if (count % 2) {
      const int i = count - 1;
      const __m256d a = energies(i);
      const __m256d v =
          _mm256_sqrt_pd(_mm256_div_pd(_mm256_unpacklo_pd(a, a), _mm256_unpackhi_pd(a, a)));
      __m256d r = one;
      if constexpr (UseBias) {
        const __m128d high = _mm256_extractf128_pd(v, 1);
        r = halves(step(biasA, _mm256_cvtsd_f64(v), bAa, bRa),
                   step(biasB, _mm_cvtsd_f64(high), bAb, bRb));
      }
      const __m256d y = gain(v, r);
      _mm_store_sd(outA + i, _mm256_castpd256_pd128(y));
      _mm_store_sd(outB + i, _mm256_extractf128_pd(y, 1));
    }
    _mm_storeu_pd(ga.P, _mm256_castpd256_pd128(P));
    _mm_storeu_pd(gb.P, _mm256_extractf128_pd(P, 1));
    _mm_storeu_pd(ga.Q, _mm256_castpd256_pd128(Q));
    _mm_storeu_pd(gb.Q, _mm256_extractf128_pd(Q, 1));
    ga.bias = biasA;
    gb.bias = biasB;
  }
};

constexpr int kDetectLead = 4;  // pairs of samples the energies run ahead, as in GlissEnv.cpp

template <bool UseBias, bool Exponential>
void detectWide(CGlissEnvDetector& a, const double* mainA, const double* secondA, double* outA,
                CGlissEnvDetector& b, const double* mainB, const double* secondB, double* outB,
                int count) {
  CDetectWide<UseBias, Exponential> run(a, mainA, secondA, outA, b, mainB, secondB, outB);
  const int pairs = count / 2;
  const int lead = pairs < kDetectLead ? pairs : kDetectLead;
  for (int p = 0; p < lead; ++p) run.vPair(2 * p);
  for (int p = 0; p < pairs; ++p) {
    if (p + lead < pairs) run.vPair(2 * (p + lead));
    run.outPair(2 * p);
  }
  run.finish(count);
}

}  // namespace

void glissDetectPairWide(CGlissEnvDetector& a, const double* mainA, const double* secondA,
                         double* outA, CGlissEnvDetector& b, const double* mainB,
                         const double* secondB, double* outB, int count) {
  const bool expo = a.params.type != 0;
  if (a.params.useBias)
    expo ? detectWide<true, true>(a, mainA, secondA, outA, b, mainB, secondB, outB, count)
         : detectWide<true, false>(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
  else
    expo ? detectWide<false, true>(a, mainA, secondA, outA, b, mainB, secondB, outB, count)
         : detectWide<false, false>(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
}

}  // namespace zun
