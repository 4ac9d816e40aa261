#include "setup/FftSpecSizes.h"
#include "Fft.h"
#include "support/DirectDft.h"
#include "support/RealFlagChecks.h"
#include "support/SelectVariant.h"
#include "support/VariantParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace zun {
namespace {

using test::CSpecHolder;
using test::LongVec;
using test::maxScaledDiff;

// The real orders served by the large engine that the tests cover: from the variant's
// first large order to 21, which already reaches every way of bit reversal (the chunked
// copy starts there). Order 22 costs about as much as all the lower ones together, so it
// runs with the larger orders under the huge-orders label. Under the sanitizers, where each
// order-21 case costs seconds, the sweep stops at 20; the plain build runs this file too
// (it names ZUN_SANITIZED_TESTS), so order 21 is still covered there.
#if defined(ZUN_SANITIZED_TESTS)
constexpr std::int32_t kLastTestedOrder = 20;
#else
constexpr std::int32_t kLastTestedOrder = 21;
#endif

// One large order per case, in every variant whose large engine serves it: the long-double
// reference (most of a case's time) is computed once per order and shared by the variants.
class LargeFftOrderTest : public ::testing::TestWithParam<std::int32_t> {
protected:
  void TearDown() override { cpuSetIdProvider(nullptr); }
};

// Every scaling flag, both directions, against the long-double reference; tolerance
// 1e-15 (log2 N + 1) max|reference|. An unscaled forward then inverse gives N x, a
// normalised pair gives x.
TEST_P(LargeFftOrderTest, EveryFlagMatchesTheReference) {
  const std::int32_t order = GetParam();
  const std::int64_t n = std::int64_t(1) << order;
  const std::vector<double> x = test::randomSignal(n, 5000 + order);
  const std::vector<double> packed = test::randomSignal(n, 6000 + order);
  const LongVec refFwd = test::referenceRealPacked(x.data(), n);
  const LongVec refInv = test::referenceRealInverse(packed.data(), n);
  int tested = 0;
  for (int v = 0; v < test::runnableVariants(); ++v) {
    if (order <= fftLastMiddleOrder(v)) continue;  // not a large order of this variant
    SCOPED_TRACE(testing::Message() << "variant " << v);
    test::selectVariant(v);
    ++tested;
    test::checkRealFlags(order, x, packed, refFwd, refInv);
  }
  if (tested == 0) GTEST_SKIP() << "not a large order of any variant";
}

INSTANTIATE_TEST_SUITE_P(Orders, LargeFftOrderTest,
                         ::testing::Range(std::int32_t(16), kLastTestedOrder + 1));

class LargeFftTest : public test::CVariantParam {
protected:
  void SetUp() override {
    test::CVariantParam::SetUp();
    if (IsSkipped()) return;
    test::selectVariant(GetParam());
  }
  void TearDown() override { cpuSetIdProvider(nullptr); }
  std::int32_t firstLargeOrder() const { return fftLastMiddleOrder(GetParam()) + 1; }
};

// In place or not, with the caller's work buffer or a private one, aligned or at any
// byte offset: the same bits. The orders cover every way of bit reversal the variant
// has up to 21 (point by point, copy first, tile by tile, chunked copy and tiles).
TEST_P(LargeFftTest, BufferPlacementDoesNotChangeTheBits) {
  for (std::int32_t order = firstLargeOrder(); order <= kLastTestedOrder; ++order) {
    SCOPED_TRACE(testing::Message() << "order " << order);
    const std::int64_t n = std::int64_t(1) << order;
    const std::size_t bytes = static_cast<std::size_t>(n) * 8;
    CSpecHolder h(order, 1);
    const std::vector<double> x = test::randomSignal(n, 77 + order);
    for (int dir = 0; dir < 2; ++dir) {
      auto run = [&](const double* s, double* d, std::uint8_t* w) {
        return dir == 0 ? fftForwardReal(s, d, h.spec, w) : fftInverseReal(s, d, h.spec, w);
      };
      std::vector<double> ref(static_cast<std::size_t>(n));
      ASSERT_EQ(run(x.data(), ref.data(), h.workBuffer()), statusOk);

      std::vector<double> inPlace = x;
      ASSERT_EQ(run(inPlace.data(), inPlace.data(), h.workBuffer()), statusOk);
      EXPECT_EQ(std::memcmp(inPlace.data(), ref.data(), bytes), 0) << "in place, dir " << dir;

      std::vector<double> noWork(static_cast<std::size_t>(n));
      ASSERT_EQ(run(x.data(), noWork.data(), nullptr), statusOk);
      EXPECT_EQ(std::memcmp(noWork.data(), ref.data(), bytes), 0) << "null work, dir " << dir;

      // Source and destination 8 and 4 bytes past their boundaries, the work buffer
      // 8 bytes past one; out of place and in place.
      for (std::size_t offset : {8u, 4u}) {
        std::vector<std::uint8_t> src(bytes + 64), dst(bytes + 64), work(h.work.size() + 8);
        std::memcpy(src.data() + offset, x.data(), bytes);
        const std::vector<std::uint8_t> srcBefore = src;
        ASSERT_EQ(run(reinterpret_cast<const double*>(src.data() + offset),
                      reinterpret_cast<double*>(dst.data() + offset), work.data() + 8),
                  statusOk);
        EXPECT_EQ(std::memcmp(dst.data() + offset, ref.data(), bytes), 0)
            << "offset " << offset << ", dir " << dir;
        EXPECT_EQ(src, srcBefore) << "the source is left as it was";
        ASSERT_EQ(run(reinterpret_cast<const double*>(src.data() + offset),
                      reinterpret_cast<double*>(src.data() + offset), work.data() + 8),
                  statusOk);
        EXPECT_EQ(std::memcmp(src.data() + offset, ref.data(), bytes), 0)
            << "offset " << offset << " in place, dir " << dir;
      }
    }
  }
}

// One setup shared by threads that each have their own data and work buffer: every
// thread gets the bits of a lone call.
TEST_P(LargeFftTest, ThreadsShareOneLargeSetup) {
  const std::int32_t order = firstLargeOrder() + 1;
  const std::int64_t n = std::int64_t(1) << order;
  CSpecHolder h(order, 4);
  const std::vector<double> x = test::randomSignal(n, 4242);
  std::vector<double> want(static_cast<std::size_t>(n));
  ASSERT_EQ(fftForwardReal(x.data(), want.data(), h.spec, h.workBuffer()), statusOk);
  ASSERT_EQ(fftInverseReal(want.data(), want.data(), h.spec, h.workBuffer()), statusOk);
  constexpr int kThreads = 4;
  std::vector<std::vector<double>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::uint8_t> work(h.work.size());
      got[t] = x;
      fftForwardReal(got[t].data(), got[t].data(), h.spec, work.data());
      fftInverseReal(got[t].data(), got[t].data(), h.spec, t % 2 ? nullptr : work.data());
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(std::memcmp(got[t].data(), want.data(), want.size() * 8), 0) << t;
}

INSTANTIATE_TEST_SUITE_P(Variants, LargeFftTest, ::testing::Range(0, 5));

// Variants 0 and 1 run the same large engine: the same bits.
TEST(LargeFftVariants, ZeroAndOneGiveTheSameBits) {
  for (std::int32_t order : {16, 17, 19}) {
    SCOPED_TRACE(order);
    const std::int64_t n = std::int64_t(1) << order;
    const std::vector<double> x = test::randomSignal(n, 31 + order);
    std::vector<double> out[2], back[2];
    for (int v = 0; v < 2; ++v) {
      test::selectVariant(v);
      CSpecHolder h(order, 2);
      out[v].resize(static_cast<std::size_t>(n));
      back[v].resize(static_cast<std::size_t>(n));
      ASSERT_EQ(fftForwardReal(x.data(), out[v].data(), h.spec, h.workBuffer()), statusOk);
      ASSERT_EQ(fftInverseReal(out[v].data(), back[v].data(), h.spec, h.workBuffer()), statusOk);
    }
    cpuSetIdProvider(nullptr);
    EXPECT_EQ(std::memcmp(out[0].data(), out[1].data(), out[0].size() * 8), 0);
    EXPECT_EQ(std::memcmp(back[0].data(), back[1].data(), back[0].size() * 8), 0);
  }
}

}  // namespace
}  // namespace zun
