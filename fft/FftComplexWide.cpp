// Complex FFT of the middle orders for variant 4 (AVX, never fused multiply-add): four
// lanes, the quad-split layout (four real parts, then four imaginary parts), a first
// pass that runs four (radix 4) or two (radix 8) bit-reversed butterflies per step, and
// for n >= 2048 passes blocked over 1024 elements so that a 16 KB block stays in the
// cache from its first blocked pass to its last.

#include "FftComplex.h"

#include <immintrin.h>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx")
#endif

#include "FftComplexPasses.h"

namespace zun {

namespace {

struct CLaneAvx {
    using V = __m256d;
    static constexpr int W = 4;
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V set1(double v) { return _mm256_set1_pd(v); }
    static V load(const double* p) { return _mm256_load_pd(p); }
    static void store(double* p, V v) { _mm256_store_pd(p, v); }
    static void storeInterleaved(double* p, V re, V im)
    {
        const __m256d lo = _mm256_unpacklo_pd(re, im); // r0 i0 r2 i2
        const __m256d hi = _mm256_unpackhi_pd(re, im); // r1 i1 r3 i3
        _mm256_storeu_pd(p, _mm256_permute2f128_pd(lo, hi, 0x20));
        _mm256_storeu_pd(p + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
    }
};

// Two lanes inside the AVX unit, for the two butterflies of a radix-8 first-pass step.
struct CLaneHalf {
    using V = __m128d;
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V set1(double v) { return _mm_set1_pd(v); }
};

using Cx4 = CCx<CLaneAvx>;
using Cx2 = CCx<CLaneHalf>;

// Rows of a 4 x 4 block: row d = lane d of v[0..3].
inline void transpose4(const __m256d* v, __m256d* rows)
{
    const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const __m256d t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const __m256d t3 = _mm256_unpackhi_pd(v[2], v[3]);
    rows[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    rows[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    rows[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    rows[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

// First pass, radix 4: step i reads entry 4i (c = twice its value, in elements) and runs
// the butterflies d = 0..3 on source[c + d + t n/4], one per lane; butterfly d writes
// its four outputs to one quad group at 4i, 4i + n/2, 4i + n/4, 4i + 3n/4.
template <bool Inv>
void firstPass4(const double* src, double* b, std::size_t n, const std::uint32_t* starts)
{
    const std::size_t steps = n / 16;
    const std::size_t q = n / 4;
    const std::size_t dest[4] = {0, n / 2, n / 4, 3 * n / 4};
    for (std::size_t i = 0; i < steps; ++i) {
        const std::size_t c = i == 0 ? 0 : 2 * static_cast<std::size_t>(starts[4 * i]);
        Cx4 a[4];
        for (int t = 0; t < 4; ++t) {
            const double* p = src + 2 * (c + t * q);
            const __m256d x0 = _mm256_loadu_pd(p);     // r0 i0 r1 i1
            const __m256d x1 = _mm256_loadu_pd(p + 4); // r2 i2 r3 i3
            const __m256d y0 = _mm256_permute2f128_pd(x0, x1, 0x20); // r0 i0 r2 i2
            const __m256d y1 = _mm256_permute2f128_pd(x0, x1, 0x31); // r1 i1 r3 i3
            a[t] = {_mm256_unpacklo_pd(y0, y1), _mm256_unpackhi_pd(y0, y1)};
        }
        Cx4 o[4];
        radix4<CLaneAvx, Inv>(a[0], a[1], a[2], a[3], o, 1);
        const __m256d re[4] = {o[0].r, o[1].r, o[2].r, o[3].r};
        const __m256d im[4] = {o[0].i, o[1].i, o[2].i, o[3].i};
        __m256d reRows[4], imRows[4];
        transpose4(re, reRows);
        transpose4(im, imRows);
        for (int d = 0; d < 4; ++d) {
            double* g = b + 2 * (4 * i + dest[d]);
            _mm256_store_pd(g, reRows[d]);
            _mm256_store_pd(g + 4, imRows[d]);
        }
    }
}

// First pass, radix 8: step i reads entry 4i (c = its value, in elements) and runs the
// butterflies d = 0, 1 on source[c + d + t n/8]; butterfly d writes its eight outputs
// to two quad groups at 8i (d = 0) or 8i + n/2 (d = 1).
template <bool Inv>
void firstPass8(const double* src, double* b, std::size_t n, const std::uint32_t* starts)
{
    const std::size_t steps = n / 16;
    const std::size_t e = n / 8;
    for (std::size_t i = 0; i < steps; ++i) {
        const std::size_t c = i == 0 ? 0 : static_cast<std::size_t>(starts[4 * i]);
        Cx2 a[8];
        for (int t = 0; t < 8; ++t) {
            const double* p = src + 2 * (c + t * e);
            const __m128d x0 = _mm_loadu_pd(p);
            const __m128d x1 = _mm_loadu_pd(p + 2);
            a[t] = {_mm_unpacklo_pd(x0, x1), _mm_unpackhi_pd(x0, x1)};
        }
        Cx2 o[8];
        radix8Apart<CLaneHalf, Inv>(a, o);
        double* g0 = b + 2 * (8 * i);
        double* g1 = b + 2 * (8 * i + n / 2);
        for (int h = 0; h < 2; ++h) {
            const Cx2* u = o + 4 * h;
            double* p0 = g0 + 8 * h;
            double* p1 = g1 + 8 * h;
            _mm_store_pd(p0, _mm_unpacklo_pd(u[0].r, u[1].r));
            _mm_store_pd(p0 + 2, _mm_unpacklo_pd(u[2].r, u[3].r));
            _mm_store_pd(p0 + 4, _mm_unpacklo_pd(u[0].i, u[1].i));
            _mm_store_pd(p0 + 6, _mm_unpacklo_pd(u[2].i, u[3].i));
            _mm_store_pd(p1, _mm_unpackhi_pd(u[0].r, u[1].r));
            _mm_store_pd(p1 + 2, _mm_unpackhi_pd(u[2].r, u[3].r));
            _mm_store_pd(p1 + 4, _mm_unpackhi_pd(u[0].i, u[1].i));
            _mm_store_pd(p1 + 6, _mm_unpackhi_pd(u[2].i, u[3].i));
        }
    }
}

inline int log2Of(std::size_t n)
{
    int m = 0;
    while ((std::size_t{1} << m) < n)
        ++m;
    return m;
}

template <bool Inv>
void complexFftWide(const double* src, double* dst, std::int32_t count, const double* twiddles,
                    const std::uint32_t* starts, double* work)
{
    const auto n = static_cast<std::size_t>(count);
    const bool dstUsable = dst != src && (reinterpret_cast<std::uintptr_t>(dst) & 31) == 0;
    double* b = dstUsable ? dst : work;
    const double* tw = twiddles;
    std::size_t s;
    if (n <= 1024) {
        const int r0 = n == 16 ? 4 : 8;
        if (r0 == 4)
            firstPass4<Inv>(src, b, n, starts);
        else
            firstPass8<Inv>(src, b, n, starts);
        s = static_cast<std::size_t>(r0);
        while (n / s != 4 && n / s != 8 && n / s != 16) {
            tw = fftRunPass<CLaneAvx, Inv>(8, false, b, n, s, tw, dst);
            s *= 8;
        }
        if (n / s == 16) {
            tw = fftRunPass<CLaneAvx, Inv>(4, false, b, n, s, tw, dst);
            s *= 4;
        }
        fftRunPass<CLaneAvx, Inv>(static_cast<int>(n / s), true, b, n, s, tw, dst);
        return;
    }

    firstPass4<Inv>(src, b, n, starts);
    const int m = log2Of(n);

    // Passes over one block of 1024 elements, the same for every block.
    int blocked[8];
    int blockedCount = 0;
    for (std::size_t c = 256; c >= 4;) {
        int r;
        if (m % 2 == 0)
            r = 4;
        else if (blockedCount == 0)
            r = 8;
        else if (n == 2048)
            r = 4;
        else if (c >= 8)
            r = 8;
        else if (n == 8192)
            break;
        else
            r = 4;
        blocked[blockedCount++] = r;
        c /= static_cast<std::size_t>(r);
    }
    const double* twAfterBlocks = tw;
    s = 4;
    for (std::size_t block = 0; block < n; block += 1024) {
        const double* t = tw;
        std::size_t sb = 4;
        for (int p = 0; p < blockedCount; ++p) {
            t = fftRunPass<CLaneAvx, Inv>(blocked[p], false, b + 2 * block, 1024, sb, t, dst);
            sb *= static_cast<std::size_t>(blocked[p]);
        }
        twAfterBlocks = t;
        s = sb;
    }
    tw = twAfterBlocks;

    // Passes over the whole array, then the last pass of radix 4.
    while (n / s != 4) {
        const int r = (n / s == 16 || m % 2 == 0) ? 4 : 8;
        tw = fftRunPass<CLaneAvx, Inv>(r, false, b, n, s, tw, dst);
        s *= static_cast<std::size_t>(r);
    }
    fftRunPass<CLaneAvx, Inv>(4, true, b, n, s, tw, dst);
}

} // namespace

namespace v4 {

void fftComplexForward(const double* src, double* dst, std::int32_t n, const double* twiddles,
                       const std::uint32_t* bitRev, double* work)
{
    complexFftWide<false>(src, dst, n, twiddles, bitRev, work);
}

void fftComplexInverse(const double* src, double* dst, std::int32_t n, const double* twiddles,
                       const std::uint32_t* bitRev, double* work)
{
    complexFftWide<true>(src, dst, n, twiddles, bitRev, work);
}

} // namespace v4

} // namespace zun

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
