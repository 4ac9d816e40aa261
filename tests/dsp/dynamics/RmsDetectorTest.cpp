#include "RmsDetector.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"
#include "SimdLevel.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zun {
namespace rms_detector_test {

constexpr double kFs = 48000.0;

TEST(RmsDetector, SilenceReadsTheFloor) {
  for (std::int32_t type : {0, 1}) {
    CRmsDetector d;
    d.setup(100.0, type, kFs);
    std::vector<double> x(256, 0.0), y(256);
    d.process(x.data(), y.data(), 256);
    for (double v : y) EXPECT_EQ(v, 1e-15);
  }
}

// Mean squares are the squared input through one or two one-pole stages: checked against the
// direct convolution with the stage's impulse response.
TEST(RmsDetector, MeanSquaresAreTheSmoothedSquares) {
  const int n = 4000;
  std::vector<double> x(n), sq(n);
  for (int i = 0; i < n; ++i) {
    x[i] = 0.8 * std::sin(0.05 * i) + 0.1 * std::cos(0.31 * i);
    sq[i] = x[i] * x[i];
  }
  for (std::int32_t type : {0, 1, 2}) {
    CRmsDetector d;
    d.setup(300.0, type, kFs);
    test::expectHalfPowerAt(d.a, kTwoPi * 300.0 / kFs);
    std::vector<double> y(n);
    d.process(x.data(), y.data(), n);
    const std::vector<double> h = test::onePoleImpulse(d.a);
    std::vector<double> m = test::convolve(sq, h);
    if (type != 0) m = test::convolve(m, h);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(y[i], std::sqrt(m[i]) + 1e-15, 1e-9) << i;
  }
}

TEST(RmsDetector, ConstantAndSineLevels) {
  CRmsDetector d;
  d.setup(50.0, 1, kFs);
  std::vector<double> c(48000, -0.3), y(48000);
  d.process(c.data(), y.data(), 48000);
  EXPECT_NEAR(y.back(), 0.3 + 1e-15, 1e-12);
  // A 1 kHz sine of amplitude A reads A / sqrt 2, the ripple at 2 kHz damped by two stages.
  d.setup(5.0, 1, kFs);
  for (int i = 0; i < 48000; ++i) c[i] = 0.5 * std::sin(kTwoPi * 1000.0 * i / kFs);
  d.process(c.data(), y.data(), 48000);
  EXPECT_NEAR(y.back(), 0.5 / std::sqrt(2.0), 1e-4);
}

TEST(RmsDetector, SetupRestartsAndHalfSampleRate) {
  CRmsDetector d;
  d.setup(100.0, 0, kFs);
  std::vector<double> x(1000, 1.0), y(1000);
  d.process(x.data(), y.data(), 1000);
  EXPECT_GT(d.m1, 0.5);
  d.setup(200.0, 0, kFs);  // a frequency change drops the level
  EXPECT_EQ(d.m1, 0.0);
  EXPECT_EQ(d.m2, 0.0);
  d.setup(24000.0, 0, kFs);
  EXPECT_NEAR(d.a, 2.0 * std::sqrt(2.0) - 2.0, 1e-15);
}

TEST(RmsDetector, SilenceTailLeavesNoSubnormalState) {
  CRmsDetector d;
  d.setup(2000.0, 1, kFs);
  std::vector<double> x(512, 0.0), y(512);
  x[0] = 1.0;
  for (int block = 0; block < 600; ++block) {
    d.process(x.data(), y.data(), 512);
    x[0] = 0.0;
    test::expectNoSubnormal({d.m1, d.m2}, "rms");
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_EQ(d.m2, 0.0);
}

// Groups of 2 .. 8 detectors of one type, each with its own cut-off and input (bursts, silence
// long enough for the flush, and single subnormal, infinite and NaN samples), over blocks of 1
// to 512 frames: outputs and mean squares have the bits of their own calls, on the AVX kernels
// and, where the processor has it, on the AVX-512 ones.
TEST(RmsDetector, GroupsGiveTheBitsOfTheirOwnCalls) {
  if (simdProcessorLevel() < ESimd::avx) GTEST_SKIP() << "the processor has no AVX: no groups";
  const bool has512 = simdProcessorLevel() >= ESimd::avx512;
  constexpr size_t kTotal = 12000;
  std::vector<std::vector<double>> in(8, std::vector<double>(kTotal, 0.0));
  uint32_t seed = 3;
  for (size_t k = 0; k < 8; ++k) {
    for (size_t n = 0; n < kTotal; ++n) {
      seed = seed * 1664525u + 1013904223u;
      if ((n + 500 * k) % 5000 < 1200)
        in[k][n] = (double(seed >> 8) / double(1u << 24) - 0.5) * (k + 1);
    }
    const double specials[] = {std::numeric_limits<double>::denorm_min(),
                               -1e-160,
                               -0.0,
                               std::numeric_limits<double>::infinity(),
                               std::nan(""),
                               1e200,
                               1e-300,
                               0.0};
    in[k][kTotal - 30 + 2 * k] = specials[k];
  }
  const size_t counts[] = {1, 2, 3, 77, 300, 512, 4, 5};
  for (const bool no512 : {false, true}) {
    if (!no512 && !has512) continue;
    const CSimdLimitScope cap(no512 ? ESimd::avx : ESimd::avx512);
    for (const std::int32_t type : {0, 1})
      for (int n = 2; n <= 8; ++n) {
        SCOPED_TRACE(::testing::Message() << "type " << type << " n " << n << " no512 " << no512);
        CRmsDetector group[8], single[8];
        for (int k = 0; k < 8; ++k) {
          group[k].setup(40.0 + 700.0 * k, type, kFs);
          single[k] = group[k];
        }
        std::vector<std::vector<double>> gy(8, std::vector<double>(kTotal, 7.0)), sy = gy;
        for (size_t at = 0, b = 0; at < kTotal; ++b) {
          const int count = int(std::min(counts[b % std::size(counts)], kTotal - at));
          CRmsDetector* g[8];
          const double* x[8];
          double* y[8];
          for (int k = 0; k < 8; ++k) g[k] = &group[k], x[k] = &in[k][at], y[k] = &gy[k][at];
          ASSERT_TRUE(CRmsDetector::processGroup(g, x, y, n, count));
          for (int k = 0; k < n; ++k) single[k].process(x[k], &sy[k][at], count);
          at += size_t(count);
        }
        for (int k = 0; k < 8; ++k) {
          SCOPED_TRACE(k);
          EXPECT_EQ(std::memcmp(gy[k].data(), sy[k].data(), kTotal * sizeof(double)), 0);
          EXPECT_EQ(std::memcmp(&group[k].m1, &single[k].m1, sizeof(double)), 0);
          EXPECT_EQ(std::memcmp(&group[k].m2, &single[k].m2, sizeof(double)), 0);
        }
      }
  }
  // Detectors of one and two stages, a group of one or nine, or the seam: refused, nothing
  // written.
  CRmsDetector d[9];
  for (CRmsDetector& v : d) v.setup(100.0, 0, kFs);
  d[1].setup(100.0, 1, kFs);
  std::vector<double> x(16, 0.5), y(16, 7.0);
  CRmsDetector* g[9];
  const double* xs[9];
  double* ys[9];
  for (int k = 0; k < 9; ++k) g[k] = &d[k], xs[k] = x.data(), ys[k] = y.data();
  EXPECT_FALSE(CRmsDetector::processGroup(g, xs, ys, 2, 16));
  EXPECT_FALSE(CRmsDetector::processGroup(g + 2, xs, ys, 1, 16));
  d[1].setup(100.0, 0, kFs);
  EXPECT_FALSE(CRmsDetector::processGroup(g, xs, ys, 9, 16));
  {
    const CSimdLimitScope narrow(ESimd::base);
    EXPECT_FALSE(CRmsDetector::processGroup(g + 2, xs, ys, 4, 16));
  }
  EXPECT_EQ(y, std::vector<double>(16, 7.0));
}

}  // namespace rms_detector_test
}  // namespace zun
