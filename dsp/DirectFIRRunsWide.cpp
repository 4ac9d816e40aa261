// Built with AVX (and nothing beyond it: no fused multiply-add). Thirty-two outputs a pass in
// eight accumulators of four lanes (eight chains keep both adders busy), then sixteen in four;
// each lane adds its products in the order of the scalar loop. The outputs left over go to the
// two-lane form. Nothing here calls an inline function of a shared
// header with external linkage: a copy built with AVX could be picked for code that runs
// without.

#include <immintrin.h>

#include "DirectFIRRuns.h"

namespace zun {

namespace {

// One pass of 4 K outputs from o: K accumulators of four lanes, each lane adding its products
// in the scalar loop's order.
template <int K>
[[gnu::always_inline]] inline void widePass(const double* tapsA, uint32_t countA,
                                            const double* xA, const double* tapsB,
                                            uint32_t countB, const double* xB, double* out,
                                            int32_t o, int32_t stride) {
  __m256d a[K];
#pragma GCC unroll 8
  for (int k = 0; k < K; ++k) a[k] = _mm256_setzero_pd();
  for (int set = 0; set < 2; ++set) {
    const uint32_t n = set ? countB : countA;
    const double* taps = set ? tapsB : tapsA;
    const double* p = n ? (set ? xB : xA) + o : nullptr;  // xB may be null without taps B
    for (uint32_t j = 0; j < n; ++j, --p) {
      const __m256d t = _mm256_broadcast_sd(taps + j);
#pragma GCC unroll 8
      for (int k = 0; k < K; ++k)
        a[k] = _mm256_add_pd(a[k], _mm256_mul_pd(t, _mm256_loadu_pd(p + 4 * k)));
    }
  }
  if (stride == 1) {
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) _mm256_storeu_pd(out + o + 4 * k, a[k]);
  } else {
    alignas(32) double lanes[4 * K];
#pragma GCC unroll 8
    for (int k = 0; k < K; ++k) _mm256_store_pd(lanes + 4 * k, a[k]);
    double* d = out + int64_t(o) * stride;
    for (int k = 0; k < 4 * K; ++k) d[int64_t(k) * stride] = lanes[k];
  }
}

}  // namespace

void directFirRunsTwoSetsWide(const double* tapsA, uint32_t countA, const double* xA,
                              const double* tapsB, uint32_t countB, const double* xB,
                              double* out, int32_t count, int32_t stride) {
  int32_t o = 0;
  for (; o + 32 <= count; o += 32)
    widePass<8>(tapsA, countA, xA, tapsB, countB, xB, out, o, stride);
  for (; o + 16 <= count; o += 16)
    widePass<4>(tapsA, countA, xA, tapsB, countB, xB, out, o, stride);
  if (o < count)
    directFirRunsTwoSets(tapsA, countA, xA + o, tapsB, countB, xB ? xB + o : nullptr,
                         out + int64_t(o) * stride, count - o, stride);
}

}  // namespace zun
