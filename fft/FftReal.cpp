#include "FftReal.h"

#include "FftAlloc.h"
#include "FftComplex.h"
#include "FftKernels.h"
#include "FftVector.h"

#include <cstdint>
#include <emmintrin.h>

// The recombination passes are written with two-lane SSE2 vectors, which every x86-64
// processor has, so variant 0 can share them; variant 4 compiles the same code for AVX
// (VEX encoding, no fused multiply-add). Each lane does exactly the scalar arithmetic,
// so all variants give the same bits.

namespace zun {

namespace {

#define ZUN_INLINE inline __attribute__((always_inline))

// Bins k, k+1 (front) and m, m-1 (back) of interleaved complex data, split into
// lanes {k, k+1} and {m, m-1}.
struct CPairGroup {
    __m128d ar, ai, br, bi;
};

ZUN_INLINE CPairGroup loadGroup(const double* front, const double* back)
{
    const __m128d a0 = _mm_loadu_pd(front);
    const __m128d a1 = _mm_loadu_pd(front + 2);
    const __m128d b0 = _mm_loadu_pd(back);
    const __m128d b1 = _mm_loadu_pd(back - 2);
    return {_mm_unpacklo_pd(a0, a1), _mm_unpackhi_pd(a0, a1), _mm_unpacklo_pd(b0, b1), _mm_unpackhi_pd(b0, b1)};
}

ZUN_INLINE void storeGroup(double* front, double* back, __m128d kr, __m128d ki, __m128d mr, __m128d mi)
{
    _mm_storeu_pd(front, _mm_unpacklo_pd(kr, ki));
    _mm_storeu_pd(front + 2, _mm_unpackhi_pd(kr, ki));
    _mm_storeu_pd(back, _mm_unpacklo_pd(mr, mi));
    _mm_storeu_pd(back - 2, _mm_unpackhi_pd(mr, mi));
}

// Forward, small form: t0 = 0.5 cos, t1 = 0.5 - 0.5 sin.
ZUN_INLINE void postForwardGroup(double* data, std::int32_t k, std::int32_t half, const double* t)
{
    double* front = data + 2 * k;
    double* back = data + 2 * (half - k);
    const CPairGroup g = loadGroup(front, back);
    const __m128d t0 = _mm_loadu_pd(t);
    const __m128d t1 = _mm_loadu_pd(t + 2);
    const __m128d dr = _mm_sub_pd(g.ar, g.br);
    const __m128d di = _mm_add_pd(g.ai, g.bi);
    const __m128d p = _mm_add_pd(_mm_mul_pd(t0, di), _mm_mul_pd(t1, dr));
    const __m128d q = _mm_sub_pd(_mm_mul_pd(t1, di), _mm_mul_pd(t0, dr));
    storeGroup(front, back, _mm_add_pd(g.br, p), _mm_sub_pd(q, g.bi), _mm_sub_pd(g.ar, p), _mm_sub_pd(q, g.ai));
}

// Twiddle of the two-level form: coarse pair times fine pair.
ZUN_INLINE void twoLevelTwiddle(__m128d cr, __m128d ci, const double* fine, __m128d& wr, __m128d& wi)
{
    const __m128d fr = _mm_loadu_pd(fine);
    const __m128d fi = _mm_loadu_pd(fine + 2);
    wr = _mm_sub_pd(_mm_mul_pd(cr, fr), _mm_mul_pd(ci, fi));
    wi = _mm_add_pd(_mm_mul_pd(fi, cr), _mm_mul_pd(fr, ci));
}

ZUN_INLINE void postForwardTwoLevelGroup(double* data, std::int32_t k, std::int32_t half, __m128d wr, __m128d wi)
{
    double* front = data + 2 * k;
    double* back = data + 2 * (half - k);
    const CPairGroup g = loadGroup(front, back);
    const __m128d h5 = _mm_set1_pd(0.5);
    const __m128d ar = _mm_mul_pd(g.ar, h5), ai = _mm_mul_pd(g.ai, h5);
    const __m128d br = _mm_mul_pd(g.br, h5), bi = _mm_mul_pd(g.bi, h5);
    const __m128d dr = _mm_sub_pd(ar, br), di = _mm_add_pd(ai, bi);
    const __m128d sr = _mm_add_pd(ar, br), si = _mm_sub_pd(ai, bi);
    const __m128d gg = _mm_sub_pd(_mm_mul_pd(di, wi), _mm_mul_pd(dr, wr));
    const __m128d h = _mm_add_pd(_mm_mul_pd(di, wr), _mm_mul_pd(dr, wi));
    storeGroup(front, back, _mm_add_pd(sr, h), _mm_add_pd(gg, si), _mm_sub_pd(sr, h), _mm_sub_pd(gg, si));
}

ZUN_INLINE void preInverseGroup(const double* src, double* dst, std::int32_t k, std::int32_t half, __m128d t0,
                                __m128d t1)
{
    const CPairGroup g = loadGroup(src + 2 * k, src + 2 * (half - k));
    const __m128d dr = _mm_sub_pd(g.ar, g.br), di = _mm_add_pd(g.ai, g.bi);
    const __m128d sr = _mm_add_pd(g.ar, g.br), si = _mm_sub_pd(g.ai, g.bi);
    const __m128d u = _mm_sub_pd(_mm_mul_pd(t1, dr), _mm_mul_pd(t0, di));
    const __m128d v = _mm_add_pd(_mm_mul_pd(t0, dr), _mm_mul_pd(t1, di));
    storeGroup(dst + 2 * k, dst + 2 * (half - k), _mm_add_pd(sr, u), _mm_add_pd(v, si), _mm_sub_pd(sr, u),
               _mm_sub_pd(v, si));
}

ZUN_INLINE void preInverseTwoLevelGroup(const double* src, double* dst, std::int32_t k, std::int32_t half,
                                        __m128d wr, __m128d wi)
{
    const CPairGroup g = loadGroup(src + 2 * k, src + 2 * (half - k));
    const __m128d dr = _mm_sub_pd(g.ar, g.br), di = _mm_add_pd(g.ai, g.bi);
    const __m128d sr = _mm_add_pd(g.ar, g.br), si = _mm_sub_pd(g.ai, g.bi);
    const __m128d u = _mm_sub_pd(_mm_mul_pd(dr, wi), _mm_mul_pd(di, wr));
    const __m128d v = _mm_add_pd(_mm_mul_pd(dr, wr), _mm_mul_pd(di, wi));
    storeGroup(dst + 2 * k, dst + 2 * (half - k), _mm_add_pd(sr, u), _mm_add_pd(v, si), _mm_sub_pd(sr, u),
               _mm_sub_pd(v, si));
}

// Bins 1 .. N/4 with their partners, four front bins per step. half = N/2 >= 8.
ZUN_INLINE void postForward(double* data, std::int32_t half, const double* table, bool twoLevel)
{
    const std::int32_t quarter = half / 2;
    if (!twoLevel) {
        for (std::int32_t k = 1; k < quarter; k += 4, table += 8) {
            postForwardGroup(data, k, half, table);
            postForwardGroup(data, k + 2, half, table + 4);
        }
        return;
    }
    const double* coarse = table + 1024;
    for (std::int32_t block = 0; block * 512 < quarter; ++block) {
        const __m128d cr = _mm_set1_pd(coarse[2 * block]);
        const __m128d ci = _mm_set1_pd(coarse[2 * block + 1]);
        const double* fine = table;
        for (std::int32_t i = 1; i < 512; i += 2, fine += 4) {
            __m128d wr, wi;
            twoLevelTwiddle(cr, ci, fine, wr, wi);
            postForwardTwoLevelGroup(data, block * 512 + i, half, wr, wi);
        }
    }
}

ZUN_INLINE void preInverse(const double* src, double* dst, std::int32_t half, const double* table, bool twoLevel)
{
    const std::int32_t quarter = half / 2;
    if (!twoLevel) {
        for (std::int32_t k = 1; k < quarter; k += 4, table += 8) {
            preInverseGroup(src, dst, k, half, _mm_loadu_pd(table), _mm_loadu_pd(table + 2));
            preInverseGroup(src, dst, k + 2, half, _mm_loadu_pd(table + 4), _mm_loadu_pd(table + 6));
        }
        return;
    }
    const double* coarse = table + 1024;
    for (std::int32_t block = 0; block * 512 < quarter; ++block) {
        const __m128d cr = _mm_set1_pd(coarse[2 * block]);
        const __m128d ci = _mm_set1_pd(coarse[2 * block + 1]);
        const double* fine = table;
        for (std::int32_t i = 1; i < 512; i += 2, fine += 4) {
            __m128d wr, wi;
            twoLevelTwiddle(cr, ci, fine, wr, wi);
            preInverseTwoLevelGroup(src, dst, block * 512 + i, half, wr, wi);
        }
    }
}

// What a variant's real FFT calls of its own variant.
template <int V>
struct CVariantMembers;

#define ZUN_FFT_VARIANT_MEMBERS(ns, index)                                                                   \
    template <>                                                                                              \
    struct CVariantMembers<index> {                                                                          \
        static const CFftKernelTables& kernels() { return ns::fftKernelTables; }                            \
        static void complexForward(const double* s, double* d, std::int32_t n, const double* tw,            \
                                   const std::uint32_t* br, double* w)                                       \
        {                                                                                                    \
            ns::fftComplexForward(s, d, n, tw, br, w);                                                       \
        }                                                                                                    \
        static void complexInverse(const double* s, double* d, std::int32_t n, const double* tw,            \
                                   const std::uint32_t* br, double* w)                                       \
        {                                                                                                    \
            ns::fftComplexInverse(s, d, n, tw, br, w);                                                       \
        }                                                                                                    \
        static void scale(double* x, std::int32_t n, double s) { ns::vecScaleInPlace(x, n, s); }            \
    };

ZUN_FFT_VARIANT_MEMBERS(v0, 0)
ZUN_FFT_VARIANT_MEMBERS(v1, 1)
ZUN_FFT_VARIANT_MEMBERS(v2, 2)
ZUN_FFT_VARIANT_MEMBERS(v3, 3)
ZUN_FFT_VARIANT_MEMBERS(v4, 4)

#undef ZUN_FFT_VARIANT_MEMBERS

// Checks shared by both directions. A record that passed fftInitSpec always has the
// tables its band reads; one that claims an order this variant cannot serve, or lacks
// a table, is refused rather than followed.
template <int V>
ZUN_INLINE FftStatus checkSpec(const double* src, double* dst, const CFFTSpec* spec, EFftBand& band)
{
    if (!spec)
        return statusNullPointer;
    if (spec->id != fftSpecId)
        return statusBadSpec;
    if (!src || !dst)
        return statusNullPointer;
    if (spec->order < 0 || spec->order > fftMaxOrder)
        return statusBadSpec;
    band = fftBandOf(V, spec->order);
    switch (band) {
    case EFftBand::realKernel:
        return statusOk;
    case EFftBand::complexKernel:
        return spec->recombFwdTable && spec->recombInvTable ? statusOk : statusBadSpec;
    case EFftBand::complexFft:
        return spec->recombFwdTable && spec->recombInvTable && spec->twiddleTable && spec->bitRevTable &&
                       spec->workBytes > 0
                   ? statusOk
                   : statusBadSpec;
    case EFftBand::large:
        break;
    }
    return statusBadSpec; // the large engine is not built
}

// The caller's buffer from its next 64-byte boundary, or a private one.
ZUN_INLINE double* takeWork(std::uint8_t* work, std::int32_t workBytes, void*& owned)
{
    owned = nullptr;
    if (work) {
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(work);
        return reinterpret_cast<double*>(work + (((a + 63) & ~std::uintptr_t(63)) - a));
    }
    owned = fftAllocWorkBuffer(workBytes);
    return static_cast<double*>(owned);
}

template <int V>
ZUN_INLINE FftStatus forwardReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work)
{
    using M = CVariantMembers<V>;
    EFftBand band = EFftBand::realKernel;
    const FftStatus st = checkSpec<V>(src, dst, spec, band);
    if (st != statusOk)
        return st;
    const std::int32_t order = spec->order;
    const CFftKernelTables& kt = M::kernels();
    if (band == EFftBand::realKernel) {
        if (spec->fwdScaleFlag)
            kt.realFwdScaled[order](src, dst, spec->scale);
        else
            kt.realFwd[order](src, dst);
        return statusOk;
    }
    const std::int32_t half = std::int32_t(1) << (order - 1);
    void* owned = nullptr;
    if (band == EFftBand::complexKernel) {
        if (spec->fwdScaleFlag)
            kt.cplxFwdScaled[order - 1](src, dst, spec->scale);
        else
            kt.cplxFwd[order - 1](src, dst);
    } else {
        double* w = takeWork(work, spec->workBytes, owned);
        if (!w)
            return statusNoMemory;
        M::complexForward(src, dst, half, spec->twiddleTable, spec->bitRevTable, w);
        if (spec->fwdScaleFlag)
            M::scale(dst, 2 * half, spec->scale);
    }
    const double a = dst[0], b = dst[1];
    dst[0] = a + b;
    dst[1] = a - b;
    postForward(dst, half, spec->recombFwdTable, order >= fftTwoLevelRecombOrder(V));
    if (owned)
        fftFreeWorkBuffer(owned);
    return statusOk;
}

template <int V>
ZUN_INLINE FftStatus inverseReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work)
{
    using M = CVariantMembers<V>;
    EFftBand band = EFftBand::realKernel;
    const FftStatus st = checkSpec<V>(src, dst, spec, band);
    if (st != statusOk)
        return st;
    const std::int32_t order = spec->order;
    const CFftKernelTables& kt = M::kernels();
    if (band == EFftBand::realKernel) {
        if (spec->invScaleFlag)
            kt.realInvScaled[order](src, dst, spec->scale);
        else
            kt.realInv[order](src, dst);
        return statusOk;
    }
    const std::int32_t half = std::int32_t(1) << (order - 1);
    void* owned = nullptr;
    double* w = nullptr;
    if (band == EFftBand::complexFft) {
        // Taken before anything is written, so a failure leaves dst untouched.
        w = takeWork(work, spec->workBytes, owned);
        if (!w)
            return statusNoMemory;
    }
    const double a = src[0], b = src[1];
    preInverse(src, dst, half, spec->recombInvTable, order >= fftTwoLevelRecombOrder(V));
    dst[0] = a + b;
    dst[1] = a - b;
    if (band == EFftBand::complexKernel) {
        if (spec->invScaleFlag)
            kt.cplxInvScaled[order - 1](dst, dst, spec->scale);
        else
            kt.cplxInv[order - 1](dst, dst);
    } else {
        M::complexInverse(dst, dst, half, spec->twiddleTable, spec->bitRevTable, w);
        if (spec->invScaleFlag)
            M::scale(dst, 2 * half, spec->scale);
        if (owned)
            fftFreeWorkBuffer(owned);
    }
    return statusOk;
}

} // namespace

#define ZUN_FFT_REAL_VARIANT(ns, index, attrs)                                                                \
    namespace ns {                                                                                            \
    attrs FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work)   \
    {                                                                                                         \
        return forwardReal<index>(src, dst, spec, work);                                                      \
    }                                                                                                         \
    attrs FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work)   \
    {                                                                                                         \
        return inverseReal<index>(src, dst, spec, work);                                                      \
    }                                                                                                         \
    attrs void fftRealPostForward(double* data, std::int32_t half, const double* table)                       \
    {                                                                                                         \
        postForward(data, half, table, 2 * half >= (std::int32_t(1) << fftTwoLevelRecombOrder(index)));      \
    }                                                                                                         \
    attrs void fftRealPreInverse(const double* src, double* dst, std::int32_t half, const double* table)      \
    {                                                                                                         \
        preInverse(src, dst, half, table, 2 * half >= (std::int32_t(1) << fftTwoLevelRecombOrder(index)));   \
    }                                                                                                         \
    }

ZUN_FFT_REAL_VARIANT(v0, 0, )
ZUN_FFT_REAL_VARIANT(v1, 1, __attribute__((target("sse3"))))
ZUN_FFT_REAL_VARIANT(v2, 2, __attribute__((target("ssse3"))))
ZUN_FFT_REAL_VARIANT(v3, 3, __attribute__((target("ssse3"))))
ZUN_FFT_REAL_VARIANT(v4, 4, __attribute__((target("avx"))))

#undef ZUN_FFT_REAL_VARIANT

} // namespace zun
