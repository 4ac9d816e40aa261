#pragma once

// The plan of the large complex transforms, per code variant: how a transform of order o
// is split into rows and columns, where the rows stop being split, and the switches of
// its bit reversal. The setup sizes and fills the tables from these values and the
// engine walks them with the same values, so both read them from here.

#include <cstdint>

namespace zun {

struct CFftLargeSplit {
  std::int32_t split;      // k: 2^k rows (and the last k radix-2 levels run across them)
  std::int32_t tileOrder;  // t: a column tile holds 2^t points (16 * 2^t bytes of work)
};

// Split of a level of order o (15 to 30 in variants 0 and 1, 17 to 30 in variants 2
// and 3, 18 to 30 in variant 4); 0 / 0 where no level of that order occurs.
constexpr CFftLargeSplit fftLargeSplit(int variant, std::int32_t o) {
  switch (variant) {
    case 2:
      if (o < 17 || o > 30) return {0, 0};
      if (o <= 19) return {6, 10};
      if (o == 20) return {7, 11};
      return {8, 13};
    case 3:
      if (o < 17 || o > 30) return {0, 0};
      if (o <= 18) return {6, 10};
      return {8, 13};
    case 4:
      if (o < 18 || o > 30) return {0, 0};
      if (o <= 21) return {4, 9};
      return {8, 13};
    default:
      if (o < 15 || o > 30) return {0, 0};
      if (o == 15) return {4, 8};
      if (o <= 18) return {4, 10};
      if (o <= 20) return {6, 13};
      return {8, 14};
  }
}

// Largest row order transformed in one piece (with a plain twiddle table); a longer row
// is split again, one level further in.
constexpr std::int32_t fftLargeBlockLimit(int variant) {
  return variant == 4 ? 17 : (variant >= 2 ? 16 : 14);
}

// Complex orders from which the bit reversal goes through square tiles (below it, point
// by point with the start table).
constexpr std::int32_t fftLargeTileReversalOrder(int variant) {
  return variant <= 1 ? 19 : 18;
}

// Side of a bit-reversal tile: 2^b points.
constexpr std::int32_t fftLargeTileSideOrder(int variant) {
  return variant <= 1 ? 6 : 5;
}

// Tile-wise reversal straight from source to destination below this order (when they
// differ); never in variants 0 and 1.
constexpr std::int32_t fftLargeDirectTileLimit(int variant) {
  return variant <= 1 ? 0 : (variant == 2 ? 22 : 23);
}

// Points per copy call when the source is first copied into the destination.
constexpr std::int64_t fftLargeCopyChunkPoints(int variant) {
  return variant <= 1 ? (std::int64_t(1) << 19)
                      : (variant == 2 ? (std::int64_t(1) << 22) : (std::int64_t(1) << 23));
}

// Smallest work of an order whose bit reversal goes through tiles: two tile buffers.
constexpr std::int64_t fftLargeTileReversalWork(int variant) {
  return 2 * 16 * (std::int64_t(1) << (2 * fftLargeTileSideOrder(variant)));
}

}  // namespace zun
