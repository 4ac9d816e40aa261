#pragma once

#include "FftSpec.h"

#include <cstdint>

namespace zun {

// Table builders of a transform setup. Each writes its table at dest and returns the
// address at which the next table may begin (64-byte aligned). They check nothing.
// The builders whose layout depends on the code variant take it as first argument.

// Built-in quarter-wave sine table of order 10: sin(2 pi k / 1024), k = 0 .. 256.
extern const double fftSineTable10[257];
inline constexpr std::int32_t fftSineTable10Order = 10;

// Quarter-wave sine table of order n (N/4 + 1 values), for n >= 11.
std::uint8_t* fftMakeSineTable(std::int32_t n, double* dest);

// Twiddle table of the complex FFT of order m in the variant's stage plan.
std::uint8_t* fftMakeTwiddleTable(int variant, std::int32_t m, const double* sine,
                                  std::int32_t sineOrder, double* dest);

// Recombination tables of the real transform of order n, small or two-level form.
std::uint8_t* fftMakeRecombTableFwd(int variant, std::int32_t n, const double* sine,
                                    std::int32_t sineOrder, double* dest);
std::uint8_t* fftMakeRecombTableInv(int variant, std::int32_t n, const double* sine,
                                    std::int32_t sineOrder, double* dest);

// Bit-reversal tables.
std::uint8_t* fftMakeBitRevTable(std::int32_t m, std::uint32_t* dest);
std::uint8_t* fftMakeBitRevTable2(std::int32_t m, std::int32_t g, std::uint32_t* dest);
std::uint8_t* fftMakeBitRevPairs(std::int32_t b, std::uint32_t* dest);

// Twiddle tables of a large complex transform of order m at split level `level` and of
// every level inside it, from dest on: the innermost transform's plain table (whose
// address goes to spec->twiddleTable), the inner level's table, then this level's
// table (spec->levelTwiddles[level]). Raises spec->workBytes to what the rows and tiles
// need. Returns the address behind this level's table (16 * 2^(m-1) bytes reserved).
std::uint8_t* fftLargeMakeTwiddles(int variant, CFFTSpec* spec, std::int32_t m, const double* sine,
                                   std::int32_t sineOrder, std::int32_t level, std::uint8_t* dest);

// Stage plan of the twiddle table and of the complex FFT of order m: the bits consumed by
// each stage, first stage first. Returns the number of stages (at most 16).
int fftTwiddlePlan(int variant, std::int32_t m, int stageBits[16]);

// Twiddle group width: 2 in variants 0 to 3, 4 in variant 4.
inline int fftTwiddleGroupWidth(int variant) {
  return variant == 4 ? 4 : 2;
}

}  // namespace zun
