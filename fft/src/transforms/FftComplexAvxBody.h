// Complex FFT of the middle orders for the 256-bit variant (AVX, never fused
// multiply-add), compiled per variant by FftForEachVariant.h: four lanes, the quad-split
// layout (four real parts, then four imaginary parts), a first pass that runs four
// (radix 4) or two (radix 8) bit-reversed butterflies per step on the source as it lies
// (two interleaved elements a vector, so only its stores move parts between lanes), and
// for n >= 2048 passes blocked over 1024 elements so that a 16 KB block stays in the
// cache from its first blocked pass to its last.

#if ZUN_FFT_AVX

#include "transforms/FftComplex.h"
#include "transforms/FftLarge.h"

#include "transforms/FftComplexPassesBody.h"

namespace zun::ZUN_FFT_NS {

namespace {

struct CLaneAvx : CLaneOf<4> {
  // Four elements in 16-byte pieces: no lane crossing, only the in-lane unpacks.
  static ZUN_FFT_INLINE void storeInterleaved(double* p, V re, V im) {
    const __m256d lo = _mm256_unpacklo_pd(re, im);  // r0 i0 r2 i2
    const __m256d hi = _mm256_unpackhi_pd(re, im);  // r1 i1 r3 i3
    _mm_storeu_pd(p, _mm256_castpd256_pd128(lo));
    _mm_storeu_pd(p + 2, _mm256_castpd256_pd128(hi));
    _mm_storeu_pd(p + 4, _mm256_extractf128_pd(lo, 1));
    _mm_storeu_pd(p + 6, _mm256_extractf128_pd(hi, 1));
  }
};

// Two complex values interleaved (re, im, re, im): the first pass transforms the
// source in this form, so that only its stores have to split the parts.
struct CCxPair {
  __m256d v;
};

ZUN_FFT_INLINE CCxPair cxAdd(CCxPair a, CCxPair b) {
  return {_mm256_add_pd(a.v, b.v)};
}
ZUN_FFT_INLINE CCxPair cxSub(CCxPair a, CCxPair b) {
  return {_mm256_sub_pd(a.v, b.v)};
}
ZUN_FFT_INLINE CCxPair cxScaleK(CCxPair a) {
  return {_mm256_mul_pd(a.v, _mm256_set1_pd(kSqrtHalfUlpLow))};
}
// a - i*b = (a.re + b.im, a.im - b.re) and a + i*b = (a.re - b.im, a.im + b.re): the sums and
// differences with the swapped b, each part taken from the one it needs.
ZUN_FFT_INLINE CCxPair cxSubI(CCxPair a, CCxPair b) {
  const __m256d swapped = _mm256_permute_pd(b.v, 0x5);
  return {_mm256_blend_pd(_mm256_add_pd(a.v, swapped), _mm256_sub_pd(a.v, swapped), 0xA)};
}
ZUN_FFT_INLINE CCxPair cxAddI(CCxPair a, CCxPair b) {
  const __m256d swapped = _mm256_permute_pd(b.v, 0x5);
  return {_mm256_blend_pd(_mm256_sub_pd(a.v, swapped), _mm256_add_pd(a.v, swapped), 0xA)};
}

// Outputs o[0..3] of the two butterflies held in a pair, as quad groups: g0 receives
// the four outputs of the first butterfly, g1 those of the second.
ZUN_FFT_INLINE void storeQuadGroups(const CCxPair* o, double* g0, double* g1) {
  const __m256d re01 = _mm256_unpacklo_pd(o[0].v, o[1].v);
  const __m256d re23 = _mm256_unpacklo_pd(o[2].v, o[3].v);
  const __m256d im01 = _mm256_unpackhi_pd(o[0].v, o[1].v);
  const __m256d im23 = _mm256_unpackhi_pd(o[2].v, o[3].v);
  _mm256_store_pd(g0, _mm256_permute2f128_pd(re01, re23, 0x20));
  _mm256_store_pd(g0 + 4, _mm256_permute2f128_pd(im01, im23, 0x20));
  _mm256_store_pd(g1, _mm256_permute2f128_pd(re01, re23, 0x31));
  _mm256_store_pd(g1 + 4, _mm256_permute2f128_pd(im01, im23, 0x31));
}

// First pass, radix 4: step i reads entry 4i (c = twice its value, in elements) and runs
// the butterflies d = 0..3 on source[c + d + t n/4], two per pair; butterfly d writes
// its four outputs to one quad group at 4i, 4i + n/2, 4i + n/4, 4i + 3n/4.
template <bool Inv>
void firstPass4(const double* src, double* b, std::size_t n, const std::uint32_t* starts) {
  const std::size_t steps = n / 16;
  const std::size_t q = n / 4;
  for (std::size_t i = 0; i < steps; ++i) {
    const std::size_t c = i == 0 ? 0 : 2 * static_cast<std::size_t>(starts[4 * i]);
    CCxPair lo[4], hi[4];
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      const double* p = src + 2 * (c + t * q);
      lo[t] = {_mm256_loadu_pd(p)};      // d = 0, 1
      hi[t] = {_mm256_loadu_pd(p + 4)};  // d = 2, 3
    }
    CCxPair oLo[4], oHi[4];
    radix4<Inv>(lo[0], lo[1], lo[2], lo[3], oLo, 1);
    radix4<Inv>(hi[0], hi[1], hi[2], hi[3], oHi, 1);
    double* g = b + 2 * (4 * i);
    storeQuadGroups(oLo, g, g + n);
    storeQuadGroups(oHi, g + n / 2, g + 3 * n / 2);
  }
}

// First pass, radix 8: step i reads entry 4i (c = its value, in elements) and runs the
// butterflies d = 0, 1 (one pair) on source[c + d + t n/8]; butterfly d writes its eight
// outputs to two quad groups at 8i (d = 0) or 8i + n/2 (d = 1).
template <bool Inv>
void firstPass8(const double* src, double* b, std::size_t n, const std::uint32_t* starts) {
  const std::size_t steps = n / 16;
  const std::size_t e = n / 8;
  for (std::size_t i = 0; i < steps; ++i) {
    const std::size_t c = i == 0 ? 0 : static_cast<std::size_t>(starts[4 * i]);
    CCxPair a[8];
#pragma GCC unroll 8
    for (int t = 0; t < 8; ++t) a[t] = {_mm256_loadu_pd(src + 2 * (c + t * e))};
    CCxPair o[8];
    radix8Apart<Inv>(a, o);
    double* g = b + 2 * (8 * i);
    storeQuadGroups(o, g, g + n);
    storeQuadGroups(o + 4, g + 8, g + n + 8);
  }
}

inline int log2Of(std::size_t n) {
  int m = 0;
  while ((std::size_t{1} << m) < n) ++m;
  return m;
}

// The passes after the first radix-4 pass for n >= 2048: blocked passes over 1024
// elements, then passes over the whole array and the last pass of radix 4, which writes
// dst interleaved or, with `split`, stays in B in the quad-split layout.
template <bool Inv>
void widePassesAfterFirst(double* b, std::size_t n, const double* twiddles, double* dst,
                          bool split) {
  const double* tw = twiddles;
  std::size_t s;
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
  fftRunPass<CLaneAvx, Inv>(4, !split, b, n, s, tw, dst);
}

template <bool Inv>
void complexFftWide(const double* src, double* dst, std::int32_t count, const double* twiddles,
                    const std::uint32_t* starts, double* work) {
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
  widePassesAfterFirst<Inv>(b, n, twiddles, dst, false);
}

// First pass of the block radix transform: the input is already in bit-reversed order,
// so butterfly k takes its four neighbours 4k, 4k + 2, 4k + 1, 4k + 3 (residues 0 to 3).
// Two butterflies per pair, each element loaded as a 16-byte piece.
template <bool Inv>
void firstPassNeighbours(const double* data, double* b, std::size_t n) {
  for (std::size_t e = 0; e < n; e += 8) {
    CCxPair a[4];
#pragma GCC unroll 4
    for (int t = 0; t < 4; ++t) {
      const std::size_t pos = static_cast<std::size_t>(((t & 1) << 1) | (t >> 1));
      const double* p = data + 2 * (e + pos);
      a[t] = {
          _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 8), 1)};
    }
    CCxPair o[4];
    radix4<Inv>(a[0], a[1], a[2], a[3], o, 1);
    storeQuadGroups(o, b + 2 * e, b + 2 * (e + 4));
  }
}

template <bool Inv>
void blockRadixWide(double* data, std::int64_t count, const double* twiddles, double* work,
                    std::int32_t flag) {
  const auto n = static_cast<std::size_t>(count);
  const bool aligned = (reinterpret_cast<std::uintptr_t>(data) & 31) == 0;
  double* b = aligned ? data : work;
  firstPassNeighbours<Inv>(data, b, n);
  const bool split = flag != 1;
  widePassesAfterFirst<Inv>(b, n, twiddles, data, split);
  if (split && b != data) __builtin_memcpy(data, b, 16 * n);
}

}  // namespace

void fftComplexForward(const double* src, double* dst, std::int32_t n, const double* twiddles,
                       const std::uint32_t* bitRev, double* work) {
  complexFftWide<false>(src, dst, n, twiddles, bitRev, work);
}

void fftComplexInverse(const double* src, double* dst, std::int32_t n, const double* twiddles,
                       const std::uint32_t* bitRev, double* work) {
  complexFftWide<true>(src, dst, n, twiddles, bitRev, work);
}

void fftBlockRadixFwd(double* data, std::int64_t n, const double* twiddles, double* work,
                      std::int32_t flag) {
  blockRadixWide<false>(data, n, twiddles, work, flag);
}
void fftBlockRadixInv(double* data, std::int64_t n, const double* twiddles, double* work,
                      std::int32_t flag) {
  blockRadixWide<true>(data, n, twiddles, work, flag);
}

}  // namespace zun::ZUN_FFT_NS

#endif  // ZUN_FFT_AVX
