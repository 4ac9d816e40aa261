#include "FftCpu.h"

#include <atomic>
#include <cpuid.h>
#include <cstring>

namespace zun {

namespace {

class CNativeCpuIdProvider final : public CCpuIdProvider {
public:
  void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t subleaf) const override {
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    regs[0] = a;
    regs[1] = b;
    regs[2] = c;
    regs[3] = d;
  }

  std::uint64_t readXcr0() const override {
    std::uint32_t lo = 0, hi = 0;
    // Only reached when the processor reports OSXSAVE, so the instruction exists.
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t(hi) << 32) | lo;
  }
};

const CNativeCpuIdProvider nativeProvider;

// Process-wide state. Relaxed atomics: concurrent first calls store the same values.
std::atomic<const CCpuIdProvider*> provider{&nativeProvider};
std::atomic<std::int32_t> variantIndex{0};
std::atomic<std::uint64_t> enabledMask{7};
std::atomic<std::uint64_t> featureCacheMask{0};
std::atomic<std::int32_t> featureCacheValid{0};
std::atomic<std::int32_t> cacheSizeStatus{1};
std::atomic<std::int32_t> cacheSizeBytes{0};

constexpr auto relaxed = std::memory_order_relaxed;

inline bool bit(std::uint32_t word, int n) {
  return ((word >> n) & 1u) != 0;
}

std::int32_t cpuStoreEnabledMask(std::uint64_t mask) {
  enabledMask.store(mask, relaxed);
  return 1;
}

void cpuCacheEnabledMask() {
  featureCacheMask.store(enabledMask.load(relaxed), relaxed);
  featureCacheValid.store(1, relaxed);
}

}  // namespace

void cpuSetIdProvider(const CCpuIdProvider* p) {
  provider.store(p ? p : &nativeProvider, relaxed);
  variantIndex.store(0, relaxed);
  enabledMask.store(7, relaxed);
  featureCacheMask.store(0, relaxed);
  featureCacheValid.store(0, relaxed);
  cacheSizeStatus.store(1, relaxed);
  cacheSizeBytes.store(0, relaxed);
}

std::int32_t cpuGetVariant() {
  return variantIndex.load(relaxed);
}

void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t subleaf) {
  provider.load(relaxed)->cpuId(regs, leaf, subleaf);
}

std::int32_t cpuHasCpuid() {
  return 1;
}

std::int32_t cpuMaxLeaf() {
  std::uint32_t r[4];
  cpuId(r, 0, 0);
  return static_cast<std::int32_t>(r[0]);
}

std::int32_t cpuIsGenuineIntel() {
  std::uint32_t r[4];
  cpuId(r, 0, 0);
  char vendor[12];
  std::memcpy(vendor, &r[1], 4);
  std::memcpy(vendor + 4, &r[3], 4);
  std::memcpy(vendor + 8, &r[2], 4);
  return std::memcmp(vendor, "GenuineIntel", 12) == 0 ? 1 : 0;
}

std::int32_t cpuAvxUsable() {
  std::uint32_t r[4];
  cpuId(r, 1, 0);
  if (!bit(r[2], 27) || !bit(r[2], 28)) return 0;
  const std::uint64_t xcr0 = provider.load(relaxed)->readXcr0();
  return (xcr0 & 6u) == 6u ? 1 : 0;
}

std::int32_t cpuGetFeatureMask(std::uint64_t* mask) {
  if (featureCacheValid.load(relaxed) != 0) {
    if (mask) *mask = featureCacheMask.load(relaxed);
    return 1;
  }
  std::uint32_t r[4];
  cpuId(r, 1, 0);
  const std::uint32_t eax = r[0], ecx = r[2], edx = r[3];
  std::uint64_t m = 0;
  if (bit(edx, 23)) m |= cpuFeatureMmx;
  if (bit(edx, 25)) m |= cpuFeatureSse;
  if (bit(edx, 26)) m |= cpuFeatureSse2;
  if (bit(ecx, 0)) m |= cpuFeatureSse3;
  if (bit(ecx, 9)) m |= cpuFeatureSsse3;
  if (bit(ecx, 22)) m |= cpuFeatureMovbe;
  if (bit(ecx, 19)) m |= cpuFeatureSse41;
  if (bit(ecx, 20)) m |= cpuFeatureSse42;
  if (bit(ecx, 28)) m |= cpuFeatureAvx;
  if (bit(ecx, 27) && bit(ecx, 28) && cpuAvxUsable()) m |= cpuFeatureAvxOs;
  if (bit(ecx, 25)) m |= cpuFeatureAes;
  if (bit(ecx, 1)) m |= cpuFeaturePclmul;
  if (((eax >> 8) & 0xFu) == 11u) {
    std::uint32_t x[4];
    cpuId(x, 0x20000001u, 0);
    if (bit(x[3], 1)) m |= cpuFeatureFamily11;
  }
  if (bit(ecx, 30)) m |= cpuFeatureRdrand;
  if (bit(ecx, 29)) m |= cpuFeatureF16c;
  std::uint32_t l7[4];
  cpuId(l7, 7, 0);
  if (bit(ecx, 12) && bit(l7[1], 5) && bit(l7[1], 3) && bit(l7[1], 8)) m |= cpuFeatureAvx2Set;

  featureCacheMask.store(m, relaxed);
  featureCacheValid.store(1, relaxed);
  if (mask) *mask = m;
  return 1;
}

FftStatus cpuQueryFeatures(std::uint64_t* maskWord, std::uint32_t regs[4]) {
  std::uint64_t m = 0;
  if (cpuGetFeatureMask(&m) != 1) return statusCpuUnsupported;
  if (!maskWord) return statusNullPointer;
  char before[8];
  std::memcpy(before, maskWord, 8);
  *maskWord = m;
  if (regs) {
    if (std::memcmp(before, "getinfoa", 8) == 0)
      cpuId(regs, regs[0], regs[2]);
    else
      cpuId(regs, 1, 0);
  }
  return statusOk;
}

FftStatus cpuSelectVariant() {
  std::uint64_t m = 0;
  const FftStatus query = cpuQueryFeatures(&m, nullptr);
  FftStatus status = statusOk;
  if (query != statusOk) {
    variantIndex.store(0, relaxed);
    cpuStoreEnabledMask(7);
    status = query;
  } else if ((m & cpuFeatureAvx) && (m & cpuFeatureAvxOs)) {
    variantIndex.store(4, relaxed);
    cpuStoreEnabledMask(m & 0x6FDF);
  } else if (m & cpuFeatureSse41) {
    variantIndex.store(3, relaxed);
    cpuStoreEnabledMask(m & 0xCDF);
  } else if (m & cpuFeatureSsse3) {
    variantIndex.store(2, relaxed);
    cpuStoreEnabledMask(m & 0x1F);
  } else if (m & cpuFeatureSse3) {
    variantIndex.store(1, relaxed);
    cpuStoreEnabledMask(m & 0xF);
  } else {
    variantIndex.store(0, relaxed);
    cpuStoreEnabledMask(m & 7);
    status = statusCpuUnsupported;
  }
  if (!cpuIsGenuineIntel()) status = statusNotIntel;
  return status;
}

FftStatus cpuSelectVariantByType(std::int32_t typeCode) {
  std::int32_t variant = -1;
  std::uint64_t mask = 0;
  switch (typeCode) {
    case 0:
    case 32:
    case 66:
      variant = 1;
      mask = 0xF;
      break;
    case 33:
    case 34:
    case 36:
    case 67:
      variant = 2;
      mask = 0x1F;
      break;
    case 35:
    case 68:
      variant = 3;
      mask = 0x5F;
      break;
    case 37:
    case 69:
      variant = 3;
      mask = 0xDF;
      break;
    case 38:
    case 71:
      variant = 3;
      mask = 0xCDF;
      break;
    case 70:
    case 73:
    case 74:
      variant = 4;
      mask = 0xFDF;
      break;
    case -1:
      return cpuSelectVariant();
    default:
      if ((typeCode >= 1 && typeCode <= 11) || typeCode == 64 || typeCode == 65 || typeCode == 96) {
        cpuCacheEnabledMask();
        return statusCpuUnsupported;
      }
      return statusUnknownType;
  }
  variantIndex.store(variant, relaxed);
  cpuStoreEnabledMask(mask);
  cpuCacheEnabledMask();
  return statusOk;
}

FftStatus cpuSetEnabledMask(std::uint64_t mask) {
  cpuStoreEnabledMask(mask);
  return statusOk;
}

std::uint64_t cpuGetEnabledMask() {
  return enabledMask.load(relaxed);
}

std::int32_t cpuTestEnabledMask(std::uint64_t bits) {
  return (enabledMask.load(relaxed) & bits) == bits ? 1 : 0;
}

// Largest first: the first row that matches wins.
const CCpuCacheDescriptor cpuLeaf2Table[56] = {
    {0xEC, 24576 * 1024}, {0xEB, 18432 * 1024}, {0x4D, 16384 * 1024}, {0xEA, 12288 * 1024},
    {0x4C, 12288 * 1024}, {0xE4, 8192 * 1024},  {0xDE, 8192 * 1024},  {0x4B, 8192 * 1024},
    {0x47, 8192 * 1024},  {0x4E, 6144 * 1024},  {0x4A, 6144 * 1024},  {0xE3, 4096 * 1024},
    {0xDD, 4096 * 1024},  {0xD8, 4096 * 1024},  {0x49, 4096 * 1024},  {0x29, 4096 * 1024},
    {0x46, 4096 * 1024},  {0x48, 3072 * 1024},  {0xE2, 2048 * 1024},  {0xDC, 2048 * 1024},
    {0xD7, 2048 * 1024},  {0xD2, 2048 * 1024},  {0x25, 2048 * 1024},  {0x7D, 2048 * 1024},
    {0x85, 2048 * 1024},  {0x45, 2048 * 1024},  {0xD6, 1024 * 1024},  {0xD1, 1024 * 1024},
    {0x23, 1024 * 1024},  {0x87, 1024 * 1024},  {0x7C, 1024 * 1024},  {0x78, 1024 * 1024},
    {0x84, 1024 * 1024},  {0x44, 1024 * 1024},  {0xD0, 512 * 1024},   {0x22, 512 * 1024},
    {0x7B, 512 * 1024},   {0x80, 512 * 1024},   {0x86, 512 * 1024},   {0x3E, 512 * 1024},
    {0x7F, 512 * 1024},   {0x83, 512 * 1024},   {0x43, 512 * 1024},   {0x3D, 384 * 1024},
    {0x21, 256 * 1024},   {0x7A, 256 * 1024},   {0x82, 256 * 1024},   {0x3C, 256 * 1024},
    {0x3F, 256 * 1024},   {0x42, 256 * 1024},   {0x3A, 192 * 1024},   {0x79, 128 * 1024},
    {0x39, 128 * 1024},   {0x3B, 128 * 1024},   {0x41, 128 * 1024},   {0, 0},
};

std::int32_t cpuCacheSizeFromLeaf2(const CCpuCacheDescriptor* table) {
  std::uint32_t r[4];
  cpuId(r, 2, 0);
  if ((r[0] & 0xFFu) != 1u) return -1;
  std::uint8_t bytes[15];
  int count = 0;
  for (int reg = 0; reg < 4; ++reg) {
    if (bit(r[reg], 31)) continue;
    for (int b = (reg == 0 ? 1 : 0); b < 4; ++b)
      bytes[count++] = static_cast<std::uint8_t>(r[reg] >> (8 * b));
  }
  if (count == 0) return -1;
  for (const CCpuCacheDescriptor* row = table; row->descriptor != 0 || row->bytes != 0; ++row) {
    const std::uint8_t d = static_cast<std::uint8_t>(row->descriptor);
    for (int i = 0; i < count; ++i)
      if (bytes[i] == d) return static_cast<std::int32_t>(row->bytes);
  }
  return -1;
}

FftStatus cpuGetLargestCacheSize(std::int32_t* size) {
  if (!size) return statusNullPointer;
  const std::int32_t cached = cacheSizeStatus.load(relaxed);
  if (cached != 1) {
    *size = cacheSizeBytes.load(relaxed);
    return cached;
  }
  FftStatus status = statusCpuUnsupported;
  std::int32_t bytes = 0;
  const std::int32_t maxLeaf = cpuMaxLeaf();
  if (cpuHasCpuid() && maxLeaf >= 2 && cpuIsGenuineIntel()) {
    if (maxLeaf >= 4) {
      std::int32_t largest = 0;
      for (std::uint32_t sub = 0; sub < 32; ++sub) {
        std::uint32_t r[4];
        cpuId(r, 4, sub);
        const std::uint32_t type = r[0] & 0x1Fu;
        if (type == 0) break;
        if (type == 2) continue;
        const std::uint32_t ways = (r[1] >> 22) + 1u;
        const std::uint32_t parts = ((r[1] >> 12) & 0x3FFu) + 1u;
        const std::uint32_t line = (r[1] & 0xFFFu) + 1u;
        const std::uint32_t sets = r[2] + 1u;
        const std::int32_t s = static_cast<std::int32_t>(ways * parts * line * sets);
        if (s > largest) largest = s;
      }
      if (largest == 0) {
        status = statusNoCacheInfo;
      } else {
        status = statusOk;
        bytes = largest;
      }
    } else {
      const std::int32_t s = cpuCacheSizeFromLeaf2(cpuLeaf2Table);
      if (s == -1) {
        status = statusNoCacheInfo;
      } else {
        status = statusOk;
        bytes = s;
      }
    }
  }
  cacheSizeBytes.store(bytes, relaxed);
  cacheSizeStatus.store(status, relaxed);
  *size = bytes;
  return status;
}

}  // namespace zun
