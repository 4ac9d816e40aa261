#include "CDelayedDirectFIR.h"
#include "DirectFIRRuns.h"
#include "support/DirectConvolution.h"
#include "support/TestNoise.h"
#include "ResidentPages.h"
#include "SimdLevel.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cmath>
#include <utility>
#include <vector>

namespace zun {
namespace {

using test::absSum;
using test::uniformNoise;

// Every other sample zero, from `phase` on, as a zero-stuffing interpolator writes them.
std::vector<double> zeroStuffed(size_t n, uint32_t seed, int phase) {
  std::vector<double> v = uniformNoise(n, seed);
  for (size_t i = size_t(phase); i < n; i += 2) v[i] = 0.0;
  return v;
}

// sum of h[k] x[n - delay - k], with x[m] = x[0] before the start, in long double.
double reference(const std::vector<double>& h, const std::vector<double>& x, int64_t delay,
                 int64_t n) {
  long double sum = 0.0L;
  for (int64_t k = 0; k < int64_t(h.size()); ++k) {
    const int64_t m = n - delay - k;
    sum += (long double)h[size_t(k)] * (m < 0 ? x[0] : x[size_t(m)]);
  }
  return double(sum);
}

std::vector<double> run(CDelayedDirectFIR& f, const std::vector<double>& x, int32_t chunk,
                        int32_t* halfRate = nullptr) {
  std::vector<double> y(x.size());
  if (halfRate) *halfRate = 0;
  for (size_t pos = 0; pos < x.size(); pos += size_t(chunk)) {
    const int32_t n = int32_t(std::min(size_t(chunk), x.size() - pos));
    f.process(x.data() + pos, y.data() + pos, n);
    if (halfRate) *halfRate += f.lastHalfRateCount();
  }
  return y;
}

// The scalar sums the runs promise: out[o * stride] = sum of taps[j] * in[o - j], then of
// tapsB[j] * inB[o - j], added in that order; the samples between strided outputs are -7.
std::vector<double> scalarRuns(const double* taps, uint32_t tapCount, const double* in,
                               const double* tapsB, uint32_t countB, const double* inB,
                               int32_t count, int32_t stride) {
  std::vector<double> expected(size_t(count) * size_t(stride), -7.0);
  for (int32_t o = 0; o < count; ++o) {
    double sum = 0.0;
    for (uint32_t j = 0; j < tapCount; ++j) sum += taps[j] * in[o - int32_t(j)];
    for (uint32_t j = 0; j < countB; ++j) sum += tapsB[j] * inB[o - int32_t(j)];
    expected[size_t(o * stride)] = sum;
  }
  return expected;
}

// The second set of taps (over its own input) adds after the first; none at all is the
// one-set form.
TEST(DirectFirRuns, TwoLaneAndWideFormsGiveTheBitsOfTheScalarSum) {
  const std::vector<double> taps = uniformNoise(37, 1), tapsB = uniformNoise(33, 3);
  const std::vector<double> x = uniformNoise(400, 2), xB = uniformNoise(400, 4);
  const double* in = x.data() + 50;  // reaches back up to 36 samples
  const double* inB = xB.data() + 60;
  for (uint32_t tapCount : {1u, 2u, 33u, 37u}) {
    for (uint32_t countB : {0u, 1u, 32u, 33u}) {
      for (int32_t count : {0, 1, 7, 8, 15, 16, 17, 40, 48, 63, 100}) {
        for (int32_t stride : {1, 2}) {
          SCOPED_TRACE(testing::Message() << tapCount << " + " << countB << " taps, " << count
                                          << " outputs, stride " << stride);
          const std::vector<double> expected =
              scalarRuns(taps.data(), tapCount, in, tapsB.data(), countB, inB, count, stride);
          std::vector<double> narrow(expected.size(), -7.0), wide(expected.size(), -7.0);
          const double* secondInput = countB ? inB : nullptr;
          directFirRunsTwoSets(taps.data(), tapCount, in, tapsB.data(), countB, secondInput,
                               narrow.data(), count, stride);
          EXPECT_EQ(narrow, expected);  // the samples between strided outputs stay untouched
          if (countB == 0) {
            std::vector<double> single(expected.size(), -7.0);
            directFirRuns(taps.data(), tapCount, in, single.data(), count, stride);
            EXPECT_EQ(single, expected);
          }
          if (simdProcessorLevel() >= ESimd::avx) {
            directFirRunsTwoSetsWide(taps.data(), tapCount, in, tapsB.data(), countB,
                                     secondInput, wide.data(), count, stride);
            EXPECT_EQ(wide, expected);
          }
        }
      }
    }
  }
}

// The 512-bit form: passes of 64, 32 and 16 outputs and the rest, each combination of them,
// over responses longer than one pass, stored contiguous, at every other sample (under a mask)
// or further apart, with the bits of the scalar sum.
TEST(DirectFirRuns, AVX512FormGivesTheBitsOfTheScalarSum) {
  if (simdProcessorLevel() < ESimd::avx512)
    GTEST_SKIP() << "the processor lacks AVX-512F, so the 512-bit form never runs";
  const std::vector<double> taps = uniformNoise(130, 21), tapsB = uniformNoise(65, 23);
  const std::vector<double> x = uniformNoise(600, 22), xB = uniformNoise(600, 24);
  const double* in = x.data() + 140;  // reaches back up to 129 samples
  const double* inB = xB.data() + 70;
  // 64-output passes, then 32, 16 and the rest: every subset of the last three, alone and
  // after one or several 64s.
  const int32_t counts[] = {0,  1,  7,  8,  15, 16, 17, 31, 32,  33,  47,  48,
                            49, 63, 64, 65, 79, 80, 95, 96, 111, 127, 128, 192, 255};
  for (uint32_t tapCount : {1u, 2u, 65u, 130u}) {
    for (uint32_t countB : {0u, 1u, 64u, 65u}) {
      for (int32_t count : counts) {
        for (int32_t stride : {1, 2, 3}) {
          SCOPED_TRACE(testing::Message() << tapCount << " + " << countB << " taps, " << count
                                          << " outputs, stride " << stride);
          const std::vector<double> expected =
              scalarRuns(taps.data(), tapCount, in, tapsB.data(), countB, inB, count, stride);
          std::vector<double> wide(expected.size(), -7.0);
          directFirRunsTwoSetsWide512(taps.data(), tapCount, in, tapsB.data(), countB,
                                      countB ? inB : nullptr, wide.data(), count, stride);
          EXPECT_EQ(wide, expected);  // the samples between strided outputs stay untouched
        }
      }
    }
  }
}

// The output is the direct convolution delayed, from a reset on as if the first sample had
// been there forever; on zero-stuffed input most blocks run only half the taps, and calls of
// any length give the same bits.
TEST(DelayedDirectFIR, MatchesTheDirectConvolutionDelayedAndSkipsZeroSamples) {
  enum Input { plain, zeroOdd, zeroEven, zeroOddFirstLoud };
  const struct {
    const char* name;
    uint32_t taps;
    uint32_t delay;
    Input input;
    bool halfRate;  // expected to skip the zero samples
  } cases[] = {
      {"soft filter on zero-stuffed input", 65, 32, zeroOdd, true},
      {"even taps, odd delay", 64, 17, zeroOdd, true},
      {"zeros on the even samples", 65, 32, zeroEven, true},
      {"single tap", 1, 16, zeroOdd, true},
      {"plain input", 65, 32, plain, false},
      {"loud first sample fills the history", 33, 16, zeroOddFirstLoud, true},
      {"longest response", CDelayedDirectFIR::kMaxTaps, 64, zeroOdd, true},
      {"plain input, odd history", 64, 18, plain, false},
      {"plain input, one sample of history", 2, 0, plain, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> h = uniformNoise(c.taps, c.taps + 3);
    const size_t n = 4000 + c.taps;
    std::vector<double> x = c.input == plain      ? uniformNoise(n, 4)
                            : c.input == zeroEven ? zeroStuffed(n, 4, 0)
                                                  : zeroStuffed(n, 4, 1);
    if (c.input == zeroOdd) x[0] = 0.0;
    if (c.input == zeroOddFirstLoud) x[0] = 0.9;
    CDelayedDirectFIR f;
    ASSERT_EQ(f.init(&CPooledSampleBuffers::shared(), h.data(), c.taps, c.delay), nullptr);
    f.process(uniformNoise(300, 9).data(), std::vector<double>(300).data(), 300);  // forgotten
    f.reset();
    int32_t halfRate = 0;
    const std::vector<double> y = run(f, x, 100, &halfRate);
    const double tolerance = 1e-13 * absSum(h);
    for (size_t i = 0; i < y.size(); ++i)
      ASSERT_NEAR(y[i], reference(h, x, c.delay, int64_t(i)), tolerance) << "sample " << i;
    if (c.halfRate)
      EXPECT_GT(halfRate, int32_t(y.size()) - int32_t(c.taps + c.delay) - 200);
    else
      EXPECT_EQ(halfRate, 0);
    // Calls shorter than the history, as long, longer, and over one step.
    const int32_t span = int32_t(c.taps + c.delay) - 1;
    for (int32_t chunk : {1, 7, span - 1, span, span + 1, 256, 1000, 1025, 3000}) {
      if (chunk < 1) continue;
      CDelayedDirectFIR g;
      ASSERT_EQ(g.init(&CPooledSampleBuffers::shared(), h.data(), c.taps, c.delay), nullptr);
      EXPECT_EQ(run(g, x, chunk), y) << "calls of " << chunk;
    }
  }
}

// A sample on the zero phase is taken into account while taps reach it, and the skipping
// resumes after that; the result is the direct convolution throughout.
TEST(DelayedDirectFIR, AStraySampleOnTheZeroPhaseCounts) {
  const std::vector<double> h = uniformNoise(65, 12);
  std::vector<double> x = zeroStuffed(3000, 13, 1);
  x[0] = 0.0;
  x[1041] = 0.5;
  x[1043] = std::ldexp(1.0, -1060);  // subnormal: still not zero
  CDelayedDirectFIR f;
  ASSERT_EQ(f.init(&CPooledSampleBuffers::shared(), h.data(), 65, 32), nullptr);
  std::vector<double> y(x.size());
  std::vector<int32_t> halfRate;
  for (size_t pos = 0; pos < x.size(); pos += 100) {
    f.process(x.data() + pos, y.data() + pos, 100);
    halfRate.push_back(f.lastHalfRateCount());
  }
  for (size_t i = 0; i < y.size(); ++i)
    ASSERT_NEAR(y[i], reference(h, x, 32, int64_t(i)), 1e-13 * absSum(h)) << "sample " << i;
  EXPECT_EQ(halfRate[9], 100);   // before the stray samples
  EXPECT_EQ(halfRate[10], 0);    // they arrive
  EXPECT_EQ(halfRate[11], 0);    // taps still reach them
  EXPECT_EQ(halfRate[12], 100);  // past the last tap
}

// However the calls cut the stream, a lone sample on the zero phase is found wherever it sits
// in a call (first, last, inside a run of eight), in calls of odd and even lengths; a missed
// one would drop its products from the output.
TEST(DelayedDirectFIR, AStraySampleIsFoundWhereverTheCallsCutTheStream) {
  const std::vector<double> h = uniformNoise(65, 14);
  for (size_t stray : {999u, 1001u, 1003u, 1005u, 1007u, 1023u, 1025u}) {
    std::vector<double> x = zeroStuffed(1400, 15, 1);
    x[0] = 0.0;
    x[stray] = -0.75;
    for (int32_t chunk : {1, 2, 7, 8, 9, 15, 16, 17, 100, 1024, 1400}) {
      SCOPED_TRACE(testing::Message() << "stray sample " << stray << ", calls of " << chunk);
      CDelayedDirectFIR f;
      ASSERT_EQ(f.init(&CPooledSampleBuffers::shared(), h.data(), 65, 32), nullptr);
      const std::vector<double> y = run(f, x, chunk);
      for (size_t i = stray; i < stray + 100; ++i)
        ASSERT_NEAR(y[i], reference(h, x, 32, int64_t(i)), 1e-13 * absSum(h)) << "sample " << i;
    }
  }
}

// Calls of the decimating form over x in calls of `chunk` samples, keeping the stream's
// samples of parity `kept`: each call's parity follows on from the last one's.
std::vector<double> runDecimated(CDelayedDirectFIR& f, const std::vector<double>& x,
                                 int32_t chunk, uint32_t kept) {
  std::vector<double> y(x.size(), -9.0);
  for (size_t pos = 0; pos < x.size(); pos += size_t(chunk)) {
    const int32_t n = int32_t(std::min(size_t(chunk), x.size() - pos));
    f.processDecimated(x.data() + pos, y.data() + pos, n, uint32_t(kept + pos) & 1u);
  }
  return y;
}

// Ahead of a decimator: the kept samples are the delayed direct convolution, the others 0;
// calls of any length (odd ones too) give the same bits; a reset starts from the next first
// sample; the whole form may take over between calls and the other way round.
TEST(DelayedDirectFIR, DecimatedFormComputesTheKeptSamplesOnly) {
  enum Input { noise, loudStart, stuffed };
  const struct {
    const char* name;
    uint32_t taps;
    uint32_t delay;
    Input input;
  } cases[] = {
      {"soft filter", 65, 32, noise},
      {"even taps, odd delay", 64, 17, noise},
      {"single tap", 1, 16, noise},
      {"two taps, no delay", 2, 0, noise},
      {"single tap, no delay: no history", 1, 0, noise},
      {"loud first sample fills the history", 33, 16, loudStart},
      {"zero-stuffed input changes nothing", 65, 32, stuffed},
      {"longest response", CDelayedDirectFIR::kMaxTaps, 64, noise},
  };
  for (const auto& c : cases) {
    const std::vector<double> h = uniformNoise(c.taps, c.taps + 5);
    const size_t n = 3000 + c.taps;
    std::vector<double> x = c.input == stuffed ? zeroStuffed(n, 6, 1) : uniformNoise(n, 6);
    if (c.input == loudStart) x[0] = 0.9;
    const double tolerance = 1e-13 * absSum(h);
    for (uint32_t kept : {0u, 1u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", kept parity " << kept);
      CDelayedDirectFIR f;
      ASSERT_EQ(f.init(&CPooledSampleBuffers::shared(), h.data(), c.taps, c.delay), nullptr);
      f.process(uniformNoise(300, 9).data(), std::vector<double>(300).data(), 300);  // forgotten
      f.reset();
      const std::vector<double> y = runDecimated(f, x, 512, kept);
      for (size_t i = 0; i < y.size(); ++i) {
        if ((i & 1u) != kept)
          ASSERT_EQ(y[i], 0.0) << "skipped sample " << i;
        else
          ASSERT_NEAR(y[i], reference(h, x, c.delay, int64_t(i)), tolerance) << "sample " << i;
      }
      const int32_t span = int32_t(c.taps + c.delay) - 1;
      for (int32_t chunk : {1, 2, 7, span - 1, span, span + 1, 100, 1023, 3000}) {
        if (chunk < 1) continue;
        CDelayedDirectFIR g;
        ASSERT_EQ(g.init(&CPooledSampleBuffers::shared(), h.data(), c.taps, c.delay), nullptr);
        EXPECT_EQ(runDecimated(g, x, chunk, kept), y) << "calls of " << chunk;
      }
      // The whole form for the first 701 samples, then the decimating one, then whole again.
      CDelayedDirectFIR g;
      ASSERT_EQ(g.init(&CPooledSampleBuffers::shared(), h.data(), c.taps, c.delay), nullptr);
      std::vector<double> z(x.size());
      g.process(x.data(), z.data(), 701);
      g.processDecimated(x.data() + 701, z.data() + 701, 1200, (kept + 1u) & 1u);
      g.process(x.data() + 1901, z.data() + 1901, int32_t(x.size()) - 1901);
      for (size_t i = 0; i < z.size(); ++i) {
        if (i >= 701 && i < 1901 && (i & 1u) != kept)
          ASSERT_EQ(z[i], 0.0) << "skipped sample " << i;
        else
          ASSERT_NEAR(z[i], reference(h, x, c.delay, int64_t(i)), tolerance) << "sample " << i;
      }
    }
  }
}

TEST(DelayedDirectFIR, RequestsOutOfRangeBuildNothing) {
  const std::vector<double> h = uniformNoise(CDelayedDirectFIR::kMaxTaps + 1, 1);
  CDelayedDirectFIR f;
  for (uint32_t taps : {0u, CDelayedDirectFIR::kMaxTaps + 1}) {
    CError* e = f.init(&CPooledSampleBuffers::shared(), h.data(), taps, 32);
    ASSERT_NE(e, nullptr) << taps;
    CError::free(e);
    EXPECT_EQ(f.length(), 0u);
  }
  CError* e = f.init(nullptr, h.data(), 5, 32);
  ASSERT_NE(e, nullptr);
  CError::free(e);
  // Nothing built: a call writes nothing and reads nothing.
  std::vector<double> y(4, 3.0);
  f.process(h.data(), y.data(), 4);
  EXPECT_EQ(y, std::vector<double>(4, 3.0));
}

// Hands out fresh pages from the system, untouched, and remembers every block.
class CFreshPages final : public CSampleBufferSource {
public:
  ~CFreshPages() override {
    for (auto& [block, bytes] : m_blocks) munmap(block, bytes);
  }
  double* acquireSamples(uint32_t count) override {
    const size_t bytes = size_t(count) * sizeof(double);
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    m_blocks.emplace_back(p, bytes);
    return static_cast<double*>(p);
  }
  void releaseSamples(double*) override {}
  const std::vector<std::pair<void*, size_t>>& blocks() const { return m_blocks; }

private:
  std::vector<std::pair<void*, size_t>> m_blocks;
};

// The filter is made off the render thread: every block it takes is written there, so its
// first process call takes no page faults on a long delay line or its gathering space.
TEST(DelayedDirectFIR, SetUpTouchesEveryBlockItTakes) {
  CFreshPages pages;
  CDelayedDirectFIR f;
  const std::vector<double> h = uniformNoise(64, 5);
  ASSERT_EQ(f.init(&pages, h.data(), uint32_t(h.size()), 1u << 18), nullptr);
  ASSERT_FALSE(pages.blocks().empty());
  for (const auto& [block, bytes] : pages.blocks())
    EXPECT_EQ(test::pagesNotResident(block, bytes), 0u) << bytes << " bytes";
}

}  // namespace
}  // namespace zun
