#include "FftDispatch.h"

#include "FftCpu.h"
#include "FftReal.h"
#include "FftVector.h"

namespace zun {

namespace {

using GetSizesFn = FftStatus (*)(std::int32_t, std::int32_t, std::int32_t, std::uint32_t*, std::uint32_t*,
                                 std::int32_t*);
using InitSpecFn = FftStatus (*)(CFFTSpec**, std::int32_t, std::int32_t, std::int32_t, std::uint8_t*,
                                 std::uint8_t*);
using TransformFn = FftStatus (*)(const double*, double*, const CFFTSpec*, std::uint8_t*);
using ProductFn = FftStatus (*)(const double*, const double*, double*, std::int32_t);

// Slot i holds the member of variant i. Variant 0 has members of its own (no SSE3).
const GetSizesFn getSizesTable[fftVariantCount] = {&v0::fftGetSizes, &v1::fftGetSizes, &v2::fftGetSizes,
                                                   &v3::fftGetSizes, &v4::fftGetSizes};
const InitSpecFn initSpecTable[fftVariantCount] = {&v0::fftInitSpec, &v1::fftInitSpec, &v2::fftInitSpec,
                                                   &v3::fftInitSpec, &v4::fftInitSpec};
const TransformFn forwardTable[fftVariantCount] = {&v0::fftForwardReal, &v1::fftForwardReal,
                                                   &v2::fftForwardReal, &v3::fftForwardReal,
                                                   &v4::fftForwardReal};
const TransformFn inverseTable[fftVariantCount] = {&v0::fftInverseReal, &v1::fftInverseReal,
                                                   &v2::fftInverseReal, &v3::fftInverseReal,
                                                   &v4::fftInverseReal};
const ProductFn mulPackedTable[fftVariantCount] = {&v0::vecMulPacked, &v1::vecMulPacked, &v2::vecMulPacked,
                                                   &v3::vecMulPacked, &v4::vecMulPacked};
const ProductFn mulAccTable[fftVariantCount] = {&v0::vecMulAccComplex, &v1::vecMulAccComplex,
                                                &v2::vecMulAccComplex, &v3::vecMulAccComplex,
                                                &v4::vecMulAccComplex};

} // namespace

FftStatus fftGetSizes(std::int32_t order, std::int32_t flag, std::int32_t hint, std::uint32_t* specBytes,
                      std::uint32_t* initBytes, std::int32_t* workBytes)
{
    return getSizesTable[cpuGetVariant()](order, flag, hint, specBytes, initBytes, workBytes);
}

FftStatus fftInitSpec(CFFTSpec** spec, std::int32_t order, std::int32_t flag, std::int32_t hint,
                      std::uint8_t* specMemory, std::uint8_t* initBuffer)
{
    return initSpecTable[cpuGetVariant()](spec, order, flag, hint, specMemory, initBuffer);
}

FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work)
{
    return forwardTable[cpuGetVariant()](src, dst, spec, work);
}

FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work)
{
    return inverseTable[cpuGetVariant()](src, dst, spec, work);
}

FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n)
{
    return mulPackedTable[cpuGetVariant()](a, b, dst, n);
}

FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n)
{
    return mulAccTable[cpuGetVariant()](a, b, acc, n);
}

} // namespace zun
