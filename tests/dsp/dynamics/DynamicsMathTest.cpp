#include "DynamicsMath.h"

#include "DynTestUtil.h"

#include <cmath>

namespace zun {
namespace {

// g(theta) places the smoother's -3 dB point at theta: |H| = 1/sqrt(2) there, checked on the
// transfer function evaluated on the unit circle.
TEST(OnePoleCoeff, HalfPowerAtTheGivenAngle) {
  for (double theta : {1e-4, 0.001, 0.01, 0.1, 0.5, 1.0, 2.0, 3.0}) {
    const double g = onePoleCoeff(theta);
    EXPECT_GT(g, 0.0);
    EXPECT_LE(g, 1.0);
    test::expectHalfPowerAt(g, theta);
  }
}

TEST(OnePoleCoeff, HalfSampleRateAndZeroTime) {
  const double cap = 2.0 * std::sqrt(2.0) - 2.0;
  EXPECT_NEAR(onePoleCoeff(kPi), cap, 1e-15);
  // A zero time (infinite angle) or a time that is not a number takes the same edge, finite.
  EXPECT_NEAR(onePoleCoeffForTime(0.0, 48000.0), cap, 1e-15);
  EXPECT_NEAR(onePoleCoeffForTime(std::nan(""), 48000.0), cap, 1e-15);
  EXPECT_NEAR(onePoleCoeffForFreq(24000.0, 48000.0), cap, 1e-15);
  // Time and frequency forms agree: T = 1/f.
  EXPECT_DOUBLE_EQ(onePoleCoeffForTime(0.01, 44100.0), onePoleCoeff(kTwoPi / 441.0));
  EXPECT_NEAR(onePoleCoeffForFreq(100.0, 44100.0), onePoleCoeffForTime(0.01, 44100.0), 1e-16);
}

TEST(ParamRounding, HalvesAwayFromZeroAndTruncatedTo32Bits) {
  struct Case {
    double v;
    std::int32_t want;
  } cases[] = {{0.0, 0},   {0.49, 0},   {0.5, 1},          {1.5, 2},          {2.5, 3},  {-0.5, -1},
               {-1.5, -2}, {-2.49, -2}, {4294967297.0, 1}, {std::nan(""), 0}, {1e300, 0}};
  for (const Case& c : cases) EXPECT_EQ(roundParamInt(c.v), c.want) << c.v;
}

TEST(UnityTests, ToleranceOfTheGainTests) {
  EXPECT_FALSE(isNotOne(1.0));
  EXPECT_FALSE(isNotOne(1.0 + 1e-17));
  EXPECT_TRUE(isNotOne(1.0 + 1e-15));
  EXPECT_TRUE(isNotOne(0.99));
  EXPECT_FALSE(isNotZero(0.0));
  EXPECT_FALSE(isNotZero(-0.0));
  EXPECT_TRUE(isNotZero(1e-300));
  EXPECT_TRUE(isNotZero(-0.5));
}

}  // namespace
}  // namespace zun
