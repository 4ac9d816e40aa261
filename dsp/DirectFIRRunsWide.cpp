// Built with AVX (and nothing beyond it: no fused multiply-add). Sixteen outputs a pass in four
// accumulators of four lanes; each lane adds its products in the order of the scalar loop. The
// outputs left over go to the two-lane form. Nothing here calls an inline function of a shared
// header with external linkage: a copy built with AVX could be picked for code that runs
// without.

#include <immintrin.h>

#include "DirectFIRRuns.h"

namespace zun {

void directFirRunsTwoSetsWide(const double* tapsA, uint32_t countA, const double* xA,
                              const double* tapsB, uint32_t countB, const double* xB,
                              double* out, int32_t count, int32_t stride) {
  int32_t o = 0;
  for (; o + 16 <= count; o += 16) {
    __m256d a0 = _mm256_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    const double* p = xA + o;
    for (uint32_t j = 0; j < countA; ++j, --p) {
      const __m256d t = _mm256_broadcast_sd(tapsA + j);
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(t, _mm256_loadu_pd(p)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(t, _mm256_loadu_pd(p + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(t, _mm256_loadu_pd(p + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(t, _mm256_loadu_pd(p + 12)));
    }
    p = countB ? xB + o : nullptr;  // xB may be null when there are no taps B
    for (uint32_t j = 0; j < countB; ++j, --p) {
      const __m256d t = _mm256_broadcast_sd(tapsB + j);
      a0 = _mm256_add_pd(a0, _mm256_mul_pd(t, _mm256_loadu_pd(p)));
      a1 = _mm256_add_pd(a1, _mm256_mul_pd(t, _mm256_loadu_pd(p + 4)));
      a2 = _mm256_add_pd(a2, _mm256_mul_pd(t, _mm256_loadu_pd(p + 8)));
      a3 = _mm256_add_pd(a3, _mm256_mul_pd(t, _mm256_loadu_pd(p + 12)));
    }
    if (stride == 1) {
      _mm256_storeu_pd(out + o, a0);
      _mm256_storeu_pd(out + o + 4, a1);
      _mm256_storeu_pd(out + o + 8, a2);
      _mm256_storeu_pd(out + o + 12, a3);
    } else {
      alignas(32) double lanes[16];
      _mm256_store_pd(lanes, a0);
      _mm256_store_pd(lanes + 4, a1);
      _mm256_store_pd(lanes + 8, a2);
      _mm256_store_pd(lanes + 12, a3);
      double* d = out + int64_t(o) * stride;
      for (int k = 0; k < 16; ++k) d[int64_t(k) * stride] = lanes[k];
    }
  }
  if (o < count)
    directFirRunsTwoSets(tapsA, countA, xA + o, tapsB, countB, xB ? xB + o : nullptr,
                         out + int64_t(o) * stride, count - o, stride);
}

}  // namespace zun
