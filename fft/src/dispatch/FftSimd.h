#pragma once

// Small helpers shared by the vector code of the FFT sources: the instruction-set region
// that FftForEachVariant.h opens around each variant's copy of a body, forced inlining,
// and reads and writes of caller data at any byte address.

#include <immintrin.h>

#define ZUN_FFT_PRAGMA(x) _Pragma(#x)

// Everything between BEGIN and END is compiled for the named instruction set (for
// example "avx"), whatever the unit's own flags are.
#if defined(__clang__)
// A variant's copy of a body may hold no function at all (a body of the other register
// family): such a region is expected, not a mistake.
#define ZUN_FFT_TARGET_BEGIN(isa)                                     \
  ZUN_FFT_PRAGMA(clang diagnostic push)                               \
  ZUN_FFT_PRAGMA(clang diagnostic ignored "-Wpragma-clang-attribute") \
  ZUN_FFT_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define ZUN_FFT_TARGET_END ZUN_FFT_PRAGMA(clang attribute pop) ZUN_FFT_PRAGMA(clang diagnostic pop)
#else
#define ZUN_FFT_TARGET_BEGIN(isa) ZUN_FFT_PRAGMA(GCC push_options) ZUN_FFT_PRAGMA(GCC target(isa))
#define ZUN_FFT_TARGET_END ZUN_FFT_PRAGMA(GCC pop_options)
#endif

#define ZUN_FFT_INLINE inline __attribute__((always_inline))

// Caller data is accepted at any byte address: a single double of it is read and written
// through a byte copy (one plain move once compiled), vectors with unaligned moves
// unless the address was checked.
ZUN_FFT_INLINE double fftLoadDouble(const double* p) {
  double v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
ZUN_FFT_INLINE void fftStoreDouble(double* p, double v) {
  __builtin_memcpy(p, &v, sizeof v);
}
ZUN_FFT_INLINE __m128d fftBroadcastDouble(const double* p) {
  return _mm_set1_pd(fftLoadDouble(p));
}
