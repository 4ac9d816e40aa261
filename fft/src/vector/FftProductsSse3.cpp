// Spectrum products of variants 1 to 3 (SSE3: one add-subtract step per product).
// Variants 2 and 3 run the same code as variant 1.

#include "dispatch/FftSimd.h"
#include "vector/FftVector.h"

#include <immintrin.h>

ZUN_FFT_TARGET_BEGIN("sse3")

#include "vector/FftProductsAddSubSse3.h"

#include "vector/FftProductsBody.h"

namespace zun {

namespace v1 {
ZUN_FFT_PRODUCTS_SSE_MEMBERS
}
namespace v2 {
ZUN_FFT_PRODUCTS_SSE_MEMBERS
}
namespace v3 {
ZUN_FFT_PRODUCTS_SSE_MEMBERS
}

}  // namespace zun

ZUN_FFT_TARGET_END
