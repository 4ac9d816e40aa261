#include "RmsDetector.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"

#include <cmath>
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

}  // namespace rms_detector_test
}  // namespace zun
