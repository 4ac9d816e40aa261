#pragma once

#include "FftStatus.h"

#include <cstdint>

namespace zun {

// Code variants of the FFT library (the library's one list of them is internal, see its
// README); the process-wide variant index picks the slot of the dispatched entry points.
//   0  baseline x86-64 (SSE2): processors without SSE3
//   1  SSE3
//   2  SSSE3
//   3  SSE4.1 level (code uses nothing beyond SSSE3)
//   4  AVX with operating-system support (never FMA)
inline constexpr int fftVariantCount = 5;

// Feature-mask bits.
inline constexpr std::uint64_t cpuFeatureMmx = 0x1;
inline constexpr std::uint64_t cpuFeatureSse = 0x2;
inline constexpr std::uint64_t cpuFeatureSse2 = 0x4;
inline constexpr std::uint64_t cpuFeatureSse3 = 0x8;
inline constexpr std::uint64_t cpuFeatureSsse3 = 0x10;
inline constexpr std::uint64_t cpuFeatureMovbe = 0x20;
inline constexpr std::uint64_t cpuFeatureSse41 = 0x40;
inline constexpr std::uint64_t cpuFeatureSse42 = 0x80;
inline constexpr std::uint64_t cpuFeatureAvx = 0x100;
inline constexpr std::uint64_t cpuFeatureAvxOs = 0x200;
inline constexpr std::uint64_t cpuFeatureAes = 0x400;
inline constexpr std::uint64_t cpuFeaturePclmul = 0x800;
inline constexpr std::uint64_t cpuFeatureFamily11 = 0x1000;
inline constexpr std::uint64_t cpuFeatureRdrand = 0x2000;
inline constexpr std::uint64_t cpuFeatureF16c = 0x4000;
inline constexpr std::uint64_t cpuFeatureAvx2Set = 0x8000;

// Source of the processor identification. The default reads the real processor;
// tests install their own to play other processors.
class CCpuIdProvider {
public:
  virtual ~CCpuIdProvider() = default;
  // regs receives eax, ebx, ecx, edx of the identification instruction.
  virtual void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t subleaf) const = 0;
  // Extended control register 0 (xgetbv with ecx = 0).
  virtual std::uint64_t readXcr0() const = 0;
};

// Installs a provider (null: the real processor) and forgets every cached answer,
// the variant index and the enabled-feature mask, as at load time: the selected variant
// is deliberately NOT kept (it was chosen from the previous provider's answers) and is 0
// until a selection runs again. Transform setups built before the change serve only
// under the variant that built them; under any other the transforms refuse them.
void cpuSetIdProvider(const CCpuIdProvider* provider);

// Current code variant (0 to 4); 0 until a selection runs.
std::int32_t cpuGetVariant();

FftStatus cpuSelectVariant();
FftStatus cpuSelectVariantByType(std::int32_t typeCode);

std::int32_t cpuGetFeatureMask(std::uint64_t* mask);
FftStatus cpuQueryFeatures(std::uint64_t* maskWord, std::uint32_t regs[4]);
FftStatus cpuGetLargestCacheSize(std::int32_t* size);

FftStatus cpuSetEnabledMask(std::uint64_t mask);
std::uint64_t cpuGetEnabledMask();
std::int32_t cpuTestEnabledMask(std::uint64_t bits);

// Internal steps, exposed for the tests.
void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t subleaf);
std::int32_t cpuHasCpuid();
std::int32_t cpuMaxLeaf();
std::int32_t cpuIsGenuineIntel();
std::int32_t cpuAvxUsable();

// One row of the leaf-2 descriptor table; the table ends with {0, 0}.
struct CCpuCacheDescriptor {
  std::uint32_t descriptor;
  std::uint32_t bytes;
};
extern const CCpuCacheDescriptor cpuLeaf2Table[56];
std::int32_t cpuCacheSizeFromLeaf2(const CCpuCacheDescriptor* table);

}  // namespace zun
