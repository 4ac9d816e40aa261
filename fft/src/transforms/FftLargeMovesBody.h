// Bit-reversal permutations and tile copies of the large transform, compiled per variant
// by FftForEachVariant.h (no include guard on purpose). They move 16-byte points without
// looking at their values; caller data may sit at any byte address, so every point goes
// through an unaligned 16-byte move.

#include "transforms/FftLarge.h"

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace zun::ZUN_FFT_NS {
namespace {

constexpr int kMoveLanes = ZUN_FFT_AVX ? 4 : 2;

ZUN_FFT_INLINE __m128d loadPoint(const double* base, std::size_t point) {
  return _mm_loadu_pd(base + 2 * point);
}
ZUN_FFT_INLINE void storePoint(double* base, std::size_t point, __m128d v) {
  _mm_storeu_pd(base + 2 * point, v);
}

// rev_2 of the two bits of t.
constexpr std::size_t rev2(std::size_t t) {
  return ((t & 1) << 1) | (t >> 1);
}

// The 16 points of block x: (t, l) at t n/4 + 4x + l.
ZUN_FFT_INLINE void readBlock(const double* data, std::size_t quarter, std::size_t x, __m128d* v) {
#pragma GCC unroll 4
  for (std::size_t t = 0; t < 4; ++t)
#pragma GCC unroll 4
    for (std::size_t l = 0; l < 4; ++l) v[4 * t + l] = loadPoint(data, t * quarter + 4 * x + l);
}
// Writes the points read from a block as block y, transposed with both coordinates
// bit-reversed: point (t, l) goes to (rev2(l), rev2(t)).
ZUN_FFT_INLINE void writeBlockReversed(double* data, std::size_t quarter, std::size_t y,
                                       const __m128d* v) {
#pragma GCC unroll 4
  for (std::size_t t = 0; t < 4; ++t)
#pragma GCC unroll 4
    for (std::size_t l = 0; l < 4; ++l)
      storePoint(data, rev2(l) * quarter + 4 * y + rev2(t), v[4 * t + l]);
}

ZUN_FFT_INLINE void swapPoints(double* data, std::size_t a, std::size_t b) {
  const __m128d va = loadPoint(data, a), vb = loadPoint(data, b);
  storePoint(data, a, vb);
  storePoint(data, b, va);
}

}  // namespace

void fftBitReverseInPlace(double* data, std::int64_t count, const std::uint32_t* starts) {
  const auto n = static_cast<std::size_t>(count);
  if (n == 8) {
    swapPoints(data, 1, 4);
    swapPoints(data, 3, 6);
    return;
  }
  const std::size_t quarter = n / 4;
  for (std::size_t x = n / 16; x-- > 0;) {
    const std::size_t y = x == 0 ? 0 : starts[x] / 8;
    if (y < x) continue;
    __m128d a[16];
    readBlock(data, quarter, x, a);
    if (y == x) {
      writeBlockReversed(data, quarter, x, a);
    } else {
      __m128d b[16];
      readBlock(data, quarter, y, b);
      writeBlockReversed(data, quarter, y, a);
      writeBlockReversed(data, quarter, x, b);
    }
  }
}

void fftBitReverseCopy(const double* src, double* dst, std::int64_t count,
                       const std::uint32_t* starts) {
  const auto n = static_cast<std::size_t>(count);
  if (n == 8) {
    static constexpr std::size_t from[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (std::size_t k = 0; k < 8; ++k) storePoint(dst, k, loadPoint(src, from[k]));
    return;
  }
  const std::size_t quarter = n / 4;
  __m128d v[16];
  // Up to 1 MiB the source is read in order; above it the destination is written in order.
  if (n <= 65536) {
    for (std::size_t x = n / 16; x-- > 0;) {
      readBlock(src, quarter, x, v);
      writeBlockReversed(dst, quarter, x == 0 ? 0 : starts[x] / 8, v);
    }
  } else {
    for (std::size_t x = n / 16; x-- > 0;) {
      readBlock(src, quarter, x == 0 ? 0 : starts[x] / 8, v);
      writeBlockReversed(dst, quarter, x, v);
    }
  }
}

void fftSwapPairs(double* data, std::int64_t count, const std::uint32_t* pairs) {
  if (count < 4) return;
  const auto h = static_cast<std::size_t>(count) / 2;
  std::size_t i = 0;
  // Pairs of base points e < f: their four points each go to the other's.
  for (; pairs[i] != 0; i += 2) {
    const std::size_t e = pairs[i] / 2, f = pairs[i + 1] / 2;
    swapPoints(data, e, f);
    swapPoints(data, e + 1, f + h);
    swapPoints(data, e + h, f + 1);
    swapPoints(data, e + h + 1, f + h + 1);
  }
  // The ending 0 and every single after it mirror themselves: only the two middle points
  // change places.
  do {
    const std::size_t c = pairs[i] / 2;
    swapPoints(data, c + 1, c + h);
    ++i;
  } while (pairs[i] != 0);
}

void fftTileGather(const double* array, double* buffer, std::int64_t stride, std::int64_t rows,
                   std::int32_t rowLen) {
  if (rows < 1 || rowLen < 1) return;
  const auto len = static_cast<std::size_t>(rowLen);
  for (std::int64_t r = 0; r < rows; ++r) {
    const double* from = array + 2 * static_cast<std::size_t>(r * stride);
    double* to = buffer + 2 * static_cast<std::size_t>(r) * len;
    __builtin_memcpy(to, from, 16 * len);
  }
}

void fftTileScatter(double* array, const double* buffer, std::int64_t stride, std::int64_t rows,
                    std::int32_t rowLen, std::int32_t convert) {
  if (rows < 1 || rowLen < 1) return;
  const auto len = static_cast<std::size_t>(rowLen);
  constexpr std::size_t w = kMoveLanes;
  for (std::int64_t r = 0; r < rows; ++r) {
    double* to = array + 2 * static_cast<std::size_t>(r * stride);
    const double* from = buffer + 2 * static_cast<std::size_t>(r) * len;
    if (!convert) {
      __builtin_memcpy(to, from, 16 * len);
      continue;
    }
    // Each lane group: W real parts, then W imaginary parts, out as W points.
    for (std::size_t p = 0; p < len; p += w, from += 2 * w, to += 2 * w) {
#pragma GCC unroll 4
      for (std::size_t l = 0; l < w; ++l) {
        fftStoreDouble(to + 2 * l, from[l]);
        fftStoreDouble(to + 2 * l + 1, from[w + l]);
      }
    }
  }
}

}  // namespace zun::ZUN_FFT_NS
