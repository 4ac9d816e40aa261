// Spectrum products of variants 1 to 3 (SSE3: one add-subtract step per product).
// Variants 2 and 3 run the same code as variant 1.

#include "FftVector.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse3"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse3")
#endif

namespace zun {
namespace {
struct Combine {
    static inline __m128d addSub(__m128d x, __m128d y) { return _mm_addsub_pd(x, y); }
};
} // namespace
} // namespace zun

#include "FftProductsKernels.h"

namespace zun {
namespace {

void mulKernel(const double* a, const double* b, double* dst, std::uint32_t count)
{
    productsMulKernel<Combine>(a, b, dst, count);
}

void mulKernelInPlace(const double* src, double* dst, std::uint32_t count)
{
    productsMulKernel<Combine>(src, dst, dst, count);
}

FftStatus mulPackedInPlace(const double* src, double* dst, std::int32_t n)
{
    return productsMulPackedInPlace(src, dst, n, mulKernelInPlace);
}

FftStatus mulPacked(const double* a, const double* b, double* dst, std::int32_t n)
{
    return productsMulPacked(a, b, dst, n, mulPackedInPlace, mulKernel);
}

FftStatus mulAcc(const double* a, const double* b, double* acc, std::int32_t n)
{
    if (a == nullptr || b == nullptr || acc == nullptr)
        return statusNullPointer;
    if (n < 1)
        return statusBadLength;
    productsMulAccKernel<Combine>(a, b, acc, n);
    return statusOk;
}

} // namespace

#define ZUN_FFT_PRODUCTS_SSE3_MEMBERS                                                                    \
    void vecMulComplexKernel(const double* a, const double* b, double* dst, std::uint32_t count)        \
    {                                                                                                    \
        mulKernel(a, b, dst, count);                                                                     \
    }                                                                                                    \
    void vecMulComplexKernelInPlace(const double* src, double* dst, std::uint32_t count)                \
    {                                                                                                    \
        mulKernelInPlace(src, dst, count);                                                               \
    }                                                                                                    \
    void vecMulAccComplexKernel(const double* a, const double* b, double* acc, std::int64_t count)      \
    {                                                                                                    \
        productsMulAccKernel<Combine>(a, b, acc, count);                                                 \
    }                                                                                                    \
    FftStatus vecMulPackedInPlace(const double* src, double* dst, std::int32_t n)                       \
    {                                                                                                    \
        return mulPackedInPlace(src, dst, n);                                                            \
    }                                                                                                    \
    FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n)               \
    {                                                                                                    \
        return mulPacked(a, b, dst, n);                                                                  \
    }                                                                                                    \
    FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n)           \
    {                                                                                                    \
        return mulAcc(a, b, acc, n);                                                                     \
    }

namespace v1 { ZUN_FFT_PRODUCTS_SSE3_MEMBERS }
namespace v2 { ZUN_FFT_PRODUCTS_SSE3_MEMBERS }
namespace v3 { ZUN_FFT_PRODUCTS_SSE3_MEMBERS }

#undef ZUN_FFT_PRODUCTS_SSE3_MEMBERS

} // namespace zun

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
