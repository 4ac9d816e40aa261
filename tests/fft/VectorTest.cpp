// Scale, zero and copy of every variant: statuses, special cases, and that every
// alignment, size class and streaming decision writes exactly the requested bytes.

#include "FftCpu.h"
#include "dispatch/FftVariants.h"
#include "vector/FftVector.h"
#include "vector/FftVectorCache.h"
#include "support/GuardedArea.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zun {
namespace {

struct CVectorFns {
  int variant;
  FftStatus (*scale)(double*, std::int32_t, double);
  FftStatus (*zero)(double*, std::int32_t);
  FftStatus (*zeroBytes)(void*, std::int32_t);
  FftStatus (*copyBytes)(const void*, void*, std::int32_t);
};

const CVectorFns vectorFns[] = {
#define ZUN_VECTOR_ROW(index, ns) \
  {index, ns::vecScaleInPlace, ns::vecZero, ns::vecZeroBytes, ns::vecCopyBytes},
    ZUN_FFT_ROWS_PER_VARIANT(ZUN_VECTOR_ROW)
#undef ZUN_VECTOR_ROW
};

// A byte area at a chosen offset from a 64-byte boundary with guard bytes (0xA5) on both sides.
class CArea : public test::CGuardedArea {
public:
  CArea(std::size_t bytes, std::size_t offset)
      : CGuardedArea(bytes, offset, 0xA5A5A5A5A5A5A5A5ull) {}
  std::uint8_t* data() { return byteData(); }
};

std::vector<std::uint8_t> pattern(std::size_t bytes, std::uint32_t seed) {
  std::vector<std::uint8_t> v(bytes);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return v;
}

class Vector : public test::CVariantParam {
protected:
  const CVectorFns& fns() const { return vectorFns[GetParam()]; }
};

TEST_P(Vector, ChecksComeBeforeAnyWrite) {
  const auto& f = fns();
  double x[2] = {3.0, 4.0};
  std::uint8_t bytes[2] = {7, 7};
  EXPECT_EQ(statusNullPointer, f.scale(nullptr, 0, 2.0));
  EXPECT_EQ(statusBadLength, f.scale(x, 0, 2.0));
  EXPECT_EQ(statusBadLength, f.scale(x, -3, 0.0));
  EXPECT_EQ(statusNullPointer, f.zero(nullptr, 5));
  EXPECT_EQ(statusBadLength, f.zero(x, 0));
  EXPECT_EQ(statusNullPointer, f.zeroBytes(nullptr, -1));
  EXPECT_EQ(statusBadLength, f.zeroBytes(bytes, 0));
  EXPECT_EQ(statusNullPointer, f.copyBytes(nullptr, bytes, 1));
  EXPECT_EQ(statusNullPointer, f.copyBytes(bytes, nullptr, 1));
  EXPECT_EQ(statusNullPointer, f.copyBytes(nullptr, nullptr, 0));
  EXPECT_EQ(statusBadLength, f.copyBytes(x, bytes, 0));
  EXPECT_EQ(statusBadLength, f.copyBytes(x, bytes, -8));
  EXPECT_EQ(3.0, x[0]);
  EXPECT_EQ(4.0, x[1]);
  EXPECT_EQ(7, bytes[0]);
  EXPECT_EQ(7, bytes[1]);
}

TEST_P(Vector, ScaleSpecialFactors) {
  const auto& f = fns();
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> odd = {nan, inf, -inf, -0.0, 1.5, -2.0, 0.0};
  const auto n = static_cast<std::int32_t>(odd.size());

  // 1.0 writes nothing: NaN, infinities and -0.0 stay as they are, bit for bit.
  auto x = odd;
  ASSERT_EQ(statusOk, f.scale(x.data(), n, 1.0));
  EXPECT_EQ(0, std::memcmp(odd.data(), x.data(), 8 * odd.size()));

  // A zero factor of either sign gives +0.0 everywhere, also from NaN and infinity.
  for (double s : {0.0, -0.0}) {
    x = odd;
    ASSERT_EQ(statusOk, f.scale(x.data(), n, s));
    for (double v : x) {
      EXPECT_EQ(0.0, v);
      EXPECT_FALSE(std::signbit(v));
    }
  }
  // NaN multiplies: every element becomes NaN.
  x = odd;
  ASSERT_EQ(statusOk, f.scale(x.data(), n, nan));
  for (double v : x) EXPECT_TRUE(std::isnan(v));
}

// The first byte of `bytes` that differs from `value`, or -1.
std::ptrdiff_t firstByteNotEqual(const std::uint8_t* bytes, std::size_t count, std::uint8_t value) {
  for (std::size_t i = 0; i < count; ++i)
    if (bytes[i] != value) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

// Every alignment (0 to 31 bytes) and every count from 1 to 300: the exact values, and
// no byte outside the range. The source values depend on the count only, so they are
// made once per count; each area reports its first wrong element in one assertion.
TEST_P(Vector, EveryAlignmentAndSmallCount) {
  const auto& f = fns();
  // One store per role, re-laid for each case: sized for the largest case up front.
  constexpr std::size_t kLargest = 8 * 300 + 32;
  CArea s(kLargest, 0), z(kLargest, 0), zb(kLargest, 0), from(kLargest, 0), to(kLargest, 0);
  for (std::int32_t count = 1; count <= 300; ++count) {
    const std::size_t bytes = 8 * static_cast<std::size_t>(count);
    const auto src = pattern(bytes, static_cast<std::uint32_t>(count));
    std::vector<double> values(static_cast<std::size_t>(count));
    std::vector<double> scaledValues(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
      values[static_cast<std::size_t>(i)] = (i % 7) - 3.25 + i * 0.5;
      scaledValues[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)] * -1.75;
    }
    for (std::size_t offset = 0; offset < 32; ++offset) {
      SCOPED_TRACE("offset " + std::to_string(offset) + ", count " + std::to_string(count));

      // Scale (doubles read byte-wise, since the offset need not be 8-aligned).
      s.reset(bytes, offset);
      std::memcpy(s.data(), values.data(), bytes);
      ASSERT_EQ(statusOk, f.scale(s.doubles(), count, -1.75));
      std::int32_t wrong = -1;
      double wrongValue = 0.0;
      for (std::int32_t i = 0; i < count && wrong < 0; ++i) {
        double v;
        std::memcpy(&v, s.data() + 8 * i, 8);
        if (!(v == scaledValues[static_cast<std::size_t>(i)])) wrong = i, wrongValue = v;
      }
      ASSERT_EQ(-1, wrong) << "scaled element " << wrong << " is " << wrongValue << ", not "
                           << scaledValues[static_cast<std::size_t>(wrong < 0 ? 0 : wrong)];
      ASSERT_TRUE(s.guardsIntact());

      // Zero doubles and bytes.
      z.reset(bytes, offset);
      std::memcpy(z.data(), src.data(), bytes);
      ASSERT_EQ(statusOk, f.zero(z.doubles(), count));
      ASSERT_EQ(-1, firstByteNotEqual(z.data(), bytes, 0)) << "first nonzero byte of vecZero";
      ASSERT_TRUE(z.guardsIntact());
      zb.reset(static_cast<std::size_t>(count), offset);
      std::memcpy(zb.data(), src.data(), static_cast<std::size_t>(count));
      ASSERT_EQ(statusOk, f.zeroBytes(zb.data(), count));
      ASSERT_EQ(-1, firstByteNotEqual(zb.data(), static_cast<std::size_t>(count), 0))
          << "first nonzero byte of vecZeroBytes";
      ASSERT_TRUE(zb.guardsIntact());

      // Copy with source offsets that exercise each source alignment class.
      for (std::size_t srcOffset : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{8},
                                    std::size_t{12}, std::size_t{16}, std::size_t{31}}) {
        from.reset(static_cast<std::size_t>(count), srcOffset);
        std::memcpy(from.data(), src.data(), static_cast<std::size_t>(count));
        to.reset(static_cast<std::size_t>(count), offset);
        ASSERT_EQ(statusOk, f.copyBytes(from.data(), to.data(), count));
        ASSERT_EQ(0, std::memcmp(src.data(), to.data(), static_cast<std::size_t>(count)))
            << "source offset " << srcOffset;
        ASSERT_TRUE(to.guardsIntact());
      }
    }
  }
}

// Sizes around the thresholds of the block loops: 16384 and 32768 bytes (variant 4
// vector and string copies, 64-byte blocks from the end), 524288 bytes, the page-offset
// distance of the backward copy, and the 131072-element prefetch of the scale loop.
TEST_P(Vector, LargeBlocksAroundThresholds) {
  const auto& f = fns();
  for (std::int32_t bytes :
       {4096, 16383, 16384, 16447, 32767, 32768, 32769, 40000, 524288, 524353}) {
    const auto src = pattern(static_cast<std::size_t>(bytes), static_cast<std::uint32_t>(bytes));
    for (std::size_t dstOffset : {std::size_t{0}, std::size_t{24}}) {
      for (std::size_t srcOffset :
           {std::size_t{0}, std::size_t{64}, std::size_t{4}, std::size_t{3}}) {
        SCOPED_TRACE("bytes " + std::to_string(bytes) + ", dst " + std::to_string(dstOffset) +
                     ", src " + std::to_string(srcOffset));
        CArea from(static_cast<std::size_t>(bytes), srcOffset);
        std::memcpy(from.data(), src.data(), src.size());
        CArea to(static_cast<std::size_t>(bytes), dstOffset);
        ASSERT_EQ(statusOk, f.copyBytes(from.data(), to.data(), bytes));
        EXPECT_EQ(0, std::memcmp(src.data(), to.data(), src.size()));
        EXPECT_TRUE(to.guardsIntact());
      }
      CArea z(static_cast<std::size_t>(bytes), dstOffset + 3);
      std::memset(z.data(), 0x5C, static_cast<std::size_t>(bytes));
      ASSERT_EQ(statusOk, f.zeroBytes(z.data(), bytes));
      bool allZero = true;
      for (std::int32_t i = 0; i < bytes; ++i) allZero = allZero && z.data()[i] == 0;
      EXPECT_TRUE(allZero);
      EXPECT_TRUE(z.guardsIntact());
    }
  }
  const std::int32_t count = 131072 + 4 + 3;
  CArea s(8 * static_cast<std::size_t>(count), 8);
  for (std::int32_t i = 0; i < count; ++i) s.doubles()[i] = i * 0.25;
  ASSERT_EQ(statusOk, f.scale(s.doubles(), count, 3.0));
  bool exact = true;
  for (std::int32_t i = 0; i < count; ++i) exact = exact && s.doubles()[i] == (i * 0.25) * 3.0;
  EXPECT_TRUE(exact);
  EXPECT_TRUE(s.guardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Variants, Vector, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// A processor that reports a 512 KB cache (leaf 2 descriptor 0x43; leaf 4 with one 1 MB
// data cache, two cores), so that blocks of a few MB take the streaming paths.
class CSmallCacheCpu : public CCpuIdProvider {
public:
  explicit CSmallCacheCpu(bool intel) : mIntel(intel) {}
  void cpuId(std::uint32_t regs[4], std::uint32_t leaf, std::uint32_t subleaf) const override {
    regs[0] = regs[1] = regs[2] = regs[3] = 0;
    if (leaf == 0) {
      regs[0] = 4;
      regs[1] = mIntel ? 0x756E6547 : 0x68747541;  // "Genu" / "Auth"
      regs[3] = mIntel ? 0x49656E69 : 0x69746E65;  // "ineI" / "enti"
      regs[2] = mIntel ? 0x6C65746E : 0x444D4163;  // "ntel" / "cAMD"
    } else if (leaf == 2) {
      regs[0] = 0x00004301;
      regs[1] = regs[2] = regs[3] = 0x80000000u;
    } else if (leaf == 4 && subleaf == 0) {
      regs[0] = 1 | (1u << 26);     // data cache, two cores
      regs[1] = (15u << 22) | 63u;  // 16 ways, 1 partition, 64-byte lines
      regs[2] = 1023;               // 1024 sets: 1 MB
    }
  }
  std::uint64_t readXcr0() const override { return 7; }

private:
  bool mIntel;
};

class VectorStreaming : public ::testing::TestWithParam<int> {
protected:
  void TearDown() override { cpuSetIdProvider(nullptr); }
};

TEST_P(VectorStreaming, StreamingAndCachedPathsWriteTheSameBytes) {
  const auto& f = vectorFns[GetParam()];
  if (GetParam() == 4 && !__builtin_cpu_supports("avx")) GTEST_SKIP();
  // Above 2 MB (variant 4 streaming zero), above 1 MB (variants 2 and 3 streaming
  // copy), and a partial 256 KB block with an odd tail. The sources and the two areas
  // are made once and re-laid for each case.
  const std::int32_t sizes[] = {3 * 1048576 + 4093, 1048576 + 262144 + 40};
  const std::vector<std::uint8_t> sources[] = {pattern(static_cast<std::size_t>(sizes[0]), 99u),
                                               pattern(static_cast<std::size_t>(sizes[1]), 99u)};
  CArea from(static_cast<std::size_t>(sizes[0]) + 16, 0), to(static_cast<std::size_t>(sizes[0]) + 16, 0);
  for (bool intel : {true, false}) {
    CSmallCacheCpu cpu(intel);
    cpuSetIdProvider(&cpu);
    // The sizes that decide streaming: the compact leaf-2 table of variants 0 to 3
    // (512 KB, none from another vendor) and the cached leaf-4 answer of variant 4.
    EXPECT_EQ(intel ? 524288 : 0, vecSseCacheBytes());
    EXPECT_EQ(2, vecSseCoreCount());
    std::int32_t largest = -1;
    EXPECT_EQ(intel ? statusOk : statusCpuUnsupported, cpuGetLargestCacheSize(&largest));
    EXPECT_EQ(intel ? 1048576 : 0, largest);
    for (int size = 0; size < 2; ++size) {
      const std::int32_t bytes = sizes[size];
      const std::vector<std::uint8_t>& src = sources[size];
      for (std::size_t offset : {std::size_t{0}, std::size_t{5}, std::size_t{16}}) {
        SCOPED_TRACE("bytes " + std::to_string(bytes) + ", offset " + std::to_string(offset) +
                     (intel ? ", intel" : ", other vendor"));
        from.reset(static_cast<std::size_t>(bytes), offset == 16 ? 0 : offset);
        std::memcpy(from.data(), src.data(), src.size());
        to.reset(static_cast<std::size_t>(bytes), offset);
        ASSERT_EQ(statusOk, f.copyBytes(from.data(), to.data(), bytes));
        EXPECT_EQ(0, std::memcmp(src.data(), to.data(), src.size()));
        EXPECT_TRUE(to.guardsIntact());

        ASSERT_EQ(statusOk, f.zeroBytes(to.data(), bytes));
        EXPECT_EQ(-1, firstByteNotEqual(to.data(), static_cast<std::size_t>(bytes), 0))
            << "first nonzero byte";
        EXPECT_TRUE(to.guardsIntact());
      }
    }
    // vecZero just at and just above 2 MB (262144 and 262145 doubles).
    for (std::int32_t count : {262144, 262145}) {
      CArea z(8 * static_cast<std::size_t>(count), 8);
      std::memset(z.data(), 0x33, 8 * static_cast<std::size_t>(count));
      ASSERT_EQ(statusOk, f.zero(z.doubles(), count));
      bool allZero = true;
      for (std::int32_t i = 0; i < count; ++i)
        allZero = allZero && z.doubles()[i] == 0.0 && !std::signbit(z.doubles()[i]);
      EXPECT_TRUE(allZero) << count;
      EXPECT_TRUE(z.guardsIntact());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Variants, VectorStreaming, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

// Variant 4's fill kernel repeats a 32-bit word whatever the alignment and count.
TEST(VectorFill32, FillsExactlyCountWords) {
  if (!__builtin_cpu_supports("avx")) GTEST_SKIP();
  for (std::size_t offset : {std::size_t{0}, std::size_t{4}, std::size_t{2}, std::size_t{20}}) {
    for (std::int32_t count : {1, 3, 8, 63, 64, 65, 100, 9000}) {
      CArea a(4 * static_cast<std::size_t>(count), offset);
      v4::vecFill32Kernel(0xDEADBEEFu, reinterpret_cast<std::uint32_t*>(a.data()), count);
      bool ok = true;
      for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t w;
        std::memcpy(&w, a.data() + 4 * i, 4);
        ok = ok && w == 0xDEADBEEFu;
      }
      EXPECT_TRUE(ok) << "offset " << offset << ", count " << count;
      EXPECT_TRUE(a.guardsIntact());
    }
  }
}

}  // namespace
}  // namespace zun
