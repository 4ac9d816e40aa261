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

}  // namespace zun
