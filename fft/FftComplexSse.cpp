// Complex FFT of the middle orders for variants 0 to 3: table-driven mixed radix-4 /
// radix-8 decimation in time on two-lane vectors (SSE2 only, so variant 0 runs on any
// x86-64 processor). Variants 0 and 1 and variants 2 and 3 differ only in their plans.
//
// The first pass reads the input in bit-reversed order through the start table and
// writes the pair-split layout; every later pass multiplies by the twiddle table and
// combines 4 or 8 blocks; the last pass writes the destination interleaved.

#include "FftComplex.h"

#include <immintrin.h>

#include "FftComplexPasses.h"

namespace zun {

namespace {

struct CLaneSse {
    using V = __m128d;
    static constexpr int W = 2;
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V set1(double v) { return _mm_set1_pd(v); }
    static V load(const double* p) { return _mm_load_pd(p); }
    static void store(double* p, V v) { _mm_store_pd(p, v); }
    static void storeInterleaved(double* p, V re, V im)
    {
        _mm_storeu_pd(p, _mm_unpacklo_pd(re, im));
        _mm_storeu_pd(p + 2, _mm_unpackhi_pd(re, im));
    }
};

using Cx = CCx<CLaneSse>;

// Plan: the radix of every pass, first pass first. Returns the number of passes.
int planOf(bool plan23, std::int32_t n, int* radices)
{
    int r0;
    if (!plan23)
        r0 = (n == 32 || n >= 128) ? 8 : 4;
    else
        r0 = (n == 64 || (n >= 512 && n != 1024)) ? 8 : 4;
    int count = 0;
    radices[count++] = r0;
    for (std::int32_t s = r0; s < n;) {
        const std::int32_t rest = n / s;
        int r;
        if (rest == 4 || rest == 16 || (plan23 && (rest == 32 || rest == 128)))
            r = 4;
        else
            r = 8;
        radices[count++] = r;
        s *= r;
    }
    return count;
}

// Leg t of the butterflies starting at elements c0 and c1, one per lane.
inline Cx gather(const double* src, std::size_t c0, std::size_t c1)
{
    const __m128d v0 = _mm_loadu_pd(src + 2 * c0);
    const __m128d v1 = _mm_loadu_pd(src + 2 * c1);
    return {_mm_unpacklo_pd(v0, v1), _mm_unpackhi_pd(v0, v1)};
}

// Outputs o[0..r-1] of the lane-0 butterfly go to elements base0.., lane 1 to base1..,
// in the pair-split layout.
inline void scatter(double* b, const Cx* o, int r, std::size_t base0, std::size_t base1)
{
    for (int u = 0; u < r; u += 2) {
        double* p0 = b + 2 * (base0 + static_cast<std::size_t>(u));
        double* p1 = b + 2 * (base1 + static_cast<std::size_t>(u));
        _mm_store_pd(p0, _mm_unpacklo_pd(o[u].r, o[u + 1].r));
        _mm_store_pd(p0 + 2, _mm_unpacklo_pd(o[u].i, o[u + 1].i));
        _mm_store_pd(p1, _mm_unpackhi_pd(o[u].r, o[u + 1].r));
        _mm_store_pd(p1 + 2, _mm_unpackhi_pd(o[u].i, o[u + 1].i));
    }
}

// First pass, two butterflies (k, k + 1) side by side. Entry k of the start table (in
// doubles) addresses the start of radix-4 butterfly k; for radix 8, entry 2k starts the
// even legs and entry 2k + 1 the odd ones. Entry 0 is never read.
template <bool Inv>
void firstPass(const double* src, double* b, std::size_t n, int r0, const std::uint32_t* starts)
{
    const std::size_t count = n / static_cast<std::size_t>(r0);
    if (r0 == 4) {
        const std::size_t q = n / 4;
        for (std::size_t k = 0; k < count; k += 2) {
            const std::size_t c0 = k == 0 ? 0 : starts[k] / 2;
            const std::size_t c1 = starts[k + 1] / 2;
            Cx o[4];
            radix4<CLaneSse, Inv>(gather(src, c0, c1), gather(src, c0 + q, c1 + q), gather(src, c0 + 2 * q, c1 + 2 * q),
                                  gather(src, c0 + 3 * q, c1 + 3 * q), o, 1);
            scatter(b, o, 4, 4 * k, 4 * k + 4);
        }
    } else {
        const std::size_t q = n / 4;
        for (std::size_t k = 0; k < count; k += 2) {
            const std::size_t even0 = k == 0 ? 0 : starts[2 * k] / 2;
            const std::size_t odd0 = starts[2 * k + 1] / 2;
            const std::size_t even1 = starts[2 * k + 2] / 2;
            const std::size_t odd1 = starts[2 * k + 3] / 2;
            Cx a[8];
            for (int t = 0; t < 4; ++t) {
                a[2 * t] = gather(src, even0 + t * q, even1 + t * q);
                a[2 * t + 1] = gather(src, odd0 + t * q, odd1 + t * q);
            }
            Cx o[8];
            radix8Split<CLaneSse, Inv>(a, o);
            scatter(b, o, 8, 8 * k, 8 * k + 8);
        }
    }
}

template <bool Inv>
void complexFft(bool plan23, const double* src, double* dst, std::int32_t n, const double* twiddles,
                const std::uint32_t* starts, double* work)
{
    if (n == 8) {
        // One radix-8 butterfly in natural order; every input is read before any output.
        CCx<CLaneScalar> a[8], o[8];
        for (int t = 0; t < 8; ++t)
            a[t] = {src[2 * t], src[2 * t + 1]};
        radix8Split<CLaneScalar, Inv>(a, o);
        for (int u = 0; u < 8; ++u) {
            dst[2 * u] = o[u].r;
            dst[2 * u + 1] = o[u].i;
        }
        return;
    }
    int radices[16];
    const int passes = planOf(plan23, n, radices);
    const bool dstUsable = dst != src && (reinterpret_cast<std::uintptr_t>(dst) & 15) == 0;
    double* b = dstUsable ? dst : work;
    const auto size = static_cast<std::size_t>(n);
    firstPass<Inv>(src, b, size, radices[0], starts);
    std::size_t s = static_cast<std::size_t>(radices[0]);
    const double* tw = twiddles;
    for (int p = 1; p < passes; ++p) {
        tw = fftRunPass<CLaneSse, Inv>(radices[p], p == passes - 1, b, size, s, tw, dst);
        s *= static_cast<std::size_t>(radices[p]);
    }
}

} // namespace

#define ZUN_FFT_COMPLEX_SSE_MEMBERS(plan23)                                                                   \
    void fftComplexForward(const double* src, double* dst, std::int32_t n, const double* twiddles,            \
                           const std::uint32_t* bitRev, double* work)                                         \
    {                                                                                                         \
        complexFft<false>(plan23, src, dst, n, twiddles, bitRev, work);                                       \
    }                                                                                                         \
    void fftComplexInverse(const double* src, double* dst, std::int32_t n, const double* twiddles,            \
                           const std::uint32_t* bitRev, double* work)                                         \
    {                                                                                                         \
        complexFft<true>(plan23, src, dst, n, twiddles, bitRev, work);                                        \
    }

namespace v0 { ZUN_FFT_COMPLEX_SSE_MEMBERS(false) }
namespace v1 { ZUN_FFT_COMPLEX_SSE_MEMBERS(false) }
namespace v2 { ZUN_FFT_COMPLEX_SSE_MEMBERS(true) }
namespace v3 { ZUN_FFT_COMPLEX_SSE_MEMBERS(true) }

#undef ZUN_FFT_COMPLEX_SSE_MEMBERS

} // namespace zun
