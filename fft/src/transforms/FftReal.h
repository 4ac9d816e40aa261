#pragma once

#include "setup/FftSpecSizes.h"
#include "dispatch/FftVariants.h"

#include <cstdint>

namespace zun {

// Forward and inverse real FFT of every code variant (each in its namespace, see
// dispatch/FftVariants.h).
// fftForwardReal: N real samples to the packed spectrum [X0, X(N/2), Re X1, Im X1, ...].
// fftInverseReal: packed spectrum to N real values (unnormalised). dst may equal src.
// work: null, or the caller's buffer of the size fftGetSizes reports.
//
// fftRealPostForward / fftRealPreInverse: the recombination passes between the half-size
// complex spectrum and the packed real spectrum.
#define ZUN_FFT_REAL_MEMBERS(family)                                             \
  FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec, \
                           std::uint8_t* work);                                  \
  FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec, \
                           std::uint8_t* work);                                  \
  void fftRealPostForward(double* data, std::int32_t half, const double* table); \
  void fftRealPreInverse(const double* src, double* dst, std::int32_t half, const double* table);

ZUN_FFT_DECLARE_PER_VARIANT(ZUN_FFT_REAL_MEMBERS)

#undef ZUN_FFT_REAL_MEMBERS

}  // namespace zun
