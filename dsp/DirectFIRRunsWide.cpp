// Built with AVX (and nothing beyond it: no fused multiply-add). Thirty-two outputs a pass in
// eight accumulators of four lanes (eight chains keep both adders busy), then sixteen in four;
// each lane adds its products in the order of the scalar loop. The outputs left over go to the
// two-lane form. Nothing here calls an inline function of a shared header with external
// linkage: a copy built with AVX could be picked for code that runs without.

#include <immintrin.h>

#include "DirectFIRPasses.h"

namespace zun {

namespace {

struct CLanes4 {
  using V = __m256d;
  static constexpr int kLanes = 4;
  [[gnu::always_inline]] static V zero() { return _mm256_setzero_pd(); }
  [[gnu::always_inline]] static V broadcast(const double* p) { return _mm256_broadcast_sd(p); }
  [[gnu::always_inline]] static V load(const double* p) { return _mm256_loadu_pd(p); }
  [[gnu::always_inline]] static V add(V a, V b) { return _mm256_add_pd(a, b); }
  [[gnu::always_inline]] static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
  [[gnu::always_inline]] static void store(double* d, V v, int32_t stride) {
    if (stride == 1) {
      _mm256_storeu_pd(d, v);
      return;
    }
    alignas(32) double lanes[4];
    _mm256_store_pd(lanes, v);
    storeLanesApart(d, lanes, stride);
  }
};

}  // namespace

void directFirRunsTwoSetsWide(const double* tapsA, uint32_t countA, const double* xA,
                              const double* tapsB, uint32_t countB, const double* xB,
                              double* out, int32_t count, int32_t stride) {
  directFirRunsWith<CLanes4, 8, 4>(tapsA, countA, xA, tapsB, countB, xB, out, count, stride);
}

}  // namespace zun
