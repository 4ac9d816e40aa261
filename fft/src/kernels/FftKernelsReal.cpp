// The fixed-size real kernels of every code variant: one body, compiled for each
// variant's instruction set. The arithmetic is scalar, so all copies give the same bits;
// variant 4's copy gets the three-operand AVX encoding.

#define ZUN_KNS v0
#define ZUN_KTARGET
#include "kernels/FftKernelsRealBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET

#define ZUN_KNS v1
#define ZUN_KTARGET __attribute__((target("sse3")))
#include "kernels/FftKernelsRealBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET

#define ZUN_KNS v2
#define ZUN_KTARGET __attribute__((target("ssse3")))
#include "kernels/FftKernelsRealBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET

#define ZUN_KNS v3
#define ZUN_KTARGET __attribute__((target("ssse3")))
#include "kernels/FftKernelsRealBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET

#define ZUN_KNS v4
#define ZUN_KTARGET __attribute__((target("avx")))
#include "kernels/FftKernelsRealBody.h"
#undef ZUN_KNS
#undef ZUN_KTARGET
