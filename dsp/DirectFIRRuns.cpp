#include "DirectFIRRuns.h"

#include <emmintrin.h>

#include "DirectFIRPasses.h"

namespace zun {

namespace {

struct CLanes2 {
  using V = __m128d;
  static constexpr int kLanes = 2;
  [[gnu::always_inline]] static V zero() { return _mm_setzero_pd(); }
  [[gnu::always_inline]] static V broadcast(const double* p) { return _mm_set1_pd(*p); }
  [[gnu::always_inline]] static V load(const double* p) { return _mm_loadu_pd(p); }
  [[gnu::always_inline]] static V add(V a, V b) { return _mm_add_pd(a, b); }
  [[gnu::always_inline]] static V mul(V a, V b) { return _mm_mul_pd(a, b); }
  [[gnu::always_inline]] static void store(double* d, V v, int32_t stride) {
    _mm_storel_pd(d, v);
    _mm_storeh_pd(d + stride, v);
  }
};

}  // namespace

void directFirRunsTwoSets(const double* tapsA, uint32_t countA, const double* xA,
                          const double* tapsB, uint32_t countB, const double* xB, double* out,
                          int32_t count, int32_t stride) {
  // Eight outputs a pass in four accumulators of two lanes, then one at a time.
  int32_t o =
      directFirPasses<CLanes2, 4>(tapsA, countA, xA, tapsB, countB, xB, out, count, stride);
  for (; o < count; ++o) {
    double sum = 0.0;
    for (uint32_t j = 0; j < countA; ++j) sum += tapsA[j] * xA[o - int32_t(j)];
    for (uint32_t j = 0; j < countB; ++j) sum += tapsB[j] * xB[o - int32_t(j)];
    out[int64_t(o) * stride] = sum;
  }
}

}  // namespace zun
