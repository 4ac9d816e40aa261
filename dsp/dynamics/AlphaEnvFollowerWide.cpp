// Built with AVX (and nothing beyond it: no fused multiply-add). A follower's four stages step
// in the four lanes of one vector, stage i + 1 at sample t - i (the skewed passes of
// AlphaEnvFollower.cpp): the lanes' inputs are the sample and the states of stages 1 to 3, each
// lane picks its direction's operands by a blend and goes through the scalar stage step's
// operations in their order, and the partial mixes move one lane up per pass. Nothing here
// calls an inline function of a shared header with external linkage: a copy of it built with
// AVX could be picked by the linker for code that runs without.

#include <immintrin.h>

#include "AlphaEnvWide.h"

namespace zun {
namespace {

constexpr double kFloor = 1e-15;  // the control floor of the attack's divisor
constexpr double kFlush = 1e-250;  // states below this magnitude are set to 0

// (first, v0, v1, v2): the lanes moved up by one, first in lane 0.
[[gnu::always_inline]] inline __m256d shiftIn(__m256d first, __m256d v) {
  const __m256d low = _mm256_permute2f128_pd(first, v, 0x20);  // (first, first, v0, v1)
  return _mm256_shuffle_pd(low, v, 0x4);                      // (first, v0, v1, v2)
}

// b where mask is set, else a: the blend as bit operations (the compiler would otherwise take a
// blend of known constants lane by lane, with branches).
[[gnu::always_inline]] inline __m256d pick(__m256d a, __m256d b, __m256d mask) {
  return _mm256_or_pd(_mm256_and_pd(mask, b), _mm256_andnot_pd(mask, a));
}

// The value, kept opaque so that its lanes stay in one register.
[[gnu::always_inline]] inline __m256d opaque(__m256d v) {
  asm("" : "+x"(v));
  return v;
}

struct CLanes {
  __m256d s, mix, aA, aR, w, c0, c1, c2, c3, minRate;
  double norm;
  double prev;
  CAlphaEnvLanes* src;

  void load(CAlphaEnvLanes* f) {
    s = _mm256_load_pd(f->s);
    mix = _mm256_load_pd(f->mix);
    aA = opaque(_mm256_load_pd(f->attackCoeff));
    aR = opaque(_mm256_load_pd(f->releaseCoeff));
    w = opaque(_mm256_load_pd(f->weight));
    c0 = opaque(_mm256_set1_pd(f->c0));
    c1 = opaque(_mm256_set1_pd(f->c1));
    c2 = opaque(_mm256_set1_pd(f->c2));
    c3 = opaque(_mm256_set1_pd(f->c3));
    minRate = opaque(_mm256_set1_pd(f->minRate));
    norm = f->norm;
    prev = f->prev;
    src = f;
  }
  void store() const {
    _mm256_store_pd(src->s, s);
    _mm256_store_pd(src->mix, mix);
    src->prev = prev;
  }
};

// One pass of one follower: the stage step s + max(r, min-rate) (u - s) a in every lane, with
// r = c + c' num / den of the lane's direction, then the mix.
template <bool Inverse>
[[gnu::always_inline]] inline void pass(CLanes& k, double x, double* y) {
  const __m256d floor = _mm256_set1_pd(kFloor);
  const __m256d u = shiftIn(_mm256_set1_pd(x), k.s);
  const __m256d s = k.s;
  // attack: the direction whose law takes c0, c1 and the attack coefficient.
  __m256d attack, num, den;
  if (Inverse) {
    // Attack while the signal does not rise: c0 + c1 u / (s + floor); else c2 + c3 s / u.
    attack = _mm256_cmp_pd(u, s, _CMP_NGT_UQ);
    num = pick(s, u, attack);
    den = pick(u, _mm256_add_pd(s, floor), attack);
  } else {
    // Attack while the signal rises or holds: c0 + c1 s / (u + floor); else c2 + c3 u / s.
    attack = _mm256_cmp_pd(u, s, _CMP_GE_OQ);
    num = pick(u, s, attack);
    den = pick(s, _mm256_add_pd(u, floor), attack);
  }
  const __m256d c = pick(k.c2, k.c0, attack);
  const __m256d cq = pick(k.c3, k.c1, attack);
  const __m256d a = pick(k.aR, k.aA, attack);
  const __m256d r = _mm256_add_pd(c, _mm256_div_pd(_mm256_mul_pd(cq, num), den));
  // max(r, min-rate) as the scalar step has it: min-rate where r < min-rate, else r.
  const __m256d rate = _mm256_max_pd(k.minRate, r);
  __m256d v = _mm256_add_pd(s, _mm256_mul_pd(_mm256_mul_pd(rate, _mm256_sub_pd(u, s)), a));
  const __m256d tiny = _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), v),
                                     _mm256_set1_pd(kFlush), _CMP_LT_OQ);
  if (_mm256_movemask_pd(tiny)) [[unlikely]]
    v = _mm256_andnot_pd(tiny, v);
  k.s = v;
  // -0 + w1 s1 is w1 s1 for every value, zeros of both signs included.
  k.mix = _mm256_add_pd(shiftIn(_mm256_set1_pd(-0.0), k.mix), _mm256_mul_pd(k.w, v));
  const __m128d top = _mm256_extractf128_pd(k.mix, 1);
  *y = k.prev = _mm_cvtsd_f64(_mm_unpackhi_pd(top, top)) * k.norm;
}

template <int N, bool Inverse>
void run(CAlphaEnvLanes* const* f, const double* const* in, double* const* out, const int* lag,
         int from, int to) {
  CLanes k[N];
  // Each follower's input and output where its pass t reads and writes.
  const double* x[N];
  double* y[N];
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) {
    k[j].load(f[j]);
    x[j] = in[j] + (from - lag[j]);
    y[j] = out[j] + (from - lag[j] - 3);
  }
  for (int i = 0; i < to - from; ++i)
#pragma GCC unroll 8
    for (int j = 0; j < N; ++j) pass<Inverse>(k[j], x[j][i], &y[j][i]);
#pragma GCC unroll 8
  for (int j = 0; j < N; ++j) k[j].store();
}

template <bool Inverse>
void runOf(CAlphaEnvLanes* const* f, const double* const* in, double* const* out,
           const int* lag, int n, int from, int to) {
  switch (n) {
    case 1:
      return run<1, Inverse>(f, in, out, lag, from, to);
    case 2:
      return run<2, Inverse>(f, in, out, lag, from, to);
    case 3:
      return run<3, Inverse>(f, in, out, lag, from, to);
    case 4:
      return run<4, Inverse>(f, in, out, lag, from, to);
    case 5:
      return run<5, Inverse>(f, in, out, lag, from, to);
    case 6:
      return run<6, Inverse>(f, in, out, lag, from, to);
    case 7:
      return run<7, Inverse>(f, in, out, lag, from, to);
    default:
      return run<8, Inverse>(f, in, out, lag, from, to);
  }
}

}  // namespace

void alphaEnvSkewedWide(CAlphaEnvLanes* const* f, const double* const* in, double* const* out,
                        const int* lag, int n, bool inverse, int from, int to) {
  if (inverse)
    runOf<true>(f, in, out, lag, n, from, to);
  else
    runOf<false>(f, in, out, lag, n, from, to);
}

}  // namespace zun
