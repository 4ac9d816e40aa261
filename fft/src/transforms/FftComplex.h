#pragma once

#include "setup/FftSpecSizes.h"
#include "dispatch/FftVariants.h"

#include <cstdint>

namespace zun {

// The complex transforms that the real FFT hands its half-size transform to, one member
// per code variant (each in its namespace, see dispatch/FftVariants.h).
//
// fftComplexForward / fftComplexInverse: unnormalised DFT of n interleaved complex values
// (exp(-2pi i jk/n) forward, exp(+2pi i jk/n) inverse), natural order in and out, src may
// equal dst, no scaling. n is the half size of a real transform of the middle orders;
// twiddles and bitRev are the setup's twiddleTable and bitRevTable built by the same
// variant; work is 64-byte aligned and holds the setup's workBytes (scratch).
//
// fftLargeForward / fftLargeInverse: the large engine for complex order m = order - 1 of
// the largest orders; it applies the setup's scale itself. Declared for the interface, not
// built yet: the setup refuses the orders that would need it.
#define ZUN_FFT_COMPLEX_MEMBERS(family)                                                          \
  void fftComplexForward(const double* src, double* dst, std::int32_t n, const double* twiddles, \
                         const std::uint32_t* bitRev, double* work);                             \
  void fftComplexInverse(const double* src, double* dst, std::int32_t n, const double* twiddles, \
                         const std::uint32_t* bitRev, double* work);                             \
  void fftLargeForward(const CFFTSpec* spec, const double* src, double* dst, std::int32_t m,     \
                       double* work);                                                            \
  void fftLargeInverse(const CFFTSpec* spec, const double* src, double* dst, std::int32_t m,     \
                       double* work);

ZUN_FFT_DECLARE_PER_VARIANT(ZUN_FFT_COMPLEX_MEMBERS)

#undef ZUN_FFT_COMPLEX_MEMBERS

}  // namespace zun
