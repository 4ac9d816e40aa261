#pragma once

// Vector operations of the FFT library: the memory primitives (scale, zero,
// copy) and the spectrum products, one member per code variant.
//
// Every variant lives in its own namespace (dispatch/FftVariants.h) and keeps
// the same names there, so a variant's code calls its own members directly
// (the real FFT of a variant calls that variant's vecScaleInPlace). Only vecMulPacked,
// vecMulAccComplex and vecMulAccPackedMany (the two over several spectra in one call) are reached
// from outside the library, through the dispatch tables. Variants 0 and 1 share their code
// except where variant 1 uses an SSE3 instruction: variant 0 then runs an SSE2 form with
// the same arithmetic, so that it works on a processor without SSE3 and gives the same bits.
//
// Statuses: 0 success, -8 null pointer, -6 count below 1 (nothing written).

#include "FftStatus.h"
#include "dispatch/FftVariants.h"

#include <cstdint>

namespace zun {

#define ZUN_FFT_VECTOR_COMMON_DECLS                                                             \
  /* x[i] *= s. s == 1 writes nothing; s == +-0 zeroes (also NaN/inf). */                       \
  FftStatus vecScaleInPlace(double* x, std::int32_t n, double s);                               \
  /* x[0..n-1] = +0.0; n must stay below 2^28 (bytes counted in 32 bits). */                    \
  FftStatus vecZero(double* x, std::int32_t n);                                                 \
  FftStatus vecZeroBytes(void* p, std::int32_t bytes);                                          \
  /* The two ranges must not overlap. */                                                        \
  FftStatus vecCopyBytes(const void* src, void* dst, std::int32_t bytes);                       \
                                                                                                \
  /* dst = a * b on packed spectra of n doubles (odd n: no Nyquist value). */                   \
  FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n);        \
  FftStatus vecMulPackedInPlace(const double* src, double* dst, std::int32_t n);                \
  /* acc[k] += a[k] * b[k] over n complex elements. */                                          \
  FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n);    \
  /* For j < count, on packed spectra of n doubles: acc[j] = a * b[j] as vecMulPacked where   */ \
  /* fresh[j] is set, else acc[j] += a * b[j] (DC and Nyquist acc + a*b, the pairs as         */ \
  /* vecMulAccComplex); the same bits as those calls, without their per-call overhead. The   */ \
  /* accumulators overlap no source and no other accumulator.                                 */ \
  FftStatus vecMulAccPackedMany(const double* a, const double* const* b, double* const* acc,  \
                                const std::uint8_t* fresh, std::int32_t count, std::int32_t n); \
                                                                                                \
  /* Kernels: no argument checks; counts are at least 1. */                                     \
  void vecMulComplexKernel(const double* a, const double* b, double* dst, std::uint32_t count); \
  void vecMulComplexKernelInPlace(const double* src, double* dst, std::uint32_t count);         \
  void* vecZeroKernel(void* p, std::int32_t bytes);                                             \
  void* vecCopyKernel(const void* src, void* dst, std::int32_t bytes);

// The 128-bit family (variants 0 to 3).
#define ZUN_FFT_VECTOR_DECLS_Sse                                     \
  void vecScaleKernel(double* x, std::int32_t n, double s);          \
  /* Accumulate-first rounding: (acc.re + a.re*b.re) - a.im*b.im. */ \
  void vecMulAccComplexKernel(const double* a, const double* b, double* acc, std::int64_t count);

// The 256-bit family (variant 4: AVX code, no fused multiply-add).
#define ZUN_FFT_VECTOR_DECLS_Avx                                                                 \
  /* Streams (non-temporal stores) only when the block exceeds 2 MB and the largest cache;       \
     otherwise hands over to vecZeroKernel. */                                                   \
  void* vecZeroKernelStreaming(void* p, std::int32_t bytes);                                     \
  /* Copies of 32768 bytes and more, by string moves. */                                         \
  void* vecCopyKernelStrings(const void* src, void* dst, std::int32_t bytes);                    \
  /* Fills count (>= 1) 32-bit words with value. */                                              \
  std::uint32_t* vecFill32Kernel(std::uint32_t value, std::uint32_t* dst, std::int32_t count);   \
  /* Chooses the prefetch distance (256 bytes when 48*count exceeds 32768). */                   \
  void vecMulAccComplexPrefetch(const double* a, const double* b, double* acc,                   \
                                std::int32_t count);                                             \
  /* Product-first rounding: acc.re + (a.re*b.re - a.im*b.im). Distances in bytes, 0 = none. */  \
  void vecMulAccComplexKernel(const double* a, const double* b, double* acc, std::int32_t count, \
                              std::int32_t prefetchA, std::int32_t prefetchB,                    \
                              std::int32_t prefetchAcc);

#define ZUN_FFT_VECTOR_DECLS(family) ZUN_FFT_VECTOR_COMMON_DECLS ZUN_FFT_VECTOR_DECLS_##family

ZUN_FFT_DECLARE_PER_VARIANT(ZUN_FFT_VECTOR_DECLS)

#undef ZUN_FFT_VECTOR_DECLS
#undef ZUN_FFT_VECTOR_DECLS_Avx
#undef ZUN_FFT_VECTOR_DECLS_Sse
#undef ZUN_FFT_VECTOR_COMMON_DECLS

}  // namespace zun
