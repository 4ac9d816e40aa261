#pragma once

// Detectors with one instance per vector lane: the body of the RMS detector's group kernels,
// included by the files built for AVX (DetectorsWide.cpp) and AVX-512 (DetectorsWide512.cpp).
// Every lane goes through the per-sample formula of RmsDetector.cpp with its own coefficient,
// so each instance gets the bits of its own process call. Internal to the file that includes
// it.

#include <immintrin.h>

#include "DynamicsMath.h"
#include "RmsDetector.h"

namespace zun::detector_lanes {
namespace {

#define ZUN_LANE [[gnu::always_inline]] static inline

template <int Width>
struct CDetectorLane;

#ifdef __AVX__
template <>
struct CDetectorLane<4> {
  using V = __m256d;
  using M = __m256d;  // all ones in the lanes where a test holds
  static constexpr int kWidth = 4;
  ZUN_LANE V set1(double s) { return _mm256_set1_pd(s); }
  ZUN_LANE V load(const double* p) { return _mm256_loadu_pd(p); }
  ZUN_LANE void store(double* p, V v) { _mm256_storeu_pd(p, v); }
  ZUN_LANE V gather(const double* const* p, int i) {
    return _mm256_setr_pd(p[0][i], p[1][i], p[2][i], p[3][i]);
  }
  ZUN_LANE V add(V a, V b) { return _mm256_add_pd(a, b); }
  ZUN_LANE V sub(V a, V b) { return _mm256_sub_pd(a, b); }
  ZUN_LANE V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  ZUN_LANE V div(V a, V b) { return _mm256_div_pd(a, b); }
  ZUN_LANE V max(V a, V b) { return _mm256_max_pd(a, b); }  // a > b ? a : b
  ZUN_LANE V sqrt(V a) { return _mm256_sqrt_pd(a); }
  ZUN_LANE M ge(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  ZUN_LANE M gt(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  ZUN_LANE V select(M m, V ifSet, V ifClear) { return _mm256_blendv_pd(ifClear, ifSet, m); }
  // Lanes below the flush level (a NaN is not).
  ZUN_LANE M tiny(V v) {
    return _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v), _mm256_set1_pd(kStateFlush),
                         _CMP_LT_OQ);
  }
  ZUN_LANE bool any(M m) { return _mm256_movemask_pd(m) != 0; }
  ZUN_LANE V zeroWhere(M m, V v) { return _mm256_andnot_pd(m, v); }
};
#endif

#ifdef __AVX512F__
template <>
struct CDetectorLane<8> {
  using V = __m512d;
  using M = __mmask8;
  static constexpr int kWidth = 8;
  ZUN_LANE V set1(double s) { return _mm512_set1_pd(s); }
  ZUN_LANE V load(const double* p) { return _mm512_loadu_pd(p); }
  ZUN_LANE void store(double* p, V v) { _mm512_storeu_pd(p, v); }
  ZUN_LANE V gather(const double* const* p, int i) {
    return _mm512_setr_pd(p[0][i], p[1][i], p[2][i], p[3][i], p[4][i], p[5][i], p[6][i], p[7][i]);
  }
  ZUN_LANE V add(V a, V b) { return _mm512_add_pd(a, b); }
  ZUN_LANE V sub(V a, V b) { return _mm512_sub_pd(a, b); }
  ZUN_LANE V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  ZUN_LANE V div(V a, V b) { return _mm512_div_pd(a, b); }
  // GCC 12's unmasked form starts from an undefined vector it then warns of.
  ZUN_LANE V max(V a, V b) { return _mm512_maskz_max_pd(0xff, a, b); }
  ZUN_LANE V sqrt(V a) { return _mm512_maskz_sqrt_pd(0xff, a); }
  ZUN_LANE M ge(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  ZUN_LANE M gt(V a, V b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  ZUN_LANE V select(M m, V ifSet, V ifClear) { return _mm512_mask_blend_pd(m, ifClear, ifSet); }
  ZUN_LANE M tiny(V v) {
    const V magnitude = _mm512_castsi512_pd(
        _mm512_and_epi64(_mm512_castpd_si512(v), _mm512_set1_epi64(0x7fffffffffffffffll)));
    return _mm512_cmp_pd_mask(magnitude, _mm512_set1_pd(kStateFlush), _CMP_LT_OQ);
  }
  ZUN_LANE bool any(M m) { return m != 0; }
  ZUN_LANE V zeroWhere(M m, V v) { return _mm512_maskz_mov_pd(static_cast<M>(~m), v); }
};
#endif

#undef ZUN_LANE

// The RMS detectors of one chain: lane k holds g[k], or the last of the n where k >= n.
template <int Width>
struct CRmsChain {
  using L = CDetectorLane<Width>;
  using V = typename L::V;
  V a, m1, m2;
  const double* in[Width];
  double* out[Width];

  [[gnu::always_inline]] void load(CRmsDetector* const* g, const double* const* inputs,
                                   double* const* outputs, int n) {
    alignas(64) double t[3][Width];
    for (int k = 0; k < Width; ++k) {
      const int j = k < n ? k : n - 1;
      t[0][k] = g[j]->a, t[1][k] = g[j]->m1, t[2][k] = g[j]->m2;
      in[k] = inputs[j];
      out[k] = outputs[j];
    }
    a = L::load(t[0]), m1 = L::load(t[1]), m2 = L::load(t[2]);
  }
  [[gnu::always_inline]] void store(CRmsDetector* const* g, int n) const {
    alignas(64) double t[2][Width];
    L::store(t[0], m1);
    L::store(t[1], m2);
    for (int k = 0; k < Width && k < n; ++k) g[k]->m1 = t[0][k], g[k]->m2 = t[1][k];
  }
  // One smoothing step s + (x - s) a with the flush of its state.
  [[gnu::always_inline]] static V smooth(V s, V x, V a) {
    V y = L::add(s, L::mul(L::sub(x, s), a));
    const auto tiny = L::tiny(y);
    if (L::any(tiny)) [[unlikely]]
      y = L::zeroWhere(tiny, y);
    return y;
  }
  template <bool TwoStages>
  [[gnu::always_inline]] void sample(int i) {
    const V x = L::gather(in, i);
    m1 = smooth(m1, L::mul(x, x), a);
    if constexpr (TwoStages) m2 = smooth(m2, m1, a);
    alignas(64) double t[Width];
    L::store(t, L::add(L::sqrt(TwoStages ? m2 : m1), L::set1(kControlFloor)));
    for (int k = 0; k < Width; ++k) out[k][i] = t[k];
  }
};

// n RMS detectors of one type in Chains chains of Width lanes, the chains' steps interleaved
// in one loop; n is at most Chains * Width and more than (Chains - 1) * Width.
template <int Width, int Chains>
void rmsGroup(CRmsDetector* const* g, const double* const* in, double* const* out, int n,
              int count) {
  CRmsChain<Width> chain[Chains];
  for (int c = 0; c < Chains; ++c)
    chain[c].load(g + c * Width, in + c * Width, out + c * Width, n - c * Width);
  if (g[0]->type == 0) {
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < Chains; ++c) chain[c].template sample<false>(i);
  } else {
    for (int i = 0; i < count; ++i)
      for (int c = 0; c < Chains; ++c) chain[c].template sample<true>(i);
  }
  for (int c = 0; c < Chains; ++c) chain[c].store(g + c * Width, n - c * Width);
}

}  // namespace
}  // namespace zun::detector_lanes
