#include "setup/FftSpecSizes.h"
#include "dispatch/FftVariants.h"
#include "FftCpu.h"
#include "FftDispatch.h"
#include "FftSpec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace zun {
namespace {

#define ZUN_GET_SIZES_ROW(index, ns) &ns::fftGetSizes,
#define ZUN_INIT_SPEC_ROW(index, ns) &ns::fftInitSpec,
const decltype(&fftGetSizes) getSizes[] = {ZUN_FFT_ROWS_PER_VARIANT(ZUN_GET_SIZES_ROW)};
const decltype(&fftInitSpec) initSpec[] = {ZUN_FFT_ROWS_PER_VARIANT(ZUN_INIT_SPEC_ROW)};
#undef ZUN_GET_SIZES_ROW
#undef ZUN_INIT_SPEC_ROW

struct Sizes {
  std::uint32_t spec, init;
  std::int32_t work;
  bool operator==(const Sizes&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sizes& s) {
  return os << s.spec << " / " << s.init << " / " << s.work;
}

// The published size table, per variant 0/1, 2, 3, 4.
struct SizeRow {
  std::int32_t order;
  Sizes byVariant[4];
};
const SizeRow sizeTable[] = {
    {0, {{200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}}},
    {4, {{200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {200, 0, 0}}},
    {5, {{200, 0, 0}, {200, 0, 0}, {200, 0, 0}, {512, 0, 0}}},
    {6, {{768, 0, 0}, {768, 0, 0}, {768, 0, 0}, {768, 0, 0}}},
    {7, {{2496, 0, 1088}, {2496, 0, 1088}, {2496, 0, 1088}, {1280, 0, 0}}},
    {11, {{34176, 4224, 16448}, {34176, 4224, 16448}, {34176, 4224, 16448}, {34176, 4224, 16448}}},
    {16,
     {{852352, 131200, 32832},
      {1081728, 131200, 524352},
      {1081728, 131200, 524352},
      {1081728, 131200, 524352}}},
    {18,
     {{1331584, 524416, 131136},
      {1233280, 524416, 32832},
      {3309952, 524416, 32832},
      {2249088, 524416, 2097216}}},
};

int column(int variant) {
  return variant <= 1 ? 0 : variant - 1;
}

TEST(SpecSizes, PublishedTableInEveryVariant) {
  for (int v = 0; v < 5; ++v) {
    for (const SizeRow& row : sizeTable) {
      SCOPED_TRACE(testing::Message() << "variant " << v << " order " << row.order);
      const Sizes expected = row.byVariant[column(v)];
      Sizes computed{};
      fftComputeSizes(v, row.order, &computed.spec, &computed.init, &computed.work);
      EXPECT_EQ(computed, expected);

      Sizes got{1, 1, 1};
      EXPECT_EQ(getSizes[v](row.order, 8, 1, &got.spec, &got.init, &got.work), statusOk);
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(SpecSizes, SmallOrdersAndFlagIndependence) {
  for (int v = 0; v < 5; ++v) {
    for (std::int32_t order = 0; order <= fftMaxOrder; ++order) {
      SCOPED_TRACE(testing::Message() << "variant " << v << " order " << order);
      Sizes ref{};
      const FftStatus st = getSizes[v](order, 8, 1, &ref.spec, &ref.init, &ref.work);
      if (order <= (v == 4 ? 4 : 5)) {
        EXPECT_EQ(ref, (Sizes{200, 0, 0}));
      }
      for (std::int32_t flag : {1, 2, 4}) {
        Sizes s{};
        EXPECT_EQ(getSizes[v](order, flag, 0, &s.spec, &s.init, &s.work), st);
        if (st == statusOk) {
          EXPECT_EQ(s, ref);
        }
      }
    }
  }
}

TEST(SpecSizes, ChecksInOrder) {
  std::uint32_t a = 7, b = 7;
  std::int32_t c = 7;
  for (int v = 0; v < 5; ++v) {
    EXPECT_EQ(getSizes[v](31, 8, 1, nullptr, nullptr, nullptr), statusBadOrder);
    EXPECT_EQ(getSizes[v](-1, 8, 1, &a, &b, &c), statusBadOrder);
    EXPECT_EQ(getSizes[v](29, 8, 1, &a, &b, &c), statusBadOrder);
    EXPECT_EQ(getSizes[v](29, 3, 1, nullptr, &b, &c), statusNullPointer);
    EXPECT_EQ(getSizes[v](10, 8, 1, &a, nullptr, &c), statusNullPointer);
    EXPECT_EQ(getSizes[v](10, 8, 1, &a, &b, nullptr), statusNullPointer);
    EXPECT_EQ(getSizes[v](29, 3, 1, &a, &b, &c), statusBadFlag);
    for (std::int32_t flag : {0, 3, 5, 7, 9, 16, -8})
      EXPECT_EQ(getSizes[v](10, flag, 1, &a, &b, &c), statusBadFlag);
    EXPECT_EQ(a, 7u);
    EXPECT_EQ(b, 7u);
    EXPECT_EQ(c, 7);
  }
}

// Setup memory with a guard area behind the reported size. reset() lays it again in the
// same store, so that a sweep over many sizes does not map fresh memory for each.
struct CGuardedBlock {
  std::vector<std::uint8_t> bytes;
  std::size_t size = 0;
  std::size_t offset = 0;
  CGuardedBlock() = default;
  void reset(std::size_t reported, std::size_t misalign) {
    size = reported;
    bytes.assign(reported + 64 + 256, 0xCD);  // within the capacity held: no reallocation
    const auto base = reinterpret_cast<std::uintptr_t>(bytes.data());
    offset = ((64 - base % 64) % 64) + misalign;
  }
  std::uint8_t* data() { return bytes.data() + offset; }
  bool guardIntact() const {
    for (std::size_t i = offset + size; i < bytes.size(); ++i)
      if (bytes[i] != 0xCD) return false;
    return true;
  }
};

// Every order the size query reports, 28 included: its sizes fit their fields and the
// large orders are offered.
TEST(SpecSizes, EveryOrderUpTo28IsOffered) {
  for (int v = 0; v < 5; ++v) {
    for (std::int32_t order = 0; order <= fftMaxOrder; ++order) {
      SCOPED_TRACE(testing::Message() << "variant " << v << " order " << order);
      Sizes s{};
      ASSERT_EQ(getSizes[v](order, 2, 1, &s.spec, &s.init, &s.work), statusOk);
      EXPECT_GE(s.work, 0);
      if (fftBandOf(v, order) == EFftBand::large) {
        // Room for the data-independent tables at least: the level table of the whole
        // transform alone takes 16 * 2^(order - 2) bytes.
        EXPECT_GT(s.spec, std::uint32_t(16) << (order - 2));
        EXPECT_GT(s.work, 0);
      }
    }
  }
}

TEST(SpecInit, TablesStayInsideTheReportedSizes) {
  CGuardedBlock mem, init;
  std::size_t largestSpec = 0, largestInit = 0;
  for (int v = 0; v < 5; ++v) {
    for (std::int32_t order = 0; order <= 22; ++order) {
      Sizes s{};
      ASSERT_EQ(getSizes[v](order, 4, 1, &s.spec, &s.init, &s.work), statusOk);
      largestSpec = std::max<std::size_t>(largestSpec, s.spec);
      largestInit = std::max<std::size_t>(largestInit, s.init);
    }
  }
  mem.bytes.reserve(largestSpec + 64 + 256);
  init.bytes.reserve(largestInit + 64 + 256);
  for (int v = 0; v < 5; ++v) {
    for (std::int32_t order = 0; order <= 22; ++order) {
      for (std::size_t misalign : {std::size_t(0), std::size_t(8), std::size_t(63)}) {
        SCOPED_TRACE(testing::Message()
                     << "variant " << v << " order " << order << " +" << misalign);
        Sizes s{};
        ASSERT_EQ(getSizes[v](order, 4, 1, &s.spec, &s.init, &s.work), statusOk);
        mem.reset(s.spec, misalign);
        init.reset(s.init, misalign);
        CFFTSpec* spec = nullptr;
        ASSERT_EQ(initSpec[v](&spec, order, 4, 1, mem.data(), s.init ? init.data() : nullptr),
                  statusOk);
        EXPECT_TRUE(mem.guardIntact());
        EXPECT_TRUE(init.guardIntact());
        const auto rec = reinterpret_cast<std::uintptr_t>(spec);
        EXPECT_EQ(rec % 64, 0u);
        EXPECT_LT(rec - reinterpret_cast<std::uintptr_t>(mem.data()), 64u);
        EXPECT_EQ(spec->id, fftSpecId);
        EXPECT_EQ(spec->order, order);
        EXPECT_EQ(spec->hint, 1u);
        EXPECT_EQ(spec->workBytes, s.work > 0 ? s.work - 64 : 0);
        const EFftBand band = fftBandOf(v, order);
        EXPECT_EQ(spec->recombFwdTable != nullptr, band != EFftBand::realKernel);
        EXPECT_EQ(spec->twiddleTable != nullptr,
                  band == EFftBand::complexFft || band == EFftBand::large);
        EXPECT_EQ(spec->levelTwiddles[0] != nullptr, band == EFftBand::large);
        // No order up to 22 splits its rows again.
        EXPECT_EQ(spec->levelTwiddles[1], nullptr);
        if (spec->levelTwiddles[0]) {
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->levelTwiddles[0]) % 64, 0u);
          EXPECT_GT(spec->levelTwiddles[0], spec->twiddleTable);
          EXPECT_GT(spec->recombFwdTable, spec->levelTwiddles[0]);
        }
        if (spec->twiddleTable) {
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->twiddleTable) % 64, 0u);
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->bitRevTable), rec + 136);
        }
        if (spec->recombFwdTable) {
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->recombFwdTable) % 64, 0u);
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->recombInvTable) % 64, 0u);
        }
        if (band == EFftBand::complexKernel) {
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(spec->recombFwdTable), rec + 192);
        }
      }
    }
  }
}

TEST(SpecInit, ScalingFlags) {
  struct Case {
    std::int32_t flag, order;
    std::uint32_t fwd, inv;
    double scale;
  };
  const Case cases[] = {
      {8, 10, 0, 0, 0.0},      {1, 10, 1, 0, 1.0 / 1024},          {2, 10, 0, 1, 1.0 / 1024},
      {4, 10, 1, 1, 1.0 / 32}, {4, 3, 1, 1, 1.0 / std::sqrt(8.0)}, {1, 0, 1, 0, 1.0},
  };
  std::vector<std::uint8_t> mem(1 << 16), init(1 << 16);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << " order " << c.order);
    CFFTSpec* spec = nullptr;
    ASSERT_EQ(v2::fftInitSpec(&spec, c.order, c.flag, 0, mem.data(), init.data()), statusOk);
    EXPECT_EQ(spec->fwdScaleFlag, c.fwd);
    EXPECT_EQ(spec->invScaleFlag, c.inv);
    EXPECT_EQ(spec->scale, c.scale);
  }
}

TEST(SpecInit, Failures) {
  std::vector<std::uint8_t> mem(1 << 16, 0xEE), init(1 << 16);
  CFFTSpec* const sentinel = reinterpret_cast<CFFTSpec*>(0x1234);
  for (int v = 0; v < 5; ++v) {
    SCOPED_TRACE(v);
    std::fill(mem.begin(), mem.end(), 0xEE);
    CFFTSpec* spec = sentinel;
    EXPECT_EQ(initSpec[v](nullptr, 8, 8, 1, mem.data(), init.data()), statusNullPointer);
    EXPECT_EQ(initSpec[v](&spec, 29, 8, 1, nullptr, nullptr), statusBadOrder);
    EXPECT_EQ(initSpec[v](&spec, -3, 8, 1, mem.data(), init.data()), statusBadOrder);
    EXPECT_EQ(initSpec[v](&spec, 8, 8, 1, nullptr, init.data()), statusNullPointer);
    EXPECT_EQ(mem[100], 0xEE);
    EXPECT_EQ(spec, sentinel);

    // A bad flag and a missing initialisation buffer (order 11 needs one) are refused
    // before anything is written: no output and the block as it was.
    const auto* rec = reinterpret_cast<const CFFTSpec*>(
        mem.data() + (64 - reinterpret_cast<std::uintptr_t>(mem.data()) % 64) % 64);
    const std::vector<std::uint8_t> before = mem;
    EXPECT_EQ(initSpec[v](&spec, 8, 3, 1, mem.data(), init.data()), statusBadFlag);
    EXPECT_EQ(initSpec[v](&spec, 11, 8, 1, mem.data(), nullptr), statusNullPointer);
    EXPECT_EQ(spec, sentinel);
    EXPECT_TRUE(mem == before);

    // A refused call on a block that holds a setup leaves that setup whole.
    ASSERT_EQ(initSpec[v](&spec, 9, 2, 1, mem.data(), nullptr), statusOk);
    EXPECT_EQ(spec, rec);
    const std::vector<std::uint8_t> built = mem;
    CFFTSpec* other = sentinel;
    EXPECT_EQ(initSpec[v](&other, 9, 5, 1, mem.data(), nullptr), statusBadFlag);
    EXPECT_EQ(initSpec[v](&other, 12, 8, 1, mem.data(), nullptr), statusNullPointer);
    EXPECT_EQ(other, sentinel);
    EXPECT_TRUE(mem == built);
    EXPECT_EQ(rec->id, fftSpecId);

    // Order 10 takes the built-in sine table and needs no initialisation buffer.
    EXPECT_EQ(initSpec[v](&spec, 10, 8, 1, mem.data(), nullptr), statusOk);
    EXPECT_EQ(spec, rec);
  }
}

TEST(SpecInit, WorkBytesOfTheRecord) {
  std::vector<std::uint8_t> mem(1 << 20), init(1 << 20);
  CFFTSpec* spec = nullptr;
  ASSERT_EQ(v0::fftInitSpec(&spec, 7, 8, 1, mem.data(), nullptr), statusOk);
  EXPECT_EQ(spec->workBytes, 1024);
  ASSERT_EQ(v4::fftInitSpec(&spec, 7, 8, 1, mem.data(), nullptr), statusOk);
  EXPECT_EQ(spec->workBytes, 0);
  // The first large order of variant 0: rows of 2^11 points need 32768 bytes.
  mem.resize(852352);
  init.resize(131200);
  ASSERT_EQ(v0::fftInitSpec(&spec, 16, 8, 1, mem.data(), init.data()), statusOk);
  EXPECT_EQ(spec->workBytes, 32768);
}

}  // namespace
}  // namespace zun
