// Built with AVX-512F and -ffp-contract=off (no fused multiply-add): two channels of a half-band
// stage, two samples at a time. Called only where the processor has AVX-512F.

#include <immintrin.h>

#include "DivezStates.h"
#include "DivezWide.h"

namespace zun {
namespace {

// Lanes: channel A's undelayed chain at samples n and n + 1, its delayed chain at n and n + 1,
// then the same for channel B. A ring k holds u_k at the last four samples: u(t) in slot
// (p0 - t + 2) & 3, where p0 is the position at the call's start (t counted from there); the
// scalar kernel reads slot p, that is u(n - 2), at step n.
template <int N>
void halfBandPair512(int32_t count, double* outA, CHalfBandState<N>* sa, const double* inA,
                     double* outB, CHalfBandState<N>* sb, const double* inB) {
  const int32_t p0 = sa->position;
  const int32_t back2 = p0, back1 = (p0 + 3) & 3;  // slots of u(-2) and u(-1)
  CHalfBandState<N>* const st[2] = {sa, sb};
  // Lane j: channel j / 4, chain (j / 2) & 1, sample j & 1 of the pair.
  auto lanesOf = [&](auto value) {
    alignas(64) double t[8];
    for (int j = 0; j < 8; ++j) t[j] = value(*st[j >> 2], (j >> 1) & 1, j & 1);
    return _mm512_load_pd(t);
  };
  // Every loop over the sections is unrolled, so that no array of vectors needs memory.
  __m512d c[N], old[N + 1], older[N + 1] = {};
#pragma GCC unroll 8
  for (int k = 0; k < N; ++k)
    c[k] = lanesOf(
        [&](CHalfBandState<N>& s, int chain, int) { return s.coefficients[chain * N + k]; });
#pragma GCC unroll 9
  for (int k = 0; k <= N; ++k)
    old[k] = lanesOf([&](CHalfBandState<N>& s, int chain, int sample) {
      return s.rings[chain * (N + 1) + k][sample ? back1 : back2];
    });
  // The delayed chain's output before the pair, in lanes 3 and 7 (as the previous pair's).
  __m512d last = lanesOf([&](CHalfBandState<N>& s, int, int) { return s.z; });
  // y(n) = (undelayed(n) + delayed(n - 1)) / 2: lanes 0 and 4 take the delayed chain from the
  // previous pair (lanes 11 and 15 of the pair of operands), lanes 1 and 5 from this one.
  const __m512i shift = _mm512_setr_epi64(11, 2, 2, 2, 15, 6, 6, 6);
  const __m512d half = _mm512_set1_pd(0.5);
  // One pair of samples; through memory, each section's recursion would wait on a store and a
  // load.
  auto pair = [&](int32_t n) __attribute__((always_inline)) {
    const __m256d a = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(inA + n));
    const __m256d b = _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(inB + n));
    __m512d u = _mm512_maskz_insertf64x4(0xff, _mm512_castpd256_pd512(a), b, 1);
#pragma GCC unroll 8
    for (int k = 1; k <= N; ++k) {
      const __m512d next =
          _mm512_add_pd(_mm512_mul_pd(c[k - 1], _mm512_sub_pd(u, old[k])), old[k - 1]);
      old[k - 1] = u;
      u = next;
    }
    old[N] = u;
    const __m512d y = _mm512_mul_pd(_mm512_add_pd(u, _mm512_permutex2var_pd(u, shift, last)), half);
    last = u;
    // Lanes 0 1 and 4 5 (the undelayed chains' samples) to the two outputs (masked
    // extracts: GCC 12 warns of the undefined vector the unmasked ones start from).
    _mm_storeu_pd(outA + n, _mm256_castpd256_pd128(_mm512_maskz_extractf64x4_pd(0xff, y, 0)));
    _mm_storeu_pd(outB + n, _mm256_castpd256_pd128(_mm512_maskz_extractf64x4_pd(0xff, y, 1)));
  };
  int32_t n = 0;
  for (; n + 2 < count; n += 2) pair(n);
  // The pair before the last one is kept for the rings.
#pragma GCC unroll 9
  for (int k = 0; k <= N; ++k) older[k] = old[k];
  pair(n);
  // Back to the rings: the last pair in the slots of u(count - 2) and u(count - 1), the one
  // before it (when there was one) in those of u(count - 4) and u(count - 3).
  alignas(64) double o[N + 1][8], q[N + 1][8], z[8];
#pragma GCC unroll 9
  for (int k = 0; k <= N; ++k) _mm512_store_pd(o[k], old[k]), _mm512_store_pd(q[k], older[k]);
  _mm512_store_pd(z, last);
  auto slot = [&](int32_t t) { return (p0 - t + 2) & 3; };
  for (int j = 0; j < 8; ++j) {
    CHalfBandState<N>& s = *st[j >> 2];
    const int chain = (j >> 1) & 1, sample = j & 1;
    for (int k = 0; k <= N; ++k) {
      s.rings[chain * (N + 1) + k][slot(count - 2 + sample)] = o[k][j];
      if (count >= 4) s.rings[chain * (N + 1) + k][slot(count - 4 + sample)] = q[k][j];
    }
  }
  sa->z = z[3];
  sb->z = z[7];
  sa->position = sb->position = (p0 - count) & 3;
}

template <int N>
void run(int32_t count, double* outA, void* stateA, const double* inA, double* outB, void* stateB,
         const double* inB) {
  halfBandPair512<N>(count, outA, static_cast<CHalfBandState<N>*>(stateA), inA, outB,
                     static_cast<CHalfBandState<N>*>(stateB), inB);
}

}  // namespace

void halfBandPairWide512(int order, int32_t count, double* outA, void* stateA, const double* inA,
                         double* outB, void* stateB, const double* inB) {
  using Run = void (*)(int32_t, double*, void*, const double*, double*, void*, const double*);
  static constexpr Run kRuns[8] = {run<1>, run<2>, run<3>, run<4>, run<5>, run<6>, run<7>, run<8>};
  if (order >= 1 && order <= 8 && count > 0)
    kRuns[order - 1](count, outA, stateA, inA, outB, stateB, inB);
}

}  // namespace zun
