// Spectrum products of variants 1 to 3 (SSE3: one add-subtract step per product).
// Variants 2 and 3 run the same code as variant 1.

#include "FftSimd.h"
#include "FftVector.h"

#include <immintrin.h>

ZUN_FFT_TARGET_BEGIN("sse3")

namespace zun {
namespace {
struct Combine {
    static inline __m128d addSub(__m128d x, __m128d y) { return _mm_addsub_pd(x, y); }
};
} // namespace
} // namespace zun

#include "FftProductsKernels.h"

namespace zun {

namespace v1 { ZUN_FFT_PRODUCTS_SSE_MEMBERS }
namespace v2 { ZUN_FFT_PRODUCTS_SSE_MEMBERS }
namespace v3 { ZUN_FFT_PRODUCTS_SSE_MEMBERS }

} // namespace zun

ZUN_FFT_TARGET_END
