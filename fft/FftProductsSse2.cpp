// Spectrum products of variant 0: the processors without SSE3. The add-subtract step
// is a sign flip and an addition, which gives the same bits as the SSE3 instruction.

#include "FftVector.h"

#include <immintrin.h>

namespace zun {
namespace {
struct Combine {
    static inline __m128d addSub(__m128d x, __m128d y) { return _mm_add_pd(x, _mm_xor_pd(y, _mm_set_pd(0.0, -0.0))); }
};
} // namespace
} // namespace zun

#include "FftProductsKernels.h"

namespace zun::v0 {

void vecMulComplexKernel(const double* a, const double* b, double* dst, std::uint32_t count)
{
    productsMulKernel<Combine>(a, b, dst, count);
}

void vecMulComplexKernelInPlace(const double* src, double* dst, std::uint32_t count)
{
    productsMulKernel<Combine>(src, dst, dst, count);
}

void vecMulAccComplexKernel(const double* a, const double* b, double* acc, std::int64_t count)
{
    productsMulAccKernel<Combine>(a, b, acc, count);
}

FftStatus vecMulPackedInPlace(const double* src, double* dst, std::int32_t n)
{
    return productsMulPackedInPlace(src, dst, n, vecMulComplexKernelInPlace);
}

FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n)
{
    return productsMulPacked(a, b, dst, n, vecMulPackedInPlace, vecMulComplexKernel);
}

FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n)
{
    if (a == nullptr || b == nullptr || acc == nullptr)
        return statusNullPointer;
    if (n < 1)
        return statusBadLength;
    vecMulAccComplexKernel(a, b, acc, n);
    return statusOk;
}

} // namespace zun::v0
