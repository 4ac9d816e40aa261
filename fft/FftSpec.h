#pragma once

#include "FftStatus.h"

#include <cstddef>
#include <cstdint>

namespace zun {

// Identifier word of an initialised transform setup.
inline constexpr std::uint32_t fftSpecId = 9;

// The first 136 bytes of the setup memory, at the caller's block advanced to
// a 64-byte boundary; the tables follow in the same block. The layout is shared by the
// real transforms and the large engine, so the offsets are fixed.
struct CFFTSpec {
  std::uint32_t id;            // 9 once initialised
  std::int32_t order;          // n: N = 2^n real samples
  std::uint32_t fwdScaleFlag;  // 1: the forward transform multiplies by scale
  std::uint32_t invScaleFlag;  // 1: the inverse transform multiplies by scale
  double scale;                // 0.0 when neither direction scales
  std::uint32_t hint;          // stored, read by nothing
  std::int32_t workBytes;      // work memory from a 64-byte aligned start; 0 when none
  std::uint32_t reserved32;
  std::uint32_t builtFor;  // fftSpecBuiltFor(variant, order) of the tables behind

  std::uint32_t* bitRevTable;  // complex and large ranges
  double* twiddleTable;        // half-size (or innermost) complex transform
  void* reserved56;
  void* reserved64;
  double* recombFwdTable;
  double* recombInvTable;
  std::uint8_t reserved88[24];
  double* levelTwiddles[3];  // large range only, level 0 first
};

static_assert(sizeof(CFFTSpec) == 136);
static_assert(offsetof(CFFTSpec, scale) == 16);
static_assert(offsetof(CFFTSpec, workBytes) == 28);
static_assert(offsetof(CFFTSpec, builtFor) == 36);
static_assert(offsetof(CFFTSpec, bitRevTable) == 40);
static_assert(offsetof(CFFTSpec, twiddleTable) == 48);
static_assert(offsetof(CFFTSpec, recombFwdTable) == 72);
static_assert(offsetof(CFFTSpec, recombInvTable) == 80);
static_assert(offsetof(CFFTSpec, levelTwiddles) == 112);

inline constexpr std::int32_t fftMaxOrder = 28;

// The band limits, table forms and table sizes of a setup are those of the variant and
// the order it was built for. The transforms refuse a record whose variant or order no
// longer matches this word (a variant switched after the setup was built, or an order
// changed by hand), rather than read tables that are too small or of another form.
inline constexpr std::uint32_t fftSpecBuiltFor(int variant, std::int32_t order) {
  return 0x5A000000u | (static_cast<std::uint32_t>(variant + 1) << 8) |
         static_cast<std::uint32_t>(order & 0xFF);
}

// Which routine serves a real transform of a given order in a variant.
enum class EFftBand {
  realKernel,     // fixed-size real kernel only
  complexKernel,  // half-size fixed-size complex kernel plus recombination
  complexFft,     // half-size complex FFT of the middle orders plus recombination
  large,          // the cache-blocked large engine (not available yet)
};

EFftBand fftBandOf(int variant, std::int32_t order);
// Lowest order whose recombination tables take the two-level form.
std::int32_t fftTwoLevelRecombOrder(int variant);
// Last order served by the half-size complex FFT (the last middle order).
std::int32_t fftLastMiddleOrder(int variant);
// Whether the large engine is built; until it is, its orders are refused.
inline constexpr bool fftLargeEngineAvailable = false;

// Sizes of the large range (spec core bytes K and work bytes W, before the recombination
// tables and slack), by the variant's split tables. Not reachable through fftGetSizes
// until the large engine exists.
void fftLargeGetSizes(int variant, std::int32_t m, std::uint32_t* specBytes,
                      std::uint32_t* initBytes, std::int32_t* workBytes);

// Sizes of any order from 0 to 28 in the variant, without checks and including the
// large range (what fftGetSizes will report once the large engine exists).
void fftComputeSizes(int variant, std::int32_t order, std::uint32_t* specBytes,
                     std::uint32_t* initBytes, std::int32_t* workBytes);

// Common implementations of the two transform setup operations; the variant members
// below bind their variant.
FftStatus fftGetSizesFor(int variant, std::int32_t order, std::int32_t flag, std::int32_t hint,
                         std::uint32_t* specBytes, std::uint32_t* initBytes,
                         std::int32_t* workBytes);
FftStatus fftInitSpecFor(int variant, CFFTSpec** spec, std::int32_t order, std::int32_t flag,
                         std::int32_t hint, std::uint8_t* specMemory, std::uint8_t* initBuffer);

#define ZUN_FFT_SPEC_MEMBERS                                                                       \
  FftStatus fftGetSizes(std::int32_t order, std::int32_t flag, std::int32_t hint,                  \
                        std::uint32_t* specBytes, std::uint32_t* initBytes,                        \
                        std::int32_t* workBytes);                                                  \
  FftStatus fftInitSpec(CFFTSpec** spec, std::int32_t order, std::int32_t flag, std::int32_t hint, \
                        std::uint8_t* specMemory, std::uint8_t* initBuffer);

namespace v0 {
ZUN_FFT_SPEC_MEMBERS
}
namespace v1 {
ZUN_FFT_SPEC_MEMBERS
}
namespace v2 {
ZUN_FFT_SPEC_MEMBERS
}
namespace v3 {
ZUN_FFT_SPEC_MEMBERS
}
namespace v4 {
ZUN_FFT_SPEC_MEMBERS
}

#undef ZUN_FFT_SPEC_MEMBERS

}  // namespace zun
