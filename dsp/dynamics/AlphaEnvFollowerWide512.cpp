// Built with AVX-512 F, DQ and VL (no fused multiply-add). Two followers share one 512-bit
// vector, one in each half: each half is the four-lane skewed pipeline of
// AlphaEnvFollowerWide.cpp, stage i + 1 at sample t - i, going through the scalar stage step's
// operations in their order; the lanes move up by one within each half per pass. An odd
// follower fills both halves of the last vector and keeps the first half's results. Nothing here
// calls an inline function of a shared header with external linkage: a copy of it built with
// AVX-512 could be picked by the linker for code that runs without.

#include "Intrinsics512.h"

#include "AlphaEnvWide.h"

namespace zun {
namespace {

constexpr double kFloor = 1e-15;   // the control floor of the attack's divisor
constexpr double kFlush = 1e-250;  // states below this magnitude are set to 0

// Each half moved up by one lane, the first lane of each half from first (lanes 0 and 4).
[[gnu::always_inline]] inline __m512d shiftIn(__m512d first, __m512d v) {
  const __m512i index = _mm512_set_epi64(6, 5, 4, 12, 2, 1, 0, 8);
  return _mm512_permutex2var_pd(v, index, first);
}

// Four lanes of a, then four of b.
[[gnu::always_inline]] inline __m512d halves(__m256d a, __m256d b) {
  return _mm512_insertf64x4(_mm512_castpd256_pd512(a), b, 1);
}

[[gnu::always_inline]] inline __m512d halves(double a, double b) {
  return _mm512_mask_broadcastsd_pd(_mm512_set1_pd(a), 0xF0, _mm_set_sd(b));
}

// The value, kept opaque so that its lanes stay in one register.
[[gnu::always_inline]] inline __m512d opaque(__m512d v) {
  asm("" : "+v"(v));
  return v;
}

struct CPair {
  __m512d s, mix, aA, aR, w, c0, c1, c2, c3, minRate, norm;
  CAlphaEnvLanes* src[2];

  void load(CAlphaEnvLanes* a, CAlphaEnvLanes* b) {
    s = halves(_mm256_load_pd(a->s), _mm256_load_pd(b->s));
    mix = halves(_mm256_load_pd(a->mix), _mm256_load_pd(b->mix));
    aA = opaque(halves(_mm256_load_pd(a->attackCoeff), _mm256_load_pd(b->attackCoeff)));
    aR = opaque(halves(_mm256_load_pd(a->releaseCoeff), _mm256_load_pd(b->releaseCoeff)));
    w = opaque(halves(_mm256_load_pd(a->weight), _mm256_load_pd(b->weight)));
    c0 = opaque(halves(a->c0, b->c0));
    c1 = opaque(halves(a->c1, b->c1));
    c2 = opaque(halves(a->c2, b->c2));
    c3 = opaque(halves(a->c3, b->c3));
    minRate = opaque(halves(a->minRate, b->minRate));
    norm = opaque(halves(a->norm, b->norm));
    src[0] = a;
    src[1] = b;
  }
  // The second half's follower is stored unless it repeats the first.
  void store(double prevA, double prevB) const {
    _mm256_store_pd(src[0]->s, _mm512_castpd512_pd256(s));
    _mm256_store_pd(src[0]->mix, _mm512_castpd512_pd256(mix));
    src[0]->prev = prevA;
    if (src[1] == src[0]) return;
    _mm256_store_pd(src[1]->s, _mm512_extractf64x4_pd(s, 1));
    _mm256_store_pd(src[1]->mix, _mm512_extractf64x4_pd(mix, 1));
    src[1]->prev = prevB;
  }
};

// One pass of two followers: the stage step s + max(r, min-rate) (u - s) a in every lane, with
// r = c + c' num / den of the lane's direction, then the mix; the outputs (lanes 3 and 7 of the
// mix times the norm) go to *ya and *yb.
template <bool Inverse>
[[gnu::always_inline]] inline void pass(CPair& k, double xa, double xb, double* ya, double* yb,
                                        double& prevA, double& prevB) {
  const __m512d floor = _mm512_set1_pd(kFloor);
  const __m512d u = shiftIn(halves(xa, xb), k.s);
  const __m512d s = k.s;
  __mmask8 attack;
  __m512d num, den;
  if (Inverse) {
    // Attack while the signal does not rise: c0 + c1 u / (s + floor); else c2 + c3 s / u.
    attack = _mm512_cmp_pd_mask(u, s, _CMP_NGT_UQ);
    num = _mm512_mask_blend_pd(attack, s, u);
    den = _mm512_mask_blend_pd(attack, u, _mm512_add_pd(s, floor));
  } else {
    // Attack while the signal rises or holds: c0 + c1 s / (u + floor); else c2 + c3 u / s.
    attack = _mm512_cmp_pd_mask(u, s, _CMP_GE_OQ);
    num = _mm512_mask_blend_pd(attack, u, s);
    den = _mm512_mask_blend_pd(attack, s, _mm512_add_pd(u, floor));
  }
  const __m512d c = _mm512_mask_blend_pd(attack, k.c2, k.c0);
  const __m512d cq = _mm512_mask_blend_pd(attack, k.c3, k.c1);
  const __m512d a = _mm512_mask_blend_pd(attack, k.aR, k.aA);
  const __m512d r = _mm512_add_pd(c, _mm512_div_pd(_mm512_mul_pd(cq, num), den));
  // max(r, min-rate) as the scalar step has it: min-rate where r < min-rate, else r.
  const __m512d rate = _mm512_max_pd(k.minRate, r);
  __m512d v = _mm512_add_pd(s, _mm512_mul_pd(_mm512_mul_pd(rate, _mm512_sub_pd(u, s)), a));
  const __mmask8 tiny = _mm512_cmp_pd_mask(
      _mm512_andnot_pd(_mm512_set1_pd(-0.0), v), _mm512_set1_pd(kFlush), _CMP_LT_OQ);
  if (tiny) [[unlikely]]
    v = _mm512_maskz_mov_pd(__mmask8(~tiny), v);
  k.s = v;
  // -0 + w1 s1 is w1 s1 for every value, zeros of both signs included.
  k.mix = _mm512_add_pd(shiftIn(_mm512_set1_pd(-0.0), k.mix), _mm512_mul_pd(k.w, v));
  const __m512d y = _mm512_mul_pd(k.mix, k.norm);
  const __m128d lowTop = _mm512_extractf64x2_pd(y, 1);
  const __m128d highTop = _mm512_extractf64x2_pd(y, 3);
  *ya = prevA = _mm_cvtsd_f64(_mm_unpackhi_pd(lowTop, lowTop));
  *yb = prevB = _mm_cvtsd_f64(_mm_unpackhi_pd(highTop, highTop));
}

// V vectors of two followers each (the last follower repeated where n is odd), interleaved.
template <int V, bool Inverse>
void run(CAlphaEnvLanes* const* f, const double* const* in, double* const* out, const int* lag,
         int n, int from, int to) {
  CPair k[V];
  const double* x[2 * V];
  double* y[2 * V];
  double prev[2 * V];
  // A repeated follower writes its outputs a second time here, once per pass.
  double spare = 0.0;
#pragma GCC unroll 4
  for (int j = 0; j < 2 * V; ++j) {
    const int i = j < n ? j : n - 1;
    x[j] = in[i] + (from - lag[i]);
    y[j] = j < n ? out[i] + (from - lag[i] - 3) : &spare;
    prev[j] = f[i]->prev;
  }
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) k[v].load(f[2 * v], f[2 * v + 1 < n ? 2 * v + 1 : n - 1]);
  const bool odd = n < 2 * V;
  for (int i = 0; i < to - from; ++i)
#pragma GCC unroll 4
    for (int v = 0; v < V; ++v)
      pass<Inverse>(k[v], x[2 * v][i], x[2 * v + 1][i], &y[2 * v][i],
                    (odd && v == V - 1) ? &spare : &y[2 * v + 1][i], prev[2 * v],
                    prev[2 * v + 1]);
#pragma GCC unroll 4
  for (int v = 0; v < V; ++v) k[v].store(prev[2 * v], prev[2 * v + 1]);
}

template <bool Inverse>
void runOf(CAlphaEnvLanes* const* f, const double* const* in, double* const* out,
           const int* lag, int n, int from, int to) {
  switch ((n + 1) / 2) {
    case 1:
      return run<1, Inverse>(f, in, out, lag, n, from, to);
    case 2:
      return run<2, Inverse>(f, in, out, lag, n, from, to);
    case 3:
      return run<3, Inverse>(f, in, out, lag, n, from, to);
    default:
      return run<4, Inverse>(f, in, out, lag, n, from, to);
  }
}

}  // namespace

void alphaEnvSkewedWide512(CAlphaEnvLanes* const* f, const double* const* in,
                           double* const* out, const int* lag, int n, bool inverse, int from,
                           int to) {
  if (inverse)
    runOf<true>(f, in, out, lag, n, from, to);
  else
    runOf<false>(f, in, out, lag, n, from, to);
}

}  // namespace zun
