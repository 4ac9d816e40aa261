// Complex FFT of the middle orders for the 128-bit variants (0 to 3), compiled per
// variant by FftForEachVariant.h: table-driven mixed radix-4 / radix-8 decimation in
// time on two-lane vectors (SSE2 instructions only, so variant 0 runs on any x86-64
// processor). Variants 0 and 1 and variants 2 and 3 differ only in their plans.
//
// The first pass reads the input in bit-reversed order through the start table and
// writes the pair-split layout; every later pass multiplies by the twiddle table and
// combines 4 or 8 blocks; the last pass writes the destination interleaved. The passes
// whose groups fit in 16 KB run block by block; the order in which a pass visits its
// butterflies does not change any value.

#if !ZUN_FFT_AVX

#include "transforms/FftComplex.h"
#include "transforms/FftLarge.h"

#include <immintrin.h>

#include "transforms/FftComplexPassesBody.h"

namespace zun::ZUN_FFT_NS {

namespace {

struct CLaneSse : CLaneOf<2> {
  static ZUN_FFT_INLINE void storeInterleaved(double* p, V re, V im) {
    _mm_storeu_pd(p, _mm_unpacklo_pd(re, im));
    _mm_storeu_pd(p + 2, _mm_unpackhi_pd(re, im));
  }
};

// Elements of a cache block (16 KB).
constexpr std::size_t fftBlockElements = 1024;

// Plan: the radix of every pass, first pass first. Returns the number of passes.
int planOf(bool plan23, std::int32_t n, int* radices) {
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
ZUN_FFT_INLINE CCx<CLaneSse> gather(const double* src, std::size_t c0, std::size_t c1) {
  const __m128d v0 = _mm_loadu_pd(src + 2 * c0);
  const __m128d v1 = _mm_loadu_pd(src + 2 * c1);
  return {_mm_unpacklo_pd(v0, v1), _mm_unpackhi_pd(v0, v1)};
}

// Outputs o[0..re-1] of the lane-0 butterfly go to elements base0.., lane 1 to base1..,
// in the pair-split layout.
ZUN_FFT_INLINE void scatter(double* b, const CCx<CLaneSse>* o, int r, std::size_t base0,
                            std::size_t base1) {
#pragma GCC unroll 4
  for (int u = 0; u < r; u += 2) {
    double* p0 = b + 2 * (base0 + static_cast<std::size_t>(u));
    double* p1 = b + 2 * (base1 + static_cast<std::size_t>(u));
    _mm_store_pd(p0, _mm_unpacklo_pd(o[u].re, o[u + 1].re));
    _mm_store_pd(p0 + 2, _mm_unpacklo_pd(o[u].im, o[u + 1].im));
    _mm_store_pd(p1, _mm_unpackhi_pd(o[u].re, o[u + 1].re));
    _mm_store_pd(p1 + 2, _mm_unpackhi_pd(o[u].im, o[u + 1].im));
  }
}

// First pass. Butterfly k starts at element c(k) = rev(k) (entry k of the start table
// for radix 4, entry 2k for radix 8, counted in doubles; entry 0 is never read), reads
// its legs c(k) + t n/r0 and writes elements r0 k .. r0 k + r0 - 1. Butterflies are
// taken four at a time, those starting at c, c + 1, c + 2 and c + 3 (k, k + K/2,
// k + K/4 and k + 3K/4 for c = c(k), K = n/r0), so that every line read from the source
// is used whole; each neighbouring pair runs side by side in the two lanes.
template <bool Inv>
void firstPass(const double* src, double* b, std::size_t n, int r0, const std::uint32_t* starts) {
  const std::size_t count = n / static_cast<std::size_t>(r0);
  const std::size_t leg = n / static_cast<std::size_t>(r0);
  for (std::size_t k = 0; k < count / 4; ++k) {
    const std::size_t c = k == 0 ? 0 : starts[r0 == 4 ? k : 2 * k] / 2;
#pragma GCC unroll 2
    for (std::size_t pair = 0; pair < 2; ++pair) {
      const std::size_t c0 = c + 2 * pair;
      const std::size_t k0 = k + pair * count / 4;
      const std::size_t k1 = k0 + count / 2;
      if (r0 == 4) {
        CCx<CLaneSse> o[4];
        radix4<Inv>(gather(src, c0, c0 + 1), gather(src, c0 + leg, c0 + 1 + leg),
                    gather(src, c0 + 2 * leg, c0 + 1 + 2 * leg),
                    gather(src, c0 + 3 * leg, c0 + 1 + 3 * leg), o, 1);
        scatter(b, o, 4, 4 * k0, 4 * k1);
      } else {
        CCx<CLaneSse> a[8];
#pragma GCC unroll 8
        for (std::size_t t = 0; t < 8; ++t) a[t] = gather(src, c0 + t * leg, c0 + 1 + t * leg);
        CCx<CLaneSse> o[8];
        radix8Split<CLaneSse, Inv>(a, o);
        scatter(b, o, 8, 8 * k0, 8 * k1);
      }
    }
  }
}

// The passes after the first, from B; the last writes dst interleaved, or with `split`
// stays in B split by lanes like the others.
template <bool Inv>
void laterPasses(const int* radices, int passes, double* b, std::size_t size,
                 const double* twiddles, double* dst, bool split) {
  const auto r0 = static_cast<std::size_t>(radices[0]);
  // The passes whose groups fit in a block of fftBlockElements run block by block, so
  // that a block stays in the cache from the first of them to the last.
  const std::size_t block = size < fftBlockElements ? size : fftBlockElements;
  int blocked = 1;
  for (std::size_t s = r0;
       blocked < passes && s * static_cast<std::size_t>(radices[blocked]) <= block; ++blocked)
    s *= static_cast<std::size_t>(radices[blocked]);
  std::size_t s = r0;
  const double* tw = twiddles;
  for (std::size_t at = 0; at < size; at += block) {
    s = r0;
    tw = twiddles;
    for (int p = 1; p < blocked; ++p) {
      tw = fftRunPass<CLaneSse, Inv>(radices[p], !split && p == passes - 1, b + 2 * at, block, s,
                                     tw, dst + 2 * at);
      s *= static_cast<std::size_t>(radices[p]);
    }
  }
  for (int p = blocked; p < passes; ++p) {
    tw = fftRunPass<CLaneSse, Inv>(radices[p], !split && p == passes - 1, b, size, s, tw, dst);
    s *= static_cast<std::size_t>(radices[p]);
  }
}

template <bool Inv>
void complexFft(bool plan23, const double* src, double* dst, std::int32_t n, const double* twiddles,
                const std::uint32_t* starts, double* work) {
  if (n == 8) {
    // One radix-8 butterfly in natural order; every input is read before any output.
    CCx<CLaneScalar> a[8], o[8];
    for (int t = 0; t < 8; ++t) a[t] = {src[2 * t], src[2 * t + 1]};
    radix8Split<CLaneScalar, Inv>(a, o);
    for (int u = 0; u < 8; ++u) {
      dst[2 * u] = o[u].re;
      dst[2 * u + 1] = o[u].im;
    }
    return;
  }
  int radices[16];
  const int passes = planOf(plan23, n, radices);
  const bool dstUsable = dst != src && (reinterpret_cast<std::uintptr_t>(dst) & 15) == 0;
  double* b = dstUsable ? dst : work;
  const auto size = static_cast<std::size_t>(n);
  firstPass<Inv>(src, b, size, radices[0], starts);
  laterPasses<Inv>(radices, passes, b, size, twiddles, dst, false);
}

// First pass of the block radix transform: the input is already in bit-reversed order,
// so butterfly k reads its r0 neighbours r0 k .. r0 k + r0 - 1, which hold the residues
// 0, 2, 1, 3 (or 0, 4, 2, 6, 1, 5, 3, 7); butterflies k and k + 1 run side by side.
template <bool Inv>
void firstPassNeighbours(const double* data, double* b, std::size_t n, int r0) {
  const auto r = static_cast<std::size_t>(r0);
  for (std::size_t e = 0; e < n; e += 2 * r) {
    if (r0 == 4) {
      CCx<CLaneSse> o[4];
      radix4<Inv>(gather(data, e, e + 4), gather(data, e + 2, e + 6), gather(data, e + 1, e + 5),
                  gather(data, e + 3, e + 7), o, 1);
      scatter(b, o, 4, e, e + 4);
    } else {
      CCx<CLaneSse> a[8];
#pragma GCC unroll 8
      for (std::size_t t = 0; t < 8; ++t) {
        const std::size_t pos = ((t & 1) << 2) | (t & 2) | (t >> 2);  // residue t at pos
        a[t] = gather(data, e + pos, e + 8 + pos);
      }
      CCx<CLaneSse> o[8];
      radix8Split<CLaneSse, Inv>(a, o);
      scatter(b, o, 8, e, e + 8);
    }
  }
}

template <bool Inv>
void blockRadix(bool plan23, double* data, std::int64_t count, const double* twiddles, double* work,
                std::int32_t flag) {
  int radices[16];
  const auto n = static_cast<std::size_t>(count);
  const int passes = planOf(plan23, static_cast<std::int32_t>(count), radices);
  const bool aligned = (reinterpret_cast<std::uintptr_t>(data) & 15) == 0;
  double* b = aligned ? data : work;
  firstPassNeighbours<Inv>(data, b, n, radices[0]);
  const bool split = flag != 1;
  laterPasses<Inv>(radices, passes, b, n, twiddles, data, split);
  if (split && b != data) __builtin_memcpy(data, b, 16 * n);
}

}  // namespace

// Variants 2 and 3 take the second plan table.
constexpr bool plan23 = ZUN_FFT_INDEX >= 2;

void fftComplexForward(const double* src, double* dst, std::int32_t n, const double* twiddles,
                       const std::uint32_t* bitRev, double* work) {
  complexFft<false>(plan23, src, dst, n, twiddles, bitRev, work);
}
void fftComplexInverse(const double* src, double* dst, std::int32_t n, const double* twiddles,
                       const std::uint32_t* bitRev, double* work) {
  complexFft<true>(plan23, src, dst, n, twiddles, bitRev, work);
}

void fftBlockRadixFwd(double* data, std::int64_t n, const double* twiddles, double* work,
                      std::int32_t flag) {
  blockRadix<false>(plan23, data, n, twiddles, work, flag);
}
void fftBlockRadixInv(double* data, std::int64_t n, const double* twiddles, double* work,
                      std::int32_t flag) {
  blockRadix<true>(plan23, data, n, twiddles, work, flag);
}

}  // namespace zun::ZUN_FFT_NS

#endif  // !ZUN_FFT_AVX
