// Compiles the body named by ZUN_FFT_BODY (a quoted header path) once per code variant:
// each copy inside its variant's instruction-set region, so every function of the copy,
// helpers included, is built for that variant. This is the library's only way of
// building code for an instruction set; a unit is the two lines
//   #define ZUN_FFT_BODY "layer/SomethingBody.h"
//   #include "dispatch/FftForEachVariant.h"
// For each copy the body sees:
//   ZUN_FFT_NS     the variant's namespace (its members go to zun::ZUN_FFT_NS)
//   ZUN_FFT_INDEX  the variant's index
//   ZUN_FFT_SSE3   1 when the variant's code may use SSE3 instructions
//   ZUN_FFT_SSSE3  1 when it may use SSSE3 instructions
//   ZUN_FFT_AVX    1 in the 256-bit register family, 0 in the 128-bit one
// A body meant for one family only wraps itself in #if ZUN_FFT_AVX (or its negation).
// The sections follow the rows of ZUN_FFT_VARIANT_LIST (FftVariants.h); a new variant
// adds its section here. No include guard on purpose.

#ifndef ZUN_FFT_BODY
#error "define ZUN_FFT_BODY before including FftForEachVariant.h"
#endif

#include "dispatch/FftSimd.h"
#include "dispatch/FftVariants.h"

#include <immintrin.h>

#define ZUN_FFT_NS v0
#define ZUN_FFT_SSSE3 0
#define ZUN_FFT_INDEX 0
#define ZUN_FFT_SSE3 0
#define ZUN_FFT_AVX 0
ZUN_FFT_TARGET_BEGIN("sse2")
#include ZUN_FFT_BODY
ZUN_FFT_TARGET_END
#undef ZUN_FFT_NS
#undef ZUN_FFT_INDEX
#undef ZUN_FFT_SSE3
#undef ZUN_FFT_SSSE3
#undef ZUN_FFT_AVX

#define ZUN_FFT_NS v1
#define ZUN_FFT_SSSE3 0
#define ZUN_FFT_INDEX 1
#define ZUN_FFT_SSE3 1
#define ZUN_FFT_AVX 0
ZUN_FFT_TARGET_BEGIN("sse3")
#include ZUN_FFT_BODY
ZUN_FFT_TARGET_END
#undef ZUN_FFT_NS
#undef ZUN_FFT_INDEX
#undef ZUN_FFT_SSE3
#undef ZUN_FFT_SSSE3
#undef ZUN_FFT_AVX

#define ZUN_FFT_NS v2
#define ZUN_FFT_SSSE3 1
#define ZUN_FFT_INDEX 2
#define ZUN_FFT_SSE3 1
#define ZUN_FFT_AVX 0
ZUN_FFT_TARGET_BEGIN("ssse3")
#include ZUN_FFT_BODY
ZUN_FFT_TARGET_END
#undef ZUN_FFT_NS
#undef ZUN_FFT_INDEX
#undef ZUN_FFT_SSE3
#undef ZUN_FFT_SSSE3
#undef ZUN_FFT_AVX

#define ZUN_FFT_NS v3
#define ZUN_FFT_SSSE3 1
#define ZUN_FFT_INDEX 3
#define ZUN_FFT_SSE3 1
#define ZUN_FFT_AVX 0
ZUN_FFT_TARGET_BEGIN("ssse3")
#include ZUN_FFT_BODY
ZUN_FFT_TARGET_END
#undef ZUN_FFT_NS
#undef ZUN_FFT_INDEX
#undef ZUN_FFT_SSE3
#undef ZUN_FFT_SSSE3
#undef ZUN_FFT_AVX

#define ZUN_FFT_NS v4
#define ZUN_FFT_SSSE3 1
#define ZUN_FFT_INDEX 4
#define ZUN_FFT_SSE3 1
#define ZUN_FFT_AVX 1
ZUN_FFT_TARGET_BEGIN("avx")
#include ZUN_FFT_BODY
ZUN_FFT_TARGET_END
#undef ZUN_FFT_NS
#undef ZUN_FFT_INDEX
#undef ZUN_FFT_SSE3
#undef ZUN_FFT_SSSE3
#undef ZUN_FFT_AVX

#undef ZUN_FFT_BODY
