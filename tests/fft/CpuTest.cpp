#include "FftCpu.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <utility>

namespace zun {
namespace {

constexpr std::uint32_t bit(int n) {
  return std::uint32_t(1) << n;
}

// Plays a processor from a table of identification results.
class CFakeCpu final : public CCpuIdProvider {
public:
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::array<std::uint32_t, 4>> leaves;
  std::uint64_t xcr0 = 0;
  mutable int calls = 0;
  mutable int xcrReads = 0;

  CFakeCpu(std::uint32_t maxLeaf, bool intel) {
    if (intel)
      leaves[{0, 0}] = {maxLeaf, 0x756e6547, 0x6c65746e, 0x49656e69};  // GenuineIntel
    else
      leaves[{0, 0}] = {maxLeaf, 0x68747541, 0x444d4163, 0x69746e65};  // AuthenticAMD
  }

  void setLeaf1(std::uint32_t eax, std::uint32_t ecx, std::uint32_t edx) {
    leaves[{1, 0}] = {eax, 0, ecx, edx};
  }

  void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t subleaf) const override {
    ++calls;
    const auto it = leaves.find({leaf, subleaf});
    for (int i = 0; i < 4; ++i) regs[i] = it == leaves.end() ? 0 : it->second[i];
  }

  std::uint64_t readXcr0() const override {
    ++xcrReads;
    return xcr0;
  }
};

// Baseline x86-64: MMX, SSE, SSE2.
constexpr std::uint32_t baseEdx = bit(23) | bit(25) | bit(26);

class CpuTest : public ::testing::Test {
protected:
  void TearDown() override { cpuSetIdProvider(nullptr); }
};

TEST_F(CpuTest, FeatureMaskTakesEveryBitFromItsRegister) {
  CFakeCpu cpu(7, true);
  // Every leaf-1 feature, OSXSAVE and AVX with the OS saving the AVX state, family 6.
  const std::uint32_t ecx = bit(0) | bit(9) | bit(22) | bit(19) | bit(20) | bit(28) | bit(27) |
                            bit(25) | bit(1) | bit(30) | bit(29) | bit(12);
  cpu.setLeaf1(0x000906EA, ecx, baseEdx);
  cpu.leaves[{7, 0}] = {0, bit(5) | bit(3) | bit(8), 0, 0};
  cpu.xcr0 = 0x7;
  cpuSetIdProvider(&cpu);
  std::uint64_t mask = 0;
  EXPECT_EQ(cpuGetFeatureMask(&mask), 1);
  EXPECT_EQ(mask, 0xEFFFu);  // all but the family-11 bit

  // Cached: a second call does not ask the processor again.
  const int calls = cpu.calls;
  std::uint64_t again = 0;
  EXPECT_EQ(cpuGetFeatureMask(&again), 1);
  EXPECT_EQ(again, mask);
  EXPECT_EQ(cpu.calls, calls);
}

TEST_F(CpuTest, FeatureMaskSpecialBits) {
  struct Case {
    const char* name;
    std::uint32_t family;
    std::uint32_t ecx;
    std::uint32_t leaf7ebx;
    std::uint64_t xcr0;
    std::uint32_t ext20000001edx;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"AVX without OSXSAVE: bit 9 not asked", 6, bit(28), 0, 7, 0, 0x107},
      {"AVX, OSXSAVE, OS saves only SSE state", 6, bit(28) | bit(27), 0, 0x3, 0, 0x107},
      {"AVX, OSXSAVE, OS saves AVX state", 6, bit(28) | bit(27), 0, 0x6, 0, 0x307},
      {"AVX2 set without FMA", 6, 0, bit(5) | bit(3) | bit(8), 0, 0, 0x7},
      {"FMA and AVX2 without BMI2", 6, bit(12), bit(5) | bit(3), 0, 0, 0x7},
      {"FMA, AVX2, BMI1, BMI2", 6, bit(12), bit(5) | bit(3) | bit(8), 0, 0, 0x8007},
      {"family 11 with its extension", 11, 0, 0, 0, bit(1), 0x1007},
      {"family 10 ignores that leaf", 10, 0, 0, 0, bit(1), 0x7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeCpu cpu(7, true);
    cpu.setLeaf1(c.family << 8, c.ecx, baseEdx);
    cpu.leaves[{7, 0}] = {0, c.leaf7ebx, 0, 0};
    cpu.leaves[{0x20000001, 0}] = {0, 0, 0, c.ext20000001edx};
    cpu.xcr0 = c.xcr0;
    cpuSetIdProvider(&cpu);
    std::uint64_t mask = 0;
    cpuGetFeatureMask(&mask);
    EXPECT_EQ(mask, c.expected);
    if (!(c.ecx & bit(27))) {
      EXPECT_EQ(cpu.xcrReads, 0);
    }
  }
}

TEST_F(CpuTest, SelectVariantFollowsTheFeatureRules) {
  struct Case {
    const char* name;
    bool intel;
    std::uint32_t ecx;
    std::uint64_t xcr0;
    std::int32_t variant;
    std::uint64_t enabled;
    FftStatus status;
  };
  const std::uint32_t sse41 = bit(0) | bit(9) | bit(19);
  const Case cases[] = {
      {"AVX with OS support", true, sse41 | bit(28) | bit(27) | bit(22), 0x6, 4, 0x35F, statusOk},
      {"AVX without OS support falls to SSE4.1", true, sse41 | bit(28) | bit(27) | bit(22), 0x0, 3,
       0x5F, statusOk},
      {"SSE4.1", true, sse41 | bit(20), 0, 3, 0xDF, statusOk},
      {"MOVBE and SSSE3", true, bit(0) | bit(9) | bit(22), 0, 2, 0x1F, statusOk},
      {"SSSE3 only", true, bit(9), 0, 2, 0x17, statusOk},
      {"SSE3 only", true, bit(0), 0, 1, 0xF, statusOk},
      {"MOVBE alone", true, bit(22), 0, 0, 0x7, statusCpuUnsupported},
      {"no SSE3", true, 0, 0, 0, 0x7, statusCpuUnsupported},
      {"no SSE3, other vendor", false, 0, 0, 0, 0x7, statusNotIntel},
      {"AVX, other vendor", false, sse41 | bit(28) | bit(27), 0x6, 4, 0x35F, statusNotIntel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeCpu cpu(7, c.intel);
    cpu.setLeaf1(0x600, c.ecx, baseEdx);
    cpu.xcr0 = c.xcr0;
    cpuSetIdProvider(&cpu);
    EXPECT_EQ(cpuSelectVariant(), c.status);
    EXPECT_EQ(cpuGetVariant(), c.variant);
    EXPECT_EQ(cpuGetEnabledMask(), c.enabled);
  }
}

TEST_F(CpuTest, SelectVariantMasksOutTheBitsOfHigherLevels) {
  // Every feature set: variant 4 drops MOVBE, the family-11 bit and the AVX2 set.
  CFakeCpu cpu(7, true);
  cpu.setLeaf1(0xB00, 0xFFFFFFFFu, 0xFFFFFFFFu);
  cpu.leaves[{7, 0}] = {0, 0xFFFFFFFFu, 0, 0};
  cpu.leaves[{0x20000001, 0}] = {0, 0, 0, 0xFFFFFFFFu};
  cpu.xcr0 = 0x7;
  cpuSetIdProvider(&cpu);
  EXPECT_EQ(cpuSelectVariant(), statusOk);
  EXPECT_EQ(cpuGetVariant(), 4);
  EXPECT_EQ(cpuGetEnabledMask(), 0x6FDFu);
  EXPECT_EQ(cpuTestEnabledMask(0x300), 1);
  EXPECT_EQ(cpuTestEnabledMask(0x320), 0);
}

TEST_F(CpuTest, SelectByTypeFollowsItsTable) {
  struct Row {
    std::int32_t type;
    std::int32_t variant;
    std::uint64_t mask;
  };
  const Row rows[] = {
      {0, 1, 0xF},    {32, 1, 0xF},   {66, 1, 0xF},   {33, 2, 0x1F},  {34, 2, 0x1F}, {36, 2, 0x1F},
      {67, 2, 0x1F},  {35, 3, 0x5F},  {68, 3, 0x5F},  {37, 3, 0xDF},  {69, 3, 0xDF}, {38, 3, 0xCDF},
      {71, 3, 0xCDF}, {70, 4, 0xFDF}, {73, 4, 0xFDF}, {74, 4, 0xFDF},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    cpuSetIdProvider(nullptr);
    EXPECT_EQ(cpuSelectVariantByType(r.type), statusOk);
    EXPECT_EQ(cpuGetVariant(), r.variant);
    EXPECT_EQ(cpuGetEnabledMask(), r.mask);
    // The feature cache now reports the type's mask instead of the processor's.
    std::uint64_t mask = 0;
    EXPECT_EQ(cpuGetFeatureMask(&mask), 1);
    EXPECT_EQ(mask, r.mask);
    std::uint64_t word = 0;
    EXPECT_EQ(cpuQueryFeatures(&word, nullptr), statusOk);
    EXPECT_EQ(word, r.mask);
  }
}

TEST_F(CpuTest, SelectByTypeUnknownAndUnsupportedCodes) {
  CFakeCpu cpu(7, true);
  cpu.setLeaf1(0x600, bit(0), baseEdx);
  cpuSetIdProvider(&cpu);
  ASSERT_EQ(cpuSelectVariantByType(70), statusOk);

  // Unknown codes change nothing, not even the feature cache.
  for (std::int32_t type : {12, 31, 39, 63, 72, 75, 97, -2, 1000}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(cpuSelectVariantByType(type), statusUnknownType);
    EXPECT_EQ(cpuGetVariant(), 4);
    EXPECT_EQ(cpuGetEnabledMask(), 0xFDFu);
  }

  // Unsupported codes keep variant and mask but cache the enabled mask as features.
  cpuSetIdProvider(&cpu);
  for (std::int32_t type : {1, 5, 11, 64, 65, 96}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(cpuSelectVariantByType(type), statusCpuUnsupported);
    EXPECT_EQ(cpuGetVariant(), 0);
    EXPECT_EQ(cpuGetEnabledMask(), 7u);
    std::uint64_t mask = 0;
    cpuGetFeatureMask(&mask);
    EXPECT_EQ(mask, 7u);
  }

  // -1 selects from the processor (SSE3 only here).
  cpuSetIdProvider(&cpu);
  EXPECT_EQ(cpuSelectVariantByType(-1), statusOk);
  EXPECT_EQ(cpuGetVariant(), 1);
  EXPECT_EQ(cpuGetEnabledMask(), 0xFu);
}

TEST_F(CpuTest, QueryFeaturesRawLeafOnRequest) {
  CFakeCpu cpu(7, true);
  cpu.setLeaf1(0x600, bit(0), baseEdx);
  cpu.leaves[{4, 1}] = {0x11, 0x22, 0x33, 0x44};
  cpuSetIdProvider(&cpu);

  std::uint64_t word = 0;
  std::memcpy(&word, "getinfoa", 8);
  std::uint32_t regs[4] = {4, 99, 1, 99};
  EXPECT_EQ(cpuQueryFeatures(&word, regs), statusOk);
  EXPECT_EQ(word, 0xFu);
  EXPECT_EQ(regs[0], 0x11u);
  EXPECT_EQ(regs[1], 0x22u);
  EXPECT_EQ(regs[2], 0x33u);
  EXPECT_EQ(regs[3], 0x44u);

  // Any other content of the mask word: the array receives leaf 1.
  std::memcpy(&word, "getinfob", 8);
  std::uint32_t regs1[4] = {4, 0, 1, 0};
  EXPECT_EQ(cpuQueryFeatures(&word, regs1), statusOk);
  EXPECT_EQ(regs1[0], 0x600u);
  EXPECT_EQ(regs1[2], bit(0));
  EXPECT_EQ(regs1[3], baseEdx);

  EXPECT_EQ(cpuQueryFeatures(nullptr, regs1), statusNullPointer);
  EXPECT_EQ(cpuQueryFeatures(&word, nullptr), statusOk);
}

TEST_F(CpuTest, LargestCacheFromLeaf4) {
  CFakeCpu cpu(0x16, true);
  auto level = [](std::uint32_t type, std::uint32_t ways, std::uint32_t parts, std::uint32_t line,
                  std::uint32_t sets) {
    return std::array<std::uint32_t, 4>{type, ((ways - 1) << 22) | ((parts - 1) << 12) | (line - 1),
                                        sets - 1, 0};
  };
  cpu.leaves[{4, 0}] = level(1, 8, 1, 64, 64);      // 32 KB data
  cpu.leaves[{4, 1}] = level(2, 64, 1, 64, 4096);   // 16 MB instruction: skipped
  cpu.leaves[{4, 2}] = level(3, 4, 1, 64, 1024);    // 256 KB unified
  cpu.leaves[{4, 3}] = level(3, 12, 1, 64, 8192);   // 6 MB unified
  cpu.leaves[{4, 4}] = {0, 0, 0, 0};                // end
  cpu.leaves[{4, 5}] = level(3, 16, 1, 64, 65536);  // behind the end: not read
  cpuSetIdProvider(&cpu);

  std::int32_t size = -1;
  EXPECT_EQ(cpuGetLargestCacheSize(&size), statusOk);
  EXPECT_EQ(size, 6 * 1024 * 1024);
  const int calls = cpu.calls;
  size = -1;
  EXPECT_EQ(cpuGetLargestCacheSize(&size), statusOk);
  EXPECT_EQ(size, 6 * 1024 * 1024);
  EXPECT_EQ(cpu.calls, calls);
  EXPECT_EQ(cpuGetLargestCacheSize(nullptr), statusNullPointer);
}

TEST_F(CpuTest, LargestCacheFailuresAreRemembered) {
  struct Case {
    const char* name;
    std::uint32_t maxLeaf;
    bool intel;
    std::array<std::uint32_t, 4> leaf2;
    FftStatus status;
    std::int32_t size;
  };
  const Case cases[] = {
      {"leaf 2: 0x49 row precedes 0x43", 2, true, {0x00492C01, 0x43, 0, 0}, statusOk, 4096 * 1024},
      {"leaf 2: descriptor in edx", 3, true, {0x01, 0, 0, 0x3A000000}, statusOk, 192 * 1024},
      {"leaf 2 must be read twice", 2, true, {0x00492C02, 0, 0, 0}, statusNoCacheInfo, 0},
      {"leaf 2: empty registers ignored", 2, true, {0x01, 0x80000049, 0, 0}, statusNoCacheInfo, 0},
      {"leaf 2: unknown descriptors", 2, true, {0x00010101, 0, 0, 0}, statusNoCacheInfo, 0},
      {"highest leaf 1", 1, true, {0x00492C01, 0, 0, 0}, statusCpuUnsupported, 0},
      {"other vendor", 2, false, {0x00492C01, 0, 0, 0}, statusCpuUnsupported, 0},
      {"leaf 4 without data caches", 4, true, {0, 0, 0, 0}, statusNoCacheInfo, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CFakeCpu cpu(c.maxLeaf, c.intel);
    cpu.leaves[{2, 0}] = c.leaf2;
    cpu.leaves[{4, 0}] = {2, 0, 0, 0};  // one instruction cache only
    cpuSetIdProvider(&cpu);
    std::int32_t size = -1;
    EXPECT_EQ(cpuGetLargestCacheSize(&size), c.status);
    EXPECT_EQ(size, c.size);
    const int calls = cpu.calls;
    size = -1;
    EXPECT_EQ(cpuGetLargestCacheSize(&size), c.status);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(cpu.calls, calls);
  }
}

TEST_F(CpuTest, Leaf2TableIsOrderedBySize) {
  int rows = 0;
  std::uint32_t previous = UINT32_MAX;
  for (; rows < 56 && cpuLeaf2Table[rows].descriptor != 0; ++rows) {
    const std::uint32_t bytes = cpuLeaf2Table[rows].bytes;
    EXPECT_LE(bytes, previous) << "row " << rows;
    previous = bytes;
  }
  EXPECT_EQ(rows, 55);
}

TEST_F(CpuTest, EnabledMaskOperations) {
  EXPECT_EQ(cpuGetEnabledMask(), 7u);
  EXPECT_EQ(cpuSetEnabledMask(0x31), statusOk);
  EXPECT_EQ(cpuGetEnabledMask(), 0x31u);
  EXPECT_EQ(cpuTestEnabledMask(0x11), 1);
  EXPECT_EQ(cpuTestEnabledMask(0x13), 0);
  EXPECT_EQ(cpuTestEnabledMask(0), 1);
}

TEST_F(CpuTest, ThisMachineSelectsAUsableVariant) {
  const FftStatus st = cpuSelectVariant();
  EXPECT_TRUE(st == statusOk || st == statusNotIntel);
  EXPECT_GE(cpuGetVariant(), 1);
  EXPECT_LE(cpuGetVariant(), 4);
}

}  // namespace
}  // namespace zun
