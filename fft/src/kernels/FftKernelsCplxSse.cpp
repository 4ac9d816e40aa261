// The fixed-size complex kernels of 1 to 32 points of the 128-bit variants: one body,
// compiled for each variant's instruction set. Variant 0 copies the scale factor into
// both lanes with an SSE2 unpack instead of the SSE3 duplicating move, so it runs on
// processors without SSE3 and gives the same bits as variant 1.

#define ZUN_KNS v0
#define ZUN_KTARGET
#define ZUN_KDUP(v) _mm_unpacklo_pd((v), (v))
#include "kernels/FftKernelsCplxSseBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET
#undef ZUN_KDUP

#define ZUN_KNS v1
#define ZUN_KTARGET __attribute__((target("sse3")))
#define ZUN_KDUP(v) _mm_movedup_pd(v)
#include "kernels/FftKernelsCplxSseBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET
#undef ZUN_KDUP

#define ZUN_KNS v2
#define ZUN_KTARGET __attribute__((target("ssse3")))
#define ZUN_KDUP(v) _mm_movedup_pd(v)
#include "kernels/FftKernelsCplxSseBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET
#undef ZUN_KDUP

#define ZUN_KNS v3
#define ZUN_KTARGET __attribute__((target("ssse3")))
#define ZUN_KDUP(v) _mm_movedup_pd(v)
#include "kernels/FftKernelsCplxSseBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET
#undef ZUN_KDUP
