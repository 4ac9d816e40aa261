#pragma once

#include "FftSpec.h"
#include "FftStatus.h"

#include <cstdint>

namespace zun {

// The seven public operations: each reads the variant index and calls the member of that
// variant with its arguments untouched.
FftStatus fftGetSizes(std::int32_t order, std::int32_t flag, std::int32_t hint,
                      std::uint32_t* specBytes, std::uint32_t* initBytes, std::int32_t* workBytes);
FftStatus fftInitSpec(CFFTSpec** spec, std::int32_t order, std::int32_t flag, std::int32_t hint,
                      std::uint8_t* specMemory, std::uint8_t* initBuffer);
FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work);
FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work);
FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n);
FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n);
// For j < count: acc[j] = a * b[j] where fresh[j] is set (as vecMulPacked), else
// acc[j] += a * b[j] (DC and Nyquist acc + a*b, the pairs as vecMulAccComplex): the bits of
// those calls in one. Accumulators overlap no source and no other accumulator.
FftStatus vecMulAccPackedMany(const double* a, const double* const* b, double* const* acc,
                              const std::uint8_t* fresh, std::int32_t count, std::int32_t n);

}  // namespace zun
