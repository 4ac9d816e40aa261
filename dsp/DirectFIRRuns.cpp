#include "DirectFIRRuns.h"

#include <emmintrin.h>

namespace zun {

void directFirRunsTwoSets(const double* tapsA, uint32_t countA, const double* xA,
                          const double* tapsB, uint32_t countB, const double* xB, double* out,
                          int32_t count, int32_t stride) {
  int32_t o = 0;
  // Eight outputs a pass in four accumulators of two lanes.
  for (; o + 8 <= count; o += 8) {
    __m128d a0 = _mm_setzero_pd(), a1 = a0, a2 = a0, a3 = a0;
    for (int set = 0; set < 2; ++set) {
      const uint32_t n = set ? countB : countA;
      const double* taps = set ? tapsB : tapsA;
      const double* p = n ? (set ? xB : xA) + o : nullptr;  // xB may be null without taps B
      for (uint32_t j = 0; j < n; ++j, --p) {
        const __m128d t = _mm_set1_pd(taps[j]);
        a0 = _mm_add_pd(a0, _mm_mul_pd(t, _mm_loadu_pd(p)));
        a1 = _mm_add_pd(a1, _mm_mul_pd(t, _mm_loadu_pd(p + 2)));
        a2 = _mm_add_pd(a2, _mm_mul_pd(t, _mm_loadu_pd(p + 4)));
        a3 = _mm_add_pd(a3, _mm_mul_pd(t, _mm_loadu_pd(p + 6)));
      }
    }
    double* d = out + int64_t(o) * stride;
    const __m128d a[4] = {a0, a1, a2, a3};
    for (int k = 0; k < 4; ++k) {
      _mm_storel_pd(d + int64_t(2 * k) * stride, a[k]);
      _mm_storeh_pd(d + int64_t(2 * k + 1) * stride, a[k]);
    }
  }
  for (; o < count; ++o) {
    double sum = 0.0;
    for (uint32_t j = 0; j < countA; ++j) sum += tapsA[j] * xA[o - int32_t(j)];
    for (uint32_t j = 0; j < countB; ++j) sum += tapsB[j] * xB[o - int32_t(j)];
    out[int64_t(o) * stride] = sum;
  }
}

}  // namespace zun
