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
    for (int set = 0; set < 2; ++set) {
      const uint32_t n = set ? countB : countA;
      const double* taps = set ? tapsB : tapsA;
      const double* p = n ? (set ? xB : xA) + o : nullptr;  // xB may be null without taps B
      for (uint32_t j = 0; j < n; ++j, --p) {
        const __m256d t = _mm256_broadcast_sd(taps + j);
        a0 = _mm256_add_pd(a0, _mm256_mul_pd(t, _mm256_loadu_pd(p)));
        a1 = _mm256_add_pd(a1, _mm256_mul_pd(t, _mm256_loadu_pd(p + 4)));
        a2 = _mm256_add_pd(a2, _mm256_mul_pd(t, _mm256_loadu_pd(p + 8)));
        a3 = _mm256_add_pd(a3, _mm256_mul_pd(t, _mm256_loadu_pd(p + 12)));
      }
    }
    const __m256d a[4] = {a0, a1, a2, a3};
    if (stride == 1) {
      for (int k = 0; k < 4; ++k) _mm256_storeu_pd(out + o + 4 * k, a[k]);
    } else {
      alignas(32) double lanes[16];
      for (int k = 0; k < 4; ++k) _mm256_store_pd(lanes + 4 * k, a[k]);
      double* d = out + int64_t(o) * stride;
      for (int k = 0; k < 16; ++k) d[int64_t(k) * stride] = lanes[k];
    }
  }
  if (o < count)
    directFirRunsTwoSets(tapsA, countA, xA + o, tapsB, countB, xB ? xB + o : nullptr,
                         out + int64_t(o) * stride, count - o, stride);
}

}  // namespace zun
