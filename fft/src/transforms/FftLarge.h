#pragma once

// The members of the large complex transform engine, one set per code variant (each in
// its namespace, see dispatch/FftVariants.h). The entry points fftLargeForward and
// fftLargeInverse are declared with the complex transforms (FftComplex.h); these are the
// pieces they are made of. None checks its arguments: the driver passes only what the
// setup's plan allows (setup/FftLargePlan.h).
//
// Points are 16 bytes (re, im). Rows and tiles between the row transforms and the last
// copy back are held split by lanes: per W points (W = 2 in the 128-bit variants, 4 in
// the 256-bit one) their W real parts, then their W imaginary parts.
//
// Table entries are counts of doubles (half a point) and never negative; they are kept
// unsigned, like the setup's bitRevTable field that holds them.

#include "FftSpec.h"
#include "dispatch/FftVariants.h"

#include <cstdint>

namespace zun {

#define ZUN_FFT_LARGE_MEMBERS(family)                                                              \
  /* In-place complex FFT of n points given in bit-reversed order, natural order out:              \
     split by lanes (flag != 1) or interleaved (flag 1). The same values as                        \
     fftComplexForward / fftComplexInverse on the input in natural order. twiddles: the            \
     variant's twiddle table for n; work: 16 n bytes, used when data is not vector-aligned. */     \
  void fftBlockRadixFwd(double* data, std::int64_t n, const double* twiddles, double* work,        \
                        std::int32_t flag);                                                        \
  void fftBlockRadixInv(double* data, std::int64_t n, const double* twiddles, double* work,        \
                        std::int32_t flag);                                                        \
  /* One split level of order o on a row already in bit-reversed order, in place; leaves           \
     the row's transform in natural order, split by lanes, scaled when the setup asks. */          \
  void fftLargeForwardStep(const CFFTSpec* spec, double* row, std::int32_t o, std::int32_t level,  \
                           double* work);                                                          \
  void fftLargeInverseStep(const CFFTSpec* spec, double* row, std::int32_t o, std::int32_t level,  \
                           double* work);                                                          \
  /* Column passes over a tile of groups * radix * cnt points split by lanes, in place;            \
     twiddles: the pass's section of the level twiddle table. groups < 1: nothing. */              \
  void fftLargeRadix4Fwd(double* data, double* unused, std::int32_t cnt, std::int32_t groups,      \
                         const double* twiddles);                                                  \
  void fftLargeRadix4Inv(double* data, double* unused, std::int32_t cnt, std::int32_t groups,      \
                         const double* twiddles);                                                  \
  void fftLargeRadix8Fwd(double* data, double* unused, std::int32_t cnt, std::int32_t groups,      \
                         const double* twiddles);                                                  \
  void fftLargeRadix8Inv(double* data, double* unused, std::int32_t cnt, std::int32_t groups,      \
                         const double* twiddles);                                                  \
  /* The log2(n)-bit reversal of n points (n = 8 or n >= 16), by 4 x 4 blocks driven by the        \
     bit-reversal start table made for log2 n. */                                                  \
  void fftBitReverseInPlace(double* data, std::int64_t n, const std::uint32_t* starts);            \
  void fftBitReverseCopy(const double* src, double* dst, std::int64_t n,                           \
                         const std::uint32_t* starts);                                             \
  /* The log2(n)-bit reversal of a small array (n >= 4) by its tile pair table. */                 \
  void fftSwapPairs(double* data, std::int64_t n, const std::uint32_t* pairs);                     \
  /* rows x rowLen points at a stride of `stride` points to a contiguous buffer and back;          \
     convert: the copy back turns the lane-split layout into interleaved points. */                \
  void fftTileGather(const double* array, double* buffer, std::int64_t stride, std::int64_t rows,  \
                     std::int32_t rowLen);                                                         \
  void fftTileScatter(double* array, const double* buffer, std::int64_t stride, std::int64_t rows, \
                      std::int32_t rowLen, std::int32_t convert);

ZUN_FFT_DECLARE_PER_VARIANT(ZUN_FFT_LARGE_MEMBERS)

#undef ZUN_FFT_LARGE_MEMBERS

}  // namespace zun
