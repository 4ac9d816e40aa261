// Built with AVX-512F and -ffp-contract=off (AVX-512F has fused multiply-add, which the
// compiler would otherwise form). Sixty-four outputs a pass in eight accumulators of eight
// lanes, then thirty-two in four, then sixteen in two; each lane adds its products in the
// order of the scalar loop. Outputs at every other sample (the phases of the oversampling
// filters) are stored under a mask rather than one by one. The outputs left over go to the
// four-lane form. Nothing here calls an inline function of a shared header with external
// linkage: a copy built with AVX-512 could be picked for code that runs without.

#include <immintrin.h>

#include "DirectFIRRuns.h"

namespace zun {

namespace {

// One pass of 8 K outputs from o: K accumulators of eight lanes.
template <int K>
[[gnu::always_inline]] inline void widePass512(const double* tapsA, uint32_t countA,
                                               const double* xA, const double* tapsB,
                                               uint32_t countB, const double* xB, double* out,
                                               int32_t o, int32_t stride) {
  __m512d a[K];
#pragma GCC unroll 8
  for (int k = 0; k < K; ++k) a[k] = _mm512_setzero_pd();
  for (int set = 0; set < 2; ++set) {
    const uint32_t n = set ? countB : countA;
    const double* taps = set ? tapsB : tapsA;
    const double* p = n ? (set ? xB : xA) + o : nullptr;  // xB may be null without taps B
    for (uint32_t j = 0; j < n; ++j, --p) {
      const __m512d t = _mm512_set1_pd(taps[j]);
#pragma GCC unroll 8
      for (int k = 0; k < K; ++k)
        a[k] = _mm512_add_pd(a[k], _mm512_mul_pd(t, _mm512_loadu_pd(p + 8 * k)));
    }
  }
  if (stride == 1) {
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) _mm512_storeu_pd(out + o + 8 * k, a[k]);
  } else if (stride == 2) {
    // Each half of an accumulator spread to every other lane and stored under a mask, so
    // the samples between the outputs are neither read nor written.
    const __m512i low = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);
    const __m512i high = _mm512_set_epi64(7, 7, 6, 6, 5, 5, 4, 4);
    double* d = out + int64_t(o) * 2;
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) {
      _mm512_mask_storeu_pd(d + 16 * k, 0x55, _mm512_maskz_permutexvar_pd(0x55, low, a[k]));
      _mm512_mask_storeu_pd(d + 16 * k + 8, 0x55,
                            _mm512_maskz_permutexvar_pd(0x55, high, a[k]));
    }
  } else {
    alignas(64) double lanes[8 * K];
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) _mm512_store_pd(lanes + 8 * k, a[k]);
    double* d = out + int64_t(o) * stride;
    for (int k = 0; k < 8 * K; ++k) d[int64_t(k) * stride] = lanes[k];
  }
}

}  // namespace

void directFirRunsTwoSetsWide512(const double* tapsA, uint32_t countA, const double* xA,
                                 const double* tapsB, uint32_t countB, const double* xB,
                                 double* out, int32_t count, int32_t stride) {
  int32_t o = 0;
  for (; o + 64 <= count; o += 64)
    widePass512<8>(tapsA, countA, xA, tapsB, countB, xB, out, o, stride);
  for (; o + 32 <= count; o += 32)
    widePass512<4>(tapsA, countA, xA, tapsB, countB, xB, out, o, stride);
  for (; o + 16 <= count; o += 16)
    widePass512<2>(tapsA, countA, xA, tapsB, countB, xB, out, o, stride);
  if (o < count)
    directFirRunsTwoSetsWide(tapsA, countA, xA + o, tapsB, countB, xB ? xB + o : nullptr,
                             out + int64_t(o) * stride, count - o, stride);
}

}  // namespace zun
