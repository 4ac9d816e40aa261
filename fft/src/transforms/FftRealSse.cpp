// The real transforms of variants 0 to 3: their recombination runs on two-lane SSE2
// vectors, which every x86-64 processor has, so variant 0 can share it.

#include "transforms/FftRealBody.h"

#include <immintrin.h>

namespace zun {
namespace {

// Two lanes: bins k, k+1 and m, m-1; a table group [x(k), x(k+1), y(k), y(k+1)].
struct CRecombSse : CLaneOf<2> {
  static ZUN_FFT_INLINE CBinGroup<W> loadBins(const double* front, const double* back) {
    const __m128d a0 = _mm_loadu_pd(front);
    const __m128d a1 = _mm_loadu_pd(front + 2);
    const __m128d b0 = _mm_loadu_pd(back);
    const __m128d b1 = _mm_loadu_pd(back - 2);
    return {_mm_unpacklo_pd(a0, a1), _mm_unpackhi_pd(a0, a1), _mm_unpacklo_pd(b0, b1),
            _mm_unpackhi_pd(b0, b1)};
  }
  static ZUN_FFT_INLINE void storeBins(double* front, double* back, V kr, V ki, V mr, V mi) {
    _mm_storeu_pd(front, _mm_unpacklo_pd(kr, ki));
    _mm_storeu_pd(front + 2, _mm_unpackhi_pd(kr, ki));
    _mm_storeu_pd(back, _mm_unpacklo_pd(mr, mi));
    _mm_storeu_pd(back - 2, _mm_unpackhi_pd(mr, mi));
  }
  static ZUN_FFT_INLINE void loadTable(const double* t, V& x, V& y) {
    x = _mm_loadu_pd(t);
    y = _mm_loadu_pd(t + 2);
  }
};

ZUN_FFT_VARIANT_MEMBERS(v0, 0, CRecombSse)
ZUN_FFT_VARIANT_MEMBERS(v1, 1, CRecombSse)
ZUN_FFT_VARIANT_MEMBERS(v2, 2, CRecombSse)
ZUN_FFT_VARIANT_MEMBERS(v3, 3, CRecombSse)

}  // namespace
}  // namespace zun

ZUN_FFT_REAL_VARIANT(v0, 0, )
ZUN_FFT_REAL_VARIANT(v1, 1, __attribute__((target("sse3"))))
ZUN_FFT_REAL_VARIANT(v2, 2, __attribute__((target("ssse3"))))
ZUN_FFT_REAL_VARIANT(v3, 3, __attribute__((target("ssse3"))))

#undef ZUN_FFT_REAL_VARIANT
