#pragma once

// The bands of orders and the sizes of a transform setup in each code variant, and the
// setup operations of every variant.

#include "FftSpec.h"
#include "dispatch/FftVariants.h"

#include <cstdint>

namespace zun {

// Which routine serves a real transform of a given order in a variant.
enum class EFftBand {
  realKernel,     // fixed-size real kernel only
  complexKernel,  // half-size fixed-size complex kernel plus recombination
  complexFft,     // half-size complex FFT of the middle orders plus recombination
  large,          // the cache-blocked large engine
};

EFftBand fftBandOf(int variant, std::int32_t order);
// Lowest order whose recombination tables take the two-level form.
std::int32_t fftTwoLevelRecombOrder(int variant);
// Last order served by the half-size complex FFT (the last middle order).
std::int32_t fftLastMiddleOrder(int variant);

// Sizes of the large range (spec core bytes K and work bytes W, before the recombination
// tables and slack), by the variant's split tables.
void fftLargeGetSizes(int variant, std::int32_t m, std::uint32_t* specBytes,
                      std::uint32_t* initBytes, std::int32_t* workBytes);

// Sizes of any order from 0 to 28 in the variant, without checks and including the
// large range (what fftGetSizes reports).
void fftComputeSizes(int variant, std::int32_t order, std::uint32_t* specBytes,
                     std::uint32_t* initBytes, std::int32_t* workBytes);

// Common implementations of the two transform setup operations; the variant members
// below bind their variant.
FftStatus fftGetSizesFor(int variant, std::int32_t order, std::int32_t flag, std::int32_t hint,
                         std::uint32_t* specBytes, std::uint32_t* initBytes,
                         std::int32_t* workBytes);
FftStatus fftInitSpecFor(int variant, CFFTSpec** spec, std::int32_t order, std::int32_t flag,
                         std::int32_t hint, std::uint8_t* specMemory, std::uint8_t* initBuffer);

#define ZUN_FFT_SPEC_MEMBERS(family)                                                               \
  FftStatus fftGetSizes(std::int32_t order, std::int32_t flag, std::int32_t hint,                  \
                        std::uint32_t* specBytes, std::uint32_t* initBytes,                        \
                        std::int32_t* workBytes);                                                  \
  FftStatus fftInitSpec(CFFTSpec** spec, std::int32_t order, std::int32_t flag, std::int32_t hint, \
                        std::uint8_t* specMemory, std::uint8_t* initBuffer);

ZUN_FFT_DECLARE_PER_VARIANT(ZUN_FFT_SPEC_MEMBERS)

#undef ZUN_FFT_SPEC_MEMBERS

}  // namespace zun
