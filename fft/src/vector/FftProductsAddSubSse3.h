#pragma once

// The products' add-subtract step with the SSE3 instruction, for the variants that may
// use it (1 to 4). Include only inside an SSE3 or AVX target region, before
// FftProductsKernels.h.

#include <immintrin.h>

namespace zun {
namespace {
struct Combine {
  static inline __m128d addSub(__m128d x, __m128d y) { return _mm_addsub_pd(x, y); }
};
}  // namespace
}  // namespace zun
