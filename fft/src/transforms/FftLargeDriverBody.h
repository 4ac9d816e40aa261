// The large complex transform, compiled per variant by FftForEachVariant.h (no include
// guard on purpose): a cache-blocked decimation in time in three phases.
//   1. Bit reversal of the whole array into the destination: point by point in 4 x 4
//      blocks for the smaller orders, through square tiles in the work buffer above.
//   2. Rows: 2^k contiguous rows, each transformed on its own by the block radix pass
//      (left split by lanes, and scaled here when the setup asks), or split again.
//   3. Columns: the last k radix-2 levels across the rows, a tile of w columns x 2^k
//      rows at a time, copied into the work buffer, combined by radix-4 / radix-8 passes
//      and copied back (turned into interleaved points at the outermost level only).
// The plan (split, tile order, switches) comes from setup/FftLargePlan.h, the same
// values the setup sized and filled the tables with.

#include "setup/FftLargePlan.h"
#include "transforms/FftComplex.h"
#include "transforms/FftLarge.h"
#include "vector/FftVector.h"

#include <cstddef>
#include <cstdint>

namespace zun::ZUN_FFT_NS {
namespace {

constexpr int kVariant = ZUN_FFT_INDEX;

// Phase 1: the m-bit reversal of src into dst.
void largeBitReverse(const CFFTSpec* spec, const double* src, double* dst, std::int32_t m,
                     double* work) {
  const std::int64_t n = std::int64_t(1) << m;
  const std::uint32_t* table = spec->bitRevTable;
  if (m < fftLargeTileReversalOrder(kVariant)) {
    if (src == dst) {
      fftBitReverseInPlace(dst, n, table);
    } else if (kVariant <= 1 && m >= 17) {
      vecCopyBytes(src, dst, static_cast<std::int32_t>(16 * n));
      fftBitReverseInPlace(dst, n, table);
    } else {
      fftBitReverseCopy(src, dst, n, table);
    }
    return;
  }
  const std::int32_t b = fftLargeTileSideOrder(kVariant);
  const std::int64_t side = std::int64_t(1) << b;
  const std::int64_t tiles = n >> (2 * b);
  const std::int64_t stride = n >> b;  // points between the rows of a tile
  const std::uint32_t* pairs = table + tiles;
  double* first = work;
  double* second = work + 2 * side * side;
  const auto len = static_cast<std::int32_t>(side);
  if (src != dst && m < fftLargeDirectTileLimit(kVariant)) {
    for (std::int64_t u = 0; u < tiles; ++u) {
      fftTileGather(src + 2 * static_cast<std::int64_t>(table[u]), first, stride, side, len);
      fftSwapPairs(first, side * side, pairs);
      fftTileScatter(dst + 2 * u * side, first, stride, side, len, 0);
    }
    return;
  }
  if (src != dst) {
    // Whole chunks: on this path 16 n bytes is always a multiple of the chunk.
    const std::int64_t chunk = fftLargeCopyChunkPoints(kVariant);
    for (std::int64_t at = 0; at < n; at += chunk)
      vecCopyBytes(src + 2 * at, dst + 2 * at, static_cast<std::int32_t>(16 * chunk));
  }
  for (std::int64_t u = 0; u < tiles; ++u) {
    const std::int64_t c = u * side;
    const auto v = static_cast<std::int64_t>(table[u]);
    if (v < c) continue;  // exchanged when its mirror came up
    fftTileGather(dst + 2 * c, first, stride, side, len);
    fftSwapPairs(first, side * side, pairs);
    if (v == c) {
      fftTileScatter(dst + 2 * c, first, stride, side, len, 0);
      continue;
    }
    fftTileGather(dst + 2 * v, second, stride, side, len);
    fftSwapPairs(second, side * side, pairs);
    fftTileScatter(dst + 2 * v, first, stride, side, len, 0);
    fftTileScatter(dst + 2 * c, second, stride, side, len, 0);
  }
}

// Phases 2 and 3 on an array of 2^o points in bit-reversed order, in place.
template <bool Inv>
void largeLevel(const CFFTSpec* spec, double* data, std::int32_t o, std::int32_t level,
                double* work) {
  const CFftLargeSplit sp = fftLargeSplit(kVariant, o);
  const std::int32_t k = sp.split;
  const std::int32_t rowOrder = o - k;
  const std::int64_t rowLen = std::int64_t(1) << rowOrder;
  const std::int64_t rows = std::int64_t(1) << k;
  const bool scaled = (Inv ? spec->invScaleFlag : spec->fwdScaleFlag) != 0;

  for (std::int64_t r = 0; r < rows; ++r) {
    double* row = data + 2 * r * rowLen;
    if (rowOrder > fftLargeBlockLimit(kVariant)) {
      if constexpr (Inv)
        fftLargeInverseStep(spec, row, rowOrder, level + 1, work);
      else
        fftLargeForwardStep(spec, row, rowOrder, level + 1, work);
      continue;
    }
    if constexpr (Inv)
      fftBlockRadixInv(row, rowLen, spec->twiddleTable, work, 0);
    else
      fftBlockRadixFwd(row, rowLen, spec->twiddleTable, work, 0);
    if (scaled) vecScaleInPlace(row, static_cast<std::int32_t>(2 * rowLen), spec->scale);
  }

  const std::int64_t width = std::int64_t(1) << (sp.tileOrder - k);
  const double* p = spec->levelTwiddles[level];
  const std::int32_t convert = level == 0 ? 1 : 0;
  for (std::int64_t c0 = 0; c0 < rowLen; c0 += width) {
    fftTileGather(data + 2 * c0, work, rowLen, rows, static_cast<std::int32_t>(width));
    std::int64_t cnt = width;
    std::int64_t groups = rows;
    for (std::int32_t d = 0; d < k;) {
      const std::int32_t left = k - d;
      if (left == 2 || left == 4 || left == 6) {
        groups /= 4;
        if constexpr (Inv)
          fftLargeRadix4Inv(work, work, static_cast<std::int32_t>(cnt),
                            static_cast<std::int32_t>(groups), p);
        else
          fftLargeRadix4Fwd(work, work, static_cast<std::int32_t>(cnt),
                            static_cast<std::int32_t>(groups), p);
        p += 2 * (groups == 1 ? cnt : 3 * cnt);
        cnt *= 4;
        d += 2;
      } else {
        groups /= 8;
        if constexpr (Inv)
          fftLargeRadix8Inv(work, work, static_cast<std::int32_t>(cnt),
                            static_cast<std::int32_t>(groups), p);
        else
          fftLargeRadix8Fwd(work, work, static_cast<std::int32_t>(cnt),
                            static_cast<std::int32_t>(groups), p);
        p += 2 * 7 * cnt;
        cnt *= 8;
        d += 3;
      }
    }
    fftTileScatter(data + 2 * c0, work, rowLen, rows, static_cast<std::int32_t>(width), convert);
  }
}

template <bool Inv>
void largeTransform(const CFFTSpec* spec, const double* src, double* dst, std::int32_t m,
                    double* work) {
  largeBitReverse(spec, src, dst, m, work);
  largeLevel<Inv>(spec, dst, m, 0, work);
}

}  // namespace

void fftLargeForward(const CFFTSpec* spec, const double* src, double* dst, std::int32_t m,
                     double* work) {
  largeTransform<false>(spec, src, dst, m, work);
}
void fftLargeInverse(const CFFTSpec* spec, const double* src, double* dst, std::int32_t m,
                     double* work) {
  largeTransform<true>(spec, src, dst, m, work);
}
void fftLargeForwardStep(const CFFTSpec* spec, double* row, std::int32_t o, std::int32_t level,
                         double* work) {
  largeLevel<false>(spec, row, o, level, work);
}
void fftLargeInverseStep(const CFFTSpec* spec, double* row, std::int32_t o, std::int32_t level,
                         double* work) {
  largeLevel<true>(spec, row, o, level, work);
}

}  // namespace zun::ZUN_FFT_NS
