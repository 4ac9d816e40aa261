#include "setup/FftSpecSizes.h"
#include "Fft.h"
#include "support/DirectDft.h"
#include "support/RealFlagChecks.h"
#include "support/SelectVariant.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace zun {
namespace {

using test::CSpecHolder;
using test::LongVec;
using test::selectVariant;

class RealFftTest : public ::testing::Test {
protected:
  void TearDown() override { cpuSetIdProvider(nullptr); }
};

// Every order that a variant serves now, every scaling flag, both directions, against the
// long-double reference. Tolerance 1e-15 * (log2 N + 1) * max|reference|.
TEST_F(RealFftTest, EveryOrderVariantAndFlagMatchesTheReference) {
  for (std::int32_t order = 0; order <= 18; ++order) {
    const std::int64_t n = std::int64_t(1) << order;
    const std::vector<double> x = test::randomSignal(n, 1000 + order);
    const std::vector<double> packed = test::randomSignal(n, 2000 + order);
    const LongVec refFwd = test::referenceRealPacked(x.data(), n);
    const LongVec refInv = test::referenceRealInverse(packed.data(), n);
    for (int v = 0; v < test::runnableVariants(); ++v) {
      if (order > fftLastMiddleOrder(v)) continue;
      SCOPED_TRACE(testing::Message() << "variant " << v << " order " << order);
      selectVariant(v);
      test::checkRealFlags(order, x, packed, refFwd, refInv);
    }
  }
}

// In place, out of place, with or without a caller's work buffer, aligned or not: the
// same bits.
TEST_F(RealFftTest, BufferPlacementDoesNotChangeTheBits) {
  for (int v = 0; v < test::runnableVariants(); ++v) {
    selectVariant(v);
    for (std::int32_t order = 0; order <= fftLastMiddleOrder(v); ++order) {
      SCOPED_TRACE(testing::Message() << "variant " << v << " order " << order);
      const std::int64_t n = std::int64_t(1) << order;
      CSpecHolder h(order, 4);
      const std::vector<double> x = test::randomSignal(n, 7 + order);
      for (int dir = 0; dir < 2; ++dir) {
        auto run = [&](const double* s, double* d, std::uint8_t* w) {
          return dir == 0 ? fftForwardReal(s, d, h.spec, w) : fftInverseReal(s, d, h.spec, w);
        };
        std::vector<double> ref(static_cast<std::size_t>(n));
        ASSERT_EQ(run(x.data(), ref.data(), h.workBuffer()), statusOk);

        std::vector<double> inPlace = x;
        ASSERT_EQ(run(inPlace.data(), inPlace.data(), h.workBuffer()), statusOk);
        EXPECT_EQ(std::memcmp(inPlace.data(), ref.data(), ref.size() * 8), 0)
            << "in place, dir " << dir;

        std::vector<double> noWork(static_cast<std::size_t>(n));
        ASSERT_EQ(run(x.data(), noWork.data(), nullptr), statusOk);
        EXPECT_EQ(std::memcmp(noWork.data(), ref.data(), ref.size() * 8), 0)
            << "null work, dir " << dir;

        // Unaligned source and destination, work buffer 8 bytes past a boundary.
        std::vector<double> src(static_cast<std::size_t>(n) + 1),
            dst(static_cast<std::size_t>(n) + 1);
        std::memcpy(src.data() + 1, x.data(), x.size() * 8);
        std::vector<std::uint8_t> work(h.work.size() + 8);
        ASSERT_EQ(run(src.data() + 1, dst.data() + 1, work.data() + 8), statusOk);
        EXPECT_EQ(std::memcmp(dst.data() + 1, ref.data(), ref.size() * 8), 0)
            << "unaligned, dir " << dir;

        // Doubles 4 bytes past their natural alignment are accepted as well.
        std::vector<std::uint8_t> srcBytes(ref.size() * 8 + 4), dstBytes(ref.size() * 8 + 4);
        std::memcpy(srcBytes.data() + 4, x.data(), x.size() * 8);
        ASSERT_EQ(run(reinterpret_cast<const double*>(srcBytes.data() + 4),
                      reinterpret_cast<double*>(dstBytes.data() + 4), h.workBuffer()),
                  statusOk);
        EXPECT_EQ(std::memcmp(dstBytes.data() + 4, ref.data(), ref.size() * 8), 0)
            << "4-byte offset, dir " << dir;
        ASSERT_EQ(run(reinterpret_cast<const double*>(srcBytes.data() + 4),
                      reinterpret_cast<double*>(srcBytes.data() + 4), h.workBuffer()),
                  statusOk);
        EXPECT_EQ(std::memcmp(srcBytes.data() + 4, ref.data(), ref.size() * 8), 0)
            << "4-byte offset in place, dir " << dir;
      }
    }
  }
}

TEST_F(RealFftTest, VariantsZeroAndOneGiveTheSameBits) {
  for (std::int32_t order = 0; order <= fftLastMiddleOrder(0); ++order) {
    SCOPED_TRACE(order);
    const std::int64_t n = std::int64_t(1) << order;
    const std::vector<double> x = test::randomSignal(n, 31 + order);
    std::vector<double> out[2];
    std::vector<double> back[2];
    for (int v = 0; v < 2; ++v) {
      selectVariant(v);
      CSpecHolder h(order, 2);
      out[v].resize(static_cast<std::size_t>(n));
      back[v].resize(static_cast<std::size_t>(n));
      ASSERT_EQ(fftForwardReal(x.data(), out[v].data(), h.spec, h.workBuffer()), statusOk);
      ASSERT_EQ(fftInverseReal(out[v].data(), back[v].data(), h.spec, h.workBuffer()), statusOk);
    }
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * 8), 0);
    EXPECT_EQ(std::memcmp(back[0].data(), back[1].data(), back[0].size() * 8), 0);
  }
}

TEST_F(RealFftTest, SmallOrdersAndSpecialBins) {
  for (int v = 0; v < test::runnableVariants(); ++v) {
    selectVariant(v);
    SCOPED_TRACE(v);
    {
      CSpecHolder h(0, 1);
      const double x = 3.25;
      double y = 0;
      ASSERT_EQ(fftForwardReal(&x, &y, h.spec, nullptr), statusOk);
      EXPECT_EQ(y, 3.25);
    }
    {
      CSpecHolder h(1, 8);
      const double x[2] = {1.5, -4.0};
      double y[2];
      ASSERT_EQ(fftForwardReal(x, y, h.spec, nullptr), statusOk);
      EXPECT_EQ(y[0], -2.5);
      EXPECT_EQ(y[1], 5.5);
      ASSERT_EQ(fftInverseReal(x, y, h.spec, nullptr), statusOk);
      EXPECT_EQ(y[0], -2.5);
      EXPECT_EQ(y[1], 5.5);
    }
    {
      CSpecHolder h(2, 8);
      const double x[4] = {1, 2, 4, 8};
      double y[4];
      ASSERT_EQ(fftForwardReal(x, y, h.spec, nullptr), statusOk);
      EXPECT_EQ(y[0], 15.0);
      EXPECT_EQ(y[1], -5.0);
      EXPECT_EQ(y[2], -3.0);
      EXPECT_EQ(y[3], 6.0);
    }
    // Energy only at bin N/4, or only at N/2, at each band's order.
    for (std::int32_t order : {5, 6, 7, 8, 12}) {
      SCOPED_TRACE(order);
      const std::int64_t n = std::int64_t(1) << order;
      CSpecHolder h(order, 8);
      std::vector<double> cosine(static_cast<std::size_t>(n)), alt(static_cast<std::size_t>(n));
      for (std::int64_t i = 0; i < n; ++i) {
        const double c[4] = {1, 0, -1, 0};
        cosine[static_cast<std::size_t>(i)] = c[i % 4];
        alt[static_cast<std::size_t>(i)] = (i % 2) ? -1.0 : 1.0;
      }
      std::vector<double> y(static_cast<std::size_t>(n));
      ASSERT_EQ(fftForwardReal(cosine.data(), y.data(), h.spec, h.workBuffer()), statusOk);
      for (std::int64_t i = 0; i < n; ++i)
        EXPECT_NEAR(y[static_cast<std::size_t>(i)], i == n / 2 ? n / 2.0 : 0.0, 1e-12 * n) << i;
      ASSERT_EQ(fftForwardReal(alt.data(), y.data(), h.spec, h.workBuffer()), statusOk);
      for (std::int64_t i = 0; i < n; ++i)
        EXPECT_NEAR(y[static_cast<std::size_t>(i)], i == 1 ? double(n) : 0.0, 1e-12 * n) << i;
    }
  }
}

TEST_F(RealFftTest, StatusesLeaveTheDestinationUntouched) {
  for (int v = 0; v < test::runnableVariants(); ++v) {
    selectVariant(v);
    SCOPED_TRACE(v);
    CSpecHolder h(9, 8);
    std::vector<double> x(512, 1.0), y(512, 7.0);
    for (auto fn : {&fftForwardReal, &fftInverseReal}) {
      EXPECT_EQ(fn(x.data(), y.data(), nullptr, nullptr), statusNullPointer);
      EXPECT_EQ(fn(nullptr, y.data(), h.spec, nullptr), statusNullPointer);
      EXPECT_EQ(fn(x.data(), nullptr, h.spec, nullptr), statusNullPointer);
    }
    // A record whose initialisation was refused for its flag.
    std::vector<std::uint8_t> mem(h.mem.size());
    CFFTSpec* bad = nullptr;
    ASSERT_EQ(fftInitSpec(&bad, 9, 5, 1, mem.data(), nullptr), statusBadFlag);
    auto* rec = reinterpret_cast<CFFTSpec*>(
        mem.data() + (64 - reinterpret_cast<std::uintptr_t>(mem.data()) % 64) % 64);
    EXPECT_EQ(fftForwardReal(x.data(), y.data(), rec, nullptr), statusBadSpec);
    EXPECT_EQ(fftInverseReal(x.data(), y.data(), rec, nullptr), statusBadSpec);
    // id 0 is tested before the data pointers.
    EXPECT_EQ(fftForwardReal(nullptr, nullptr, rec, nullptr), statusBadSpec);
    // A forged record claiming an order with no tables is refused, not followed.
    CFFTSpec forged{};
    forged.id = fftSpecId;
    forged.order = 12;
    forged.workBytes = 1024;
    EXPECT_EQ(fftForwardReal(x.data(), y.data(), &forged, nullptr), statusBadSpec);
    forged.order = 40;
    EXPECT_EQ(fftInverseReal(x.data(), y.data(), &forged, nullptr), statusBadSpec);
    for (double d : y) ASSERT_EQ(d, 7.0);
  }
}

// An order changed by hand within its band would walk tables built for another size.
TEST_F(RealFftTest, RecordWithAChangedOrderIsRefused) {
  for (int v = 0; v < test::runnableVariants(); ++v) {
    selectVariant(v);
    SCOPED_TRACE(v);
    for (std::int32_t order : {3, 6, 9, 12}) {
      CSpecHolder h(order, 8);
      for (std::int32_t changed : {order - 1, order + 1, order + 3}) {
        if (fftBandOf(v, changed) != fftBandOf(v, order)) continue;
        std::vector<double> x(std::size_t(1) << changed, 1.0), y(x.size(), 7.0);
        h.spec->order = changed;
        EXPECT_EQ(fftForwardReal(x.data(), y.data(), h.spec, nullptr), statusBadSpec);
        EXPECT_EQ(fftInverseReal(x.data(), y.data(), h.spec, nullptr), statusBadSpec);
        for (double d : y) ASSERT_EQ(d, 7.0);
      }
      h.spec->order = order;
    }
  }
}

int allocs = 0, releases = 0;
bool failAlloc = false;

TEST_F(RealFftTest, PrivateWorkBufferIsReleasedAndFailureReported) {
  const CFftAllocHooks saved = fftAllocHooks;
  fftAllocHooks.allocate = [](std::size_t bytes) -> void* {
    ++allocs;
    return failAlloc ? nullptr : std::malloc(bytes);
  };
  fftAllocHooks.release = [](void* p) {
    ++releases;
    std::free(p);
  };
  for (int v = 0; v < test::runnableVariants(); ++v) {
    selectVariant(v);
    SCOPED_TRACE(v);
    for (std::int32_t order : {5, 6, 7, 8, 10}) {
      SCOPED_TRACE(order);
      CSpecHolder h(order, 8);
      const std::size_t n = std::size_t(1) << order;
      std::vector<double> x = test::randomSignal(static_cast<std::int64_t>(n), 3), y(n, 7.0);
      allocs = releases = 0;
      failAlloc = false;
      ASSERT_EQ(fftForwardReal(x.data(), y.data(), h.spec, nullptr), statusOk);
      ASSERT_EQ(fftInverseReal(y.data(), y.data(), h.spec, nullptr), statusOk);
      const int expected = h.spec->workBytes > 0 ? 2 : 0;
      EXPECT_EQ(allocs, expected);
      EXPECT_EQ(releases, expected);
      // Caller's buffer: no allocation at all.
      ASSERT_EQ(fftForwardReal(x.data(), y.data(), h.spec, h.workBuffer()), statusOk);
      EXPECT_EQ(allocs, expected);

      failAlloc = true;
      std::fill(y.begin(), y.end(), 7.0);
      const FftStatus want = h.spec->workBytes > 0 ? statusNoMemory : statusOk;
      EXPECT_EQ(fftForwardReal(x.data(), y.data(), h.spec, nullptr), want);
      if (want != statusOk) {
        EXPECT_EQ(fftInverseReal(x.data(), y.data(), h.spec, nullptr), want);
        for (double d : y) ASSERT_EQ(d, 7.0);
      }
    }
  }
  failAlloc = false;
  fftAllocHooks = saved;
}

TEST_F(RealFftTest, InitialisationBufferIsNotNeededAfterwards) {
  for (int v = 0; v < test::runnableVariants(); ++v) {
    selectVariant(v);
    SCOPED_TRACE(v);
    CSpecHolder h(13, 8);
    const std::vector<double> x = test::randomSignal(8192, 5);
    std::vector<double> before(8192), after(8192);
    ASSERT_EQ(fftForwardReal(x.data(), before.data(), h.spec, h.workBuffer()), statusOk);
    std::fill(h.init.begin(), h.init.end(), 0xFF);
    ASSERT_EQ(fftForwardReal(x.data(), after.data(), h.spec, h.workBuffer()), statusOk);
    EXPECT_EQ(std::memcmp(before.data(), after.data(), before.size() * 8), 0);
  }
}

TEST_F(RealFftTest, ThreadsShareOneSetup) {
  selectVariant(4);
  CSpecHolder h(12, 8);
  const std::vector<double> x = test::randomSignal(4096, 9);
  std::vector<double> ref(4096);
  ASSERT_EQ(fftForwardReal(x.data(), ref.data(), h.spec, h.workBuffer()), statusOk);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::vector<double> y(4096);
      std::vector<std::uint8_t> work(h.work.size());
      for (int i = 0; i < 50; ++i) {
        fftForwardReal(x.data(), y.data(), h.spec, t % 2 ? work.data() : nullptr);
        if (std::memcmp(y.data(), ref.data(), ref.size() * 8) != 0)
          ++mismatches[static_cast<std::size_t>(t)];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace zun
