#pragma once

// The detectors of the "Precise" path with one instance per vector lane: the body of the group
// kernels of the program-dependent follower and the RMS detector, included by the files built
// for AVX (DetectorsWide.cpp) and AVX-512 (DetectorsWide512.cpp). Every lane goes through the
// per-sample formula of AlphaEnvFollower.cpp or RmsDetector.cpp with its own coefficients (the
// follower's branch on the direction becoming a choice of operands), so each instance gets
// the bits of its own process call. Internal to the file that includes it.

#include <immintrin.h>

#include "AlphaEnvFollower.h"
#include "DynamicsMath.h"
#include "RmsDetector.h"

namespace zun::detector_lanes {
namespace {

#define ZUN_LANE [[gnu::always_inline]] static inline

template <int Width>
struct CFollowLane;

#ifdef __AVX__
template <>
struct CFollowLane<4> {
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
struct CFollowLane<8> {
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

// The per-lane numbers of one chain of Width followers.
template <int Width>
struct CFollowChain {
  using L = CFollowLane<Width>;
  using V = typename L::V;
  V c0, c1, c2, c3, minRate;
  V attack[4], release[4];
  V w1, w2, w3, norm;
  V s[4], prev;
  const double* in[Width];
  double* out[Width];

  // Lane k holds follower g[k], or the last of the n where k >= n (run again, not stored).
  [[gnu::always_inline]] void load(CAlphaEnvFollower* const* g, const double* const* inputs,
                                   double* const* outputs, int n) {
    alignas(64) double t[22][Width];
    for (int k = 0; k < Width; ++k) {
      const int j = k < n ? k : n - 1;
      const CAlphaEnvFollower& f = *g[j];
      t[0][k] = f.c0, t[1][k] = f.c1, t[2][k] = f.c2, t[3][k] = f.c3, t[4][k] = f.params.minRate;
      for (int i = 0; i < 4; ++i) t[5 + i][k] = f.attackCoeff[i], t[9 + i][k] = f.releaseCoeff[i];
      t[13][k] = f.weights.w1, t[14][k] = f.weights.w2, t[15][k] = f.weights.w3;
      t[16][k] = f.weights.norm;
      for (int i = 0; i < 4; ++i) t[17 + i][k] = f.s[i];
      t[21][k] = f.prev;
      in[k] = inputs[j];
      out[k] = outputs[j];
    }
    c0 = L::load(t[0]), c1 = L::load(t[1]), c2 = L::load(t[2]), c3 = L::load(t[3]);
    minRate = L::load(t[4]);
    for (int i = 0; i < 4; ++i) attack[i] = L::load(t[5 + i]), release[i] = L::load(t[9 + i]);
    w1 = L::load(t[13]), w2 = L::load(t[14]), w3 = L::load(t[15]), norm = L::load(t[16]);
    for (int i = 0; i < 4; ++i) s[i] = L::load(t[17 + i]);
    prev = L::load(t[21]);
  }

  // The running values back to the first n followers.
  [[gnu::always_inline]] void store(CAlphaEnvFollower* const* g, int n) const {
    alignas(64) double t[5][Width];
    for (int i = 0; i < 4; ++i) L::store(t[i], s[i]);
    L::store(t[4], prev);
    for (int k = 0; k < Width && k < n; ++k) {
      for (int i = 0; i < 4; ++i) g[k]->s[i] = t[i][k];
      g[k]->prev = t[4][k];
    }
  }

  [[gnu::always_inline]] void write(int i, V y) const {
    alignas(64) double t[Width];
    L::store(t, y);
    for (int k = 0; k < Width; ++k) out[k][i] = t[k];
  }

  // One stage: the normal orientation attacks while the signal rises (u >= s), the inverse
  // one while it falls (u <= s); the other direction releases. Both directions are the
  // formula r = c + c' num / den with their own operands.
  template <bool Inverse>
  [[gnu::always_inline]] V step(V u, V state, int stage) const {
    const V floor = L::set1(kControlFloor);
    V num, den, ca, cb, a;
    if constexpr (!Inverse) {
      const auto rise = L::ge(u, state);
      num = L::select(rise, state, u);
      den = L::select(rise, L::add(u, floor), state);
      ca = L::select(rise, c0, c2);
      cb = L::select(rise, c1, c3);
      a = L::select(rise, attack[stage], release[stage]);
    } else {
      const auto rise = L::gt(u, state);
      num = L::select(rise, state, u);
      den = L::select(rise, u, L::add(state, floor));
      ca = L::select(rise, c2, c0);
      cb = L::select(rise, c3, c1);
      a = L::select(rise, release[stage], attack[stage]);
    }
    const V r = L::add(ca, L::div(L::mul(cb, num), den));
    // max(r, minRate) as std::max gives it: r unless r < minRate (a NaN r stays).
    V y = L::add(state, L::mul(L::mul(L::max(minRate, r), L::sub(u, state)), a));
    const auto tiny = L::tiny(y);
    if (L::any(tiny)) [[unlikely]]
      y = L::zeroWhere(tiny, y);
    return y;
  }

  template <bool Inverse, bool Relative>
  [[gnu::always_inline]] void sample(int i) {
    const V x = L::gather(in, i);
    V u = x;
    if constexpr (Relative) {
      const V floor = L::set1(kControlFloor);
      // relDivisor(p) = p > floor ? p : floor for the inverse orientation, p + floor else.
      u = Inverse ? L::div(x, L::max(prev, floor)) : L::div(x, L::add(prev, floor));
    }
    // Unrolled, so that the states stay in registers and every stage's numbers are fixed.
#pragma GCC unroll 4
    for (int stage = 0; stage < 4; ++stage) u = s[stage] = step<Inverse>(u, s[stage], stage);
    const V mixed =
        L::add(L::add(L::add(L::mul(w1, s[0]), L::mul(w2, s[1])), L::mul(w3, s[2])), s[3]);
    const V y = L::mul(mixed, norm);
    if constexpr (Relative) {
      write(i, L::mul(y, prev));
      const auto tiny = L::tiny(y);
      prev = L::zeroWhere(tiny, y);
    } else {
      write(i, y);
      prev = y;
    }
  }
};

// n followers of one form (kernel and orientation) in Chains chains of Width lanes, the chains'
// steps interleaved in one loop; n is at most Chains * Width and more than (Chains - 1) * Width.
template <int Width, int Chains>
void followGroup(CAlphaEnvFollower* const* g, const double* const* in, double* const* out, int n,
                 int count) {
  CFollowChain<Width> chain[Chains];
  for (int c = 0; c < Chains; ++c) {
    const int first = c * Width;
    chain[c].load(g + first, in + first, out + first, n - first);
  }
  auto run = [&]<bool Inverse, bool Relative>() {
    for (int i = 0; i < count; ++i)
#pragma GCC unroll 2
      for (int c = 0; c < Chains; ++c) chain[c].template sample<Inverse, Relative>(i);
  };
  const bool inverse = g[0]->params.inverse;
  if (g[0]->kernel == CAlphaEnvFollower::kFollowPlain) {
    if (inverse)
      run.template operator()<true, false>();
    else
      run.template operator()<false, false>();
  } else {
    if (g[0]->kernel == CAlphaEnvFollower::kFollowRelativeInverse)
      run.template operator()<true, true>();
    else
      run.template operator()<false, true>();
  }
  for (int c = 0; c < Chains; ++c) chain[c].store(g + c * Width, n - c * Width);
}

// The RMS detectors of one chain: lane k holds g[k], or the last of the n where k >= n.
template <int Width>
struct CRmsChain {
  using L = CFollowLane<Width>;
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

// n RMS detectors of one type in Chains chains of Width lanes, as followGroup.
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
