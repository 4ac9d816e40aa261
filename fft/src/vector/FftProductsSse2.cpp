// Spectrum products of variant 0: the processors without SSE3. The add-subtract step
// is a sign flip and an addition, which gives the same bits as the SSE3 instruction.

#include "vector/FftVector.h"

#include <immintrin.h>

namespace zun {
namespace {
struct Combine {
  static inline __m128d addSub(__m128d x, __m128d y) {
    return _mm_add_pd(x, _mm_xor_pd(y, _mm_set_pd(0.0, -0.0)));
  }
};
}  // namespace
}  // namespace zun

#include "vector/FftProductsBody.h"

namespace zun::v0 {

ZUN_FFT_PRODUCTS_SSE_MEMBERS

}  // namespace zun::v0
