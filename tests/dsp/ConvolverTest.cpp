#include "CFFTConvolver.h"
#include "support/DirectConvolution.h"
#include "support/TestNoise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace zun {
namespace {

using Partition = std::vector<std::pair<int32_t, int32_t>>;  // (block size, segments)

Partition partitionOf(int32_t maxBlock, uint32_t length) {
  const CFFTConvolver::CPartition p = CFFTConvolver::searchPartition(maxBlock, length);
  Partition out;
  for (int32_t i = 0; i < p.count; ++i) out.push_back({16 << p.steps[i].index, p.steps[i].count});
  return out;
}

using test::absSum;
using test::uniformNoise;

using test::directConvolution;

struct CConvolverRun {
  CFFTConvolver conv;
  std::vector<double> run(const std::vector<double>& x, int32_t chunk) {
    std::vector<double> y(x.size());
    for (size_t pos = 0; pos < x.size(); pos += size_t(chunk)) {
      const int32_t n = int32_t(std::min(size_t(chunk), x.size() - pos));
      conv.processAll(x.data() + pos, y.data() + pos, n);
    }
    return y;
  }
};

TEST(ConvolverPartition, CostSearchPicksTheKnownPartitions) {
  const struct {
    int32_t maxBlock;
    uint32_t length;
    Partition expected;
  } cases[] = {
      {64, 1024, {{64, 3}, {256, 4}}},
      {32, 4096, {{32, 3}, {128, 3}, {512, 8}}},
      {64, 48000, {{64, 3}, {256, 3}, {1024, 15}, {16384, 2}}},
      {64, 100, {{64, 2}}},
      {128, 1, {{128, 1}}},
      {100, 1, {{128, 1}}},  // rounded up to a power of two
      {16, 1, {{16, 1}}},
      {16384, 20000, {{16384, 2}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(partitionOf(c.maxBlock, c.length), c.expected)
        << "maxBlock " << c.maxBlock << ", length " << c.length;
  EXPECT_TRUE(partitionOf(64, 0).empty());
  // Outside 16 .. 16384 the first block is held to the nearest end.
  EXPECT_EQ(partitionOf(1, 1).front().first, 16);
  EXPECT_EQ(partitionOf(1 << 20, 1).front().first, 16384);
}

TEST(ConvolverPartition, StagesCoverTheResponse) {
  for (uint32_t length : {1u, 17u, 661u, 1323u, 9999u, 48000u, 200000u}) {
    const Partition p = partitionOf(64, length);
    int64_t covered = 0;
    for (const auto& [block, count] : p) {
      // Each stage starts where its own block delay meets the first block's.
      EXPECT_EQ(covered, block - p.front().first) << length;
      covered += int64_t(block) * count;
    }
    EXPECT_GE(covered, int64_t(length));
  }
}

TEST(Convolver, MatchesDirectConvolutionDelayedByTheFirstBlock) {
  const struct {
    uint32_t taps;
    int32_t maxBlock;
    int32_t chunk;
  } cases[] = {{1, 16, 16},    {100, 64, 64},   {661, 128, 128},
               {1024, 64, 64}, {4096, 32, 100}, {5000, 256, 512}};
  for (const auto& c : cases) {
    const std::vector<double> h = uniformNoise(c.taps, c.taps);
    std::vector<double> x = uniformNoise(size_t(3 * c.taps + 5000), 7);
    x[0] = 0.0;  // the convolver starts as if the input had been x[0] forever
    CConvolverRun r;
    ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), c.maxBlock, h.data(), c.taps), nullptr);
    const int32_t latency = r.conv.latency();
    EXPECT_EQ(latency, partitionOf(c.maxBlock, c.taps).front().first);
    const std::vector<double> y = r.run(x, c.chunk);
    // Bound of every output value: the error is measured relative to it.
    const double scale = absSum(h);
    double worst = 0.0;
    for (size_t n = 0; n < y.size(); ++n) {
      const double ref = n < size_t(latency) ? 0.0 : directConvolution(h, x, int64_t(n) - latency);
      worst = std::max(worst, std::fabs(y[n] - ref));
    }
    EXPECT_LE(worst, 1e-12 * scale) << c.taps << " taps";
  }
}

TEST(Convolver, LongResponseMatchesDirectConvolution) {
  const uint32_t taps = 48000;
  const std::vector<double> h = uniformNoise(taps, 3);
  std::vector<double> x = uniformNoise(70000, 4);
  x[0] = 0.0;
  CConvolverRun r;
  ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), 64, h.data(), taps), nullptr);
  ASSERT_EQ(r.conv.stageCount(), 4);
  const std::vector<double> y = r.run(x, 512);
  const double scale = absSum(h);
  // Every 97th sample and the samples around the largest stage's block boundaries.
  std::vector<size_t> checks;
  for (size_t n = 0; n < y.size(); n += 97) checks.push_back(n);
  for (size_t b = 16384; b < y.size(); b += 16384)
    for (size_t d = 0; d < 3; ++d) checks.insert(checks.end(), {b + 64 - d, b + 64 + d});
  for (size_t n : checks) {
    if (n >= y.size()) continue;
    const double ref = n < 64 ? 0.0 : directConvolution(h, x, int64_t(n) - 64);
    ASSERT_NEAR(y[n], ref, 1e-12 * scale) << "sample " << n;
  }
}

TEST(Convolver, ImpulseComesOutAfterTheFirstBlock) {
  const std::vector<double> h = uniformNoise(1024, 11);
  for (int32_t maxBlock : {16, 64, 100}) {
    CConvolverRun r;
    ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), maxBlock, h.data(), 1024), nullptr);
    const int32_t B = r.conv.latency();
    std::vector<double> x(4096, 0.0);
    const size_t at = 333;
    x[at] = 1.0;
    const std::vector<double> y = r.run(x, 37);
    for (size_t n = 0; n < y.size(); ++n) {
      const int64_t k = int64_t(n) - int64_t(at) - B;
      const double expected = k >= 0 && k < 1024 ? h[size_t(k)] : 0.0;
      ASSERT_NEAR(y[n], expected, 1e-13) << "maxBlock " << maxBlock << ", sample " << n;
    }
  }
}

TEST(Convolver, ConstantInputGivesTheDcGainFromTheFirstSample) {
  for (uint32_t taps : {100u, 1024u, 48000u}) {
    const std::vector<double> h = uniformNoise(taps, taps + 1);
    double sum = 0.0;
    for (double v : h) sum += v;
    const double x0 = 0.75;
    const double tolerance = 1e-12 * absSum(h);
    CConvolverRun r;
    ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), 64, h.data(), taps), nullptr);
    const std::vector<double> x(size_t(taps) + 20000, x0);
    const std::vector<double> y = r.run(x, 256);
    for (size_t n = 0; n < y.size(); ++n)
      ASSERT_NEAR(y[n], x0 * sum, tolerance) << taps << " taps, sample " << n;
    // After a reset the new constant holds at once as well.
    r.conv.reset();
    const std::vector<double> x2(5000, -2.0);
    const std::vector<double> y2 = r.run(x2, 1);
    for (size_t n = 0; n < y2.size(); ++n)
      ASSERT_NEAR(y2[n], -2.0 * sum, tolerance) << taps << " taps, sample " << n;
  }
}

// After a reset the stages behave as if the first input sample had been there forever:
// the output is the direct convolution of the input extended into the past with it.
TEST(Convolver, ResetStartsFromTheFirstSampleHeldForever) {
  for (uint32_t taps : {300u, 5000u}) {
    const std::vector<double> h = uniformNoise(taps, taps + 2);
    CConvolverRun r;
    ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), 32, h.data(), taps), nullptr);
    ASSERT_GE(r.conv.stageCount(), 2) << taps;
    r.run(uniformNoise(777, 1), 100);  // some history to be forgotten
    r.conv.reset();
    const std::vector<double> x = uniformNoise(size_t(taps) + 3000, 8);
    const std::vector<double> y = r.run(x, 129);
    const int64_t B = r.conv.latency();
    const double tolerance = 1e-12 * absSum(h);
    for (size_t n = 0; n < y.size(); n += 3) {
      long double ref = 0.0L;
      for (int64_t k = 0; k < int64_t(taps); ++k) {
        const int64_t m = int64_t(n) - B - k;
        ref += (long double)h[size_t(k)] * (m < 0 ? x[0] : x[size_t(m)]);
      }
      ASSERT_NEAR(y[n], double(ref), tolerance) << taps << " taps, sample " << n;
    }
  }
}

TEST(Convolver, SplittingABlockIntoCallsChangesNothing) {
  const std::vector<double> h = uniformNoise(4096, 21);
  const std::vector<double> x = uniformNoise(20000, 22);
  std::vector<double> whole;
  for (int32_t chunk : {20000, 512, 1, 7, 63, 64, 65, 4097}) {
    CConvolverRun r;
    ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), 64, h.data(), 4096), nullptr);
    const std::vector<double> y = r.run(x, chunk);
    if (whole.empty())
      whole = y;
    else
      EXPECT_EQ(y, whole) << "calls of " << chunk;
  }
}

// A last segment that would hold at most kMaxTailTaps taps is not built: those taps run
// direct-form at their delay. The output is still the direct convolution delayed by the first
// block, from a reset on as if the first sample had been there forever, and in any calls.
TEST(Convolver, FewLastTapsRunDirectFormWithTheSameOutput) {
  const struct {
    uint32_t taps;
    int32_t maxBlock;
    uint32_t tail;  // taps run direct-form
  } cases[] = {
      {65, 32, 1},    // 2 M + 1 taps over blocks of M, as the soft oversampling filter
      {33, 16, 1},    // the same at the smallest block
      {132, 64, 4},   // the most taps a tail holds
      {133, 64, 0},   // one more: the segment stays
      {705, 64, 1},   // the tail behind a later stage
      {1, 16, 0},     // a single segment always stays
      {661, 64, 0},   // the steep oversampling filter: no tail
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.taps << " taps, first block " << c.maxBlock);
    const std::vector<double> h = uniformNoise(c.taps, c.taps + 5);
    const double tolerance = 1e-12 * absSum(h);
    CConvolverRun r;
    ASSERT_EQ(r.conv.init(&CPooledSampleBuffers::shared(), c.maxBlock, h.data(), c.taps), nullptr);
    EXPECT_EQ(r.conv.tailLength(), c.tail);
    const int64_t B = r.conv.latency();
    EXPECT_EQ(B, partitionOf(c.maxBlock, c.taps).front().first);
    // The stages hold every tap the tail does not.
    int64_t segmentTaps = 0;
    for (int32_t i = 0; i < r.conv.stageCount(); ++i)
      segmentTaps += int64_t(r.conv.stage(i)->blockSize) * r.conv.stage(i)->segmentCount;
    EXPECT_GE(segmentTaps + c.tail, int64_t(c.taps));
    EXPECT_LT(segmentTaps - int64_t(r.conv.stage(r.conv.stageCount() - 1)->blockSize),
              int64_t(c.taps - c.tail));

    r.run(uniformNoise(500, 2), 33);  // history a reset forgets
    r.conv.reset();
    std::vector<double> x = uniformNoise(size_t(c.taps) + 3000, 6);
    x[0] = 0.5;
    const std::vector<double> y = r.run(x, 100);
    for (size_t n = 0; n < y.size(); ++n) {
      long double ref = 0.0L;
      for (int64_t k = 0; k < int64_t(c.taps); ++k) {
        const int64_t m = int64_t(n) - B - k;
        ref += (long double)h[size_t(k)] * (m < 0 ? x[0] : x[size_t(m)]);
      }
      ASSERT_NEAR(y[n], double(ref), tolerance) << "sample " << n;
    }
    for (int32_t chunk : {1, 7, 4096}) {
      CConvolverRun split;
      ASSERT_EQ(split.conv.init(&CPooledSampleBuffers::shared(), c.maxBlock, h.data(), c.taps),
                nullptr);
      CConvolverRun whole;
      ASSERT_EQ(whole.conv.init(&CPooledSampleBuffers::shared(), c.maxBlock, h.data(), c.taps),
                nullptr);
      EXPECT_EQ(split.run(x, chunk), whole.run(x, 100)) << "calls of " << chunk;
    }
  }
}

TEST(Convolver, EmptyResponseBuildsNothing) {
  CFFTConvolver conv;
  const double h = 1.0;
  EXPECT_EQ(conv.init(&CPooledSampleBuffers::shared(), 64, &h, 0), nullptr);
  EXPECT_EQ(conv.stageCount(), 0);
  EXPECT_EQ(conv.latency(), 0);
}

TEST(FFTSetupCache, StagesOfOneOrderTakeDistinctSetupsAndGiveThemBack) {
  // A 100-tap response with a first block of 64 is one stage of transform order 7.
  const std::vector<double> h = uniformNoise(100, 5);
  const uint32_t order = 7;
  CFFTConvolver a, b;
  ASSERT_EQ(a.init(&CPooledSampleBuffers::shared(), 64, h.data(), 100), nullptr);
  ASSERT_EQ(b.init(&CPooledSampleBuffers::shared(), 64, h.data(), 100), nullptr);
  ASSERT_EQ(a.stageCount(), 1);
  ASSERT_EQ(b.stageCount(), 1);
  ASSERT_EQ(a.stage(0)->setup->order, order);
  EXPECT_NE(a.stage(0)->setup, b.stage(0)->setup);
  const int32_t idle = fftSetupCacheCount(order);
  a.clear();
  b.clear();
  EXPECT_EQ(fftSetupCacheCount(order), idle + 2);
  // The next stage of that order reuses one of them.
  CFFTSetup* again = getFFTSetup(order, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(fftSetupCacheCount(order), idle + 1);
  releaseFFTSetup(again);
}

TEST(FFTSetupCache, SetupThatCannotBeBuiltGivesAnErrorRecord) {
  for (uint32_t order : {29u, 31u, 1000u}) {
    CError* error = nullptr;
    EXPECT_EQ(getFFTSetup(order, &error), nullptr) << order;
    ASSERT_NE(error, nullptr) << order;
    const CString text = CError::getText(error);
    EXPECT_NE(text.find(CString("FFT set-up of order"), 0), -1) << text.narrowData();
    CError::free(error);
  }
}

TEST(FFTSetupCache, SetupTransformsAreUnscaled) {
  CFFTSetup* setup = getFFTSetup(6, nullptr);
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(setup->size, 64u);
  EXPECT_DOUBLE_EQ(setup->invSize, 1.0 / 64);
  std::vector<double> x = uniformNoise(64, 9), y(64);
  ASSERT_EQ(fftForwardReal(x.data(), y.data(), setup->spec, setup->workMemory), statusOk);
  double sum = 0.0;
  for (double v : x) sum += v;
  EXPECT_NEAR(y[0], sum, 1e-13);
  ASSERT_EQ(fftInverseReal(y.data(), y.data(), setup->spec, setup->workMemory), statusOk);
  for (size_t i = 0; i < 64; ++i) EXPECT_NEAR(y[i], 64.0 * x[i], 1e-12);
  releaseFFTSetup(setup);
}

TEST(FFTSetupCache, ConcurrentTakeAndReleaseKeepEverySetup) {
  const uint32_t order = 9;
  const int32_t before = fftSetupCacheCount(order);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 200; ++i) {
        CFFTSetup* a = getFFTSetup(order, nullptr);
        CFFTSetup* b = getFFTSetup(order, nullptr);
        ASSERT_NE(a, b);
        releaseFFTSetup(a);
        releaseFFTSetup(b);
      }
    });
  }
  for (auto& t : threads) t.join();
  const int32_t after = fftSetupCacheCount(order);
  EXPECT_GE(after, std::max(before, 2));
  EXPECT_LE(after, before + 8);
}

}  // namespace
}  // namespace zun
