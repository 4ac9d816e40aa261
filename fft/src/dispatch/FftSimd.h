#pragma once

// Small pieces shared by the vector code of the FFT sources: instruction-set regions
// and one instantiation line for the four two-lane variants.

#include <immintrin.h>

#define ZUN_FFT_PRAGMA(x) _Pragma(#x)

// Everything between BEGIN and END is compiled for the named instruction set (for
// example "avx"), whatever the unit's own flags are.
#if defined(__clang__)
#define ZUN_FFT_TARGET_BEGIN(isa) \
  ZUN_FFT_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define ZUN_FFT_TARGET_END ZUN_FFT_PRAGMA(clang attribute pop)
#else
#define ZUN_FFT_TARGET_BEGIN(isa) ZUN_FFT_PRAGMA(GCC push_options) ZUN_FFT_PRAGMA(GCC target(isa))
#define ZUN_FFT_TARGET_END ZUN_FFT_PRAGMA(GCC pop_options)
#endif

// members(x) expands to the definitions of one variant; variants 0 and 1 get forA,
// variants 2 and 3 forB.
#define ZUN_FFT_SSE_VARIANTS(members, forA, forB) \
  namespace v0 {                                  \
  members(forA)                                   \
  }                                               \
  namespace v1 {                                  \
  members(forA)                                   \
  }                                               \
  namespace v2 {                                  \
  members(forB)                                   \
  }                                               \
  namespace v3 {                                  \
  members(forB)                                   \
  }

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
