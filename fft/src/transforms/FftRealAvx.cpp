// The real transforms of variant 4: the same code as the other variants, compiled for
// AVX (never fused multiply-add), with a four-lane recombination.

#include "dispatch/FftSimd.h"

ZUN_FFT_TARGET_BEGIN("avx")

#include "transforms/FftRealBody.h"

#include <immintrin.h>

namespace zun {
namespace {

// Four lanes: bins k .. k+3 and m .. m-3, read as 16-byte halves and written as whole
// vectors; two table groups give x(k .. k+3) and y(k .. k+3).
struct CRecombAvx : CLaneOf<4> {
  static ZUN_FFT_INLINE V halves(const double* lo, const double* hi) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1);
  }
  static ZUN_FFT_INLINE CBinGroup<W> loadBins(const double* front, const double* back) {
    const __m256d a0 = halves(front, front + 4);      // k, k+2
    const __m256d a1 = halves(front + 2, front + 6);  // k+1, k+3
    const __m256d b0 = halves(back, back - 4);        // m, m-2
    const __m256d b1 = halves(back - 2, back - 6);    // m-1, m-3
    return {_mm256_unpacklo_pd(a0, a1), _mm256_unpackhi_pd(a0, a1), _mm256_unpacklo_pd(b0, b1),
            _mm256_unpackhi_pd(b0, b1)};
  }
  static ZUN_FFT_INLINE void storeBins(double* front, double* back, V kr, V ki, V mr, V mi) {
    const __m256d k0 = _mm256_unpacklo_pd(kr, ki),
                  k1 = _mm256_unpackhi_pd(kr, ki);  // k, k+2 | k+1, k+3
    const __m256d m0 = _mm256_unpacklo_pd(mr, mi),
                  m1 = _mm256_unpackhi_pd(mr, mi);  // m, m-2 | m-1, m-3
    _mm256_storeu_pd(front, _mm256_permute2f128_pd(k0, k1, 0x20));
    _mm256_storeu_pd(front + 4, _mm256_permute2f128_pd(k0, k1, 0x31));
    _mm256_storeu_pd(back - 2, _mm256_permute2f128_pd(m1, m0, 0x20));
    _mm256_storeu_pd(back - 6, _mm256_permute2f128_pd(m1, m0, 0x31));
  }
  static ZUN_FFT_INLINE void loadTable(const double* t, V& x, V& y) {
    x = halves(t, t + 4);
    y = halves(t + 2, t + 6);
  }
};

ZUN_FFT_VARIANT_MEMBERS(v4, 4, CRecombAvx)

}  // namespace
}  // namespace zun

ZUN_FFT_REAL_VARIANT(v4, 4, )

#undef ZUN_FFT_REAL_VARIANT

ZUN_FFT_TARGET_END
