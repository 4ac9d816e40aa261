// Built with AVX-512F and -ffp-contract=off (AVX-512F has fused multiply-add, which the
// compiler would otherwise form). Sixty-four outputs a pass in eight accumulators of eight
// lanes, then thirty-two in four, then sixteen in two; each lane adds its products in the
// order of the scalar loop. Outputs at every other sample (the phases of the oversampling
// filters) are stored under a mask rather than one by one. The outputs left over go to the
// two-lane form. Nothing here calls an inline function of a shared header with external
// linkage: a copy built with AVX-512 could be picked for code that runs without.

#include <immintrin.h>

#include "DirectFIRPasses.h"

namespace zun {

namespace {

struct CLanes8 {
  using V = __m512d;
  static constexpr int kLanes = 8;
  [[gnu::always_inline]] static V zero() { return _mm512_setzero_pd(); }
  [[gnu::always_inline]] static V broadcast(const double* p) { return _mm512_set1_pd(*p); }
  [[gnu::always_inline]] static V load(const double* p) { return _mm512_loadu_pd(p); }
  [[gnu::always_inline]] static V add(V a, V b) { return _mm512_add_pd(a, b); }
  [[gnu::always_inline]] static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
  [[gnu::always_inline]] static void store(double* d, V v, int32_t stride) {
    if (stride == 1) {
      _mm512_storeu_pd(d, v);
    } else if (stride == 2) {
      // Each half spread to every other lane and stored under a mask, so the samples
      // between the outputs are neither read nor written.
      const __m512i low = _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0);
      const __m512i high = _mm512_set_epi64(7, 7, 6, 6, 5, 5, 4, 4);
      _mm512_mask_storeu_pd(d, 0x55, _mm512_maskz_permutexvar_pd(0x55, low, v));
      _mm512_mask_storeu_pd(d + 8, 0x55, _mm512_maskz_permutexvar_pd(0x55, high, v));
    } else {
      alignas(64) double lanes[8];
      _mm512_store_pd(lanes, v);
      storeLanesApart(d, lanes, stride);
    }
  }
};

}  // namespace

void directFirRunsTwoSetsWide512(const double* tapsA, uint32_t countA, const double* xA,
                                 const double* tapsB, uint32_t countB, const double* xB,
                                 double* out, int32_t count, int32_t stride) {
  directFirRunsWith<CLanes8, 8, 4, 2>(tapsA, countA, xA, tapsB, countB, xB, out, count,
                                      stride);
}

}  // namespace zun
