#include "AlphaEnvFollower.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"

#include <cmath>
#include <vector>

namespace zun {
namespace {

constexpr double kFs = 48000.0;

TEST(AlphaEnvWeights, PunchTable) {
  struct Case {
    double punch, w1, w2, w3, norm;
  } cases[] = {
      {1.0, 0.0, 0.0, 0.0, 1.0},         // stage 4 alone
      {0.0, 1.0, 0.0, 0.0, 0.5},         // (s1 + s4) / 2
      {0.5, 0.5, 1.0, 1.0, 1.0 / 3.5},   // (0.5 s1 + s2 + s3 + s4) / 3.5
      {0.25, 1.0, 1.0, 0.0, 1.0 / 3.0},  // x = 1 exactly on a table entry
      {-3.0, 1.0, 0.0, 0.0, 0.5},         {7.0, 0.0, 0.0, 0.0, 1.0},
      {std::nan(""), 0.0, 0.0, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    const CAlphaEnvWeights w = alphaEnvWeights(c.punch);
    EXPECT_NEAR(w.w1, c.w1, 1e-15) << c.punch;
    EXPECT_NEAR(w.w2, c.w2, 1e-15) << c.punch;
    EXPECT_NEAR(w.w3, c.w3, 1e-15) << c.punch;
    EXPECT_NEAR(w.norm, c.norm, 1e-15) << c.punch;
    EXPECT_TRUE(std::isfinite(w.norm));
  }
}

// The raised-cosine transitions leave no step anywhere between punch 0 and 1.
TEST(AlphaEnvWeights, ContinuousInPunch) {
  CAlphaEnvWeights prev = alphaEnvWeights(0.0);
  for (int i = 1; i <= 10000; ++i) {
    const CAlphaEnvWeights w = alphaEnvWeights(i / 10000.0);
    EXPECT_LT(std::fabs(w.w1 - prev.w1), 2e-3) << i;
    EXPECT_LT(std::fabs(w.w2 - prev.w2), 2e-3) << i;
    EXPECT_LT(std::fabs(w.w3 - prev.w3), 2e-3) << i;
    prev = w;
  }
}

// Stage i has its -3 dB point at 2 pi / (fs k T f_i): checked on the smoother's response.
TEST(AlphaEnvFollower, StageCoefficientsPlaceTheCutOff) {
  struct Case {
    std::int32_t mode;
    bool feedback;
    double k;  // factor on the time
  } cases[] = {{kEnvModeFast, false, 1.0},
               {kEnvModeNormal, false, 1.0},
               {kEnvModeSlow, false, 0.5},
               {kEnvModeNormal, true, 2.0},
               {kEnvModeSlow, true, 1.0}};
  const double fraction[4] = {0.125, 0.25, 0.5, 1.0};
  for (const Case& c : cases) {
    CAlphaEnvParams p;
    p.attack = 0.02;
    p.release = 0.3;
    p.attackMode = p.releaseMode = c.mode;
    p.feedback = c.feedback;
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    for (int i = 0; i < 4; ++i) {
      const double thA = kTwoPi / (kFs * c.k * p.attack * fraction[i]);
      const double thR = kTwoPi / (kFs * c.k * p.release * fraction[i]);
      test::expectHalfPowerAt(f.attackCoeff[i], thA);
      test::expectHalfPowerAt(f.releaseCoeff[i], thR);
    }
  }
}

TEST(AlphaEnvFollower, AttackAngleCappedAtPiReleaseNot) {
  CAlphaEnvParams p;
  p.attack = 1e-5;   // 2 pi / (48000 * 1e-5 / 8) is far above pi for every stage
  p.release = 1e-4;  // stage 1: 2 pi / (48000 * 1e-4 / 8) = 10.47 rad, not limited
  CAlphaEnvFollower f;
  f.setup(p, kFs);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(f.attackCoeff[i], 2.0 * std::sqrt(2.0) - 2.0, 1e-15);
  const double th = kTwoPi / (kFs * 1e-4 * 0.125);
  EXPECT_GT(th, kPi);
  EXPECT_NEAR(f.releaseCoeff[0], onePoleCoeff(std::fmod(th, kTwoPi)), 1e-12);
  EXPECT_NE(f.releaseCoeff[0], f.attackCoeff[0]);
}

// One step of stage 1 from state s toward input u: s + max(r, min-rate) (u - s) a, with r from
// the law of the direction the signal moves.
TEST(AlphaEnvFollower, RateLawsOfOneStep) {
  struct Case {
    std::int32_t mode;
    bool inverse;
    double s, u, minRate, r;
    bool attack;  // which coefficient applies
  } cases[] = {
      {kEnvModeFast, false, 0.5, 1.0, 0.2, 1.0, true},
      {kEnvModeNormal, false, 0.5, 1.0, 0.2, 0.5, true},  // smaller / larger
      {kEnvModeSlow, false, 0.5, 1.0, 0.2, 0.5, true},    // 1 - smaller / larger
      {kEnvModeNormal, false, 0.9, 1.0, 0.2, 0.9, true},
      {kEnvModeSlow, false, 0.9, 1.0, 0.2, 0.2, true},     // floored by min-rate
      {kEnvModeNormal, false, 0.5, 0.1, 0.2, 0.2, false},  // release: 0.1 / 0.5 floored
      {kEnvModeNormal, false, 0.5, 0.4, 0.2, 0.8, false},
      {kEnvModeFast, false, 0.5, 0.4, 1.5, 1.5, false},  // min-rate above 1
      {kEnvModeNormal, true, 0.5, 0.4, 0.2, 0.8, true},  // inverse: falling is the attack
      {kEnvModeNormal, true, 0.4, 0.5, 0.2, 0.8, false},
  };
  for (const Case& c : cases) {
    CAlphaEnvParams p;
    p.attack = 0.01;
    p.release = 0.1;
    p.attackMode = p.releaseMode = c.mode;
    p.inverse = c.inverse;
    p.minRate = c.minRate;
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    f.reset();
    f.s[0] = f.s[1] = f.s[2] = f.s[3] = c.s;
    double out;
    f.process(&c.u, &out, 1);
    const double a = c.attack ? f.attackCoeff[0] : f.releaseCoeff[0];
    EXPECT_NEAR(f.s[0], c.s + c.r * (c.u - c.s) * a, 1e-6 * a) << c.mode << " " << c.s;
  }
}

// Mode "Fast" is a plain cascade of four one-pole low-passes: compared with the direct
// convolution of the input with the four impulse responses.
TEST(AlphaEnvFollower, FastModeIsALinearCascade) {
  CAlphaEnvParams p;
  p.attack = p.release = 0.004;
  p.attackMode = p.releaseMode = kEnvModeFast;
  p.punch = 0.5;
  CAlphaEnvFollower f;
  f.setup(p, kFs);
  f.reset();
  std::vector<double> x(3000);
  for (size_t n = 0; n < x.size(); ++n)
    x[n] = 0.5 + 0.4 * std::sin(0.013 * n) * std::sin(0.0007 * n);
  std::vector<double> y(x.size());
  f.process(x.data(), y.data(), static_cast<int>(x.size()));

  std::vector<double> stage = x;
  std::vector<std::vector<double>> s(4);
  for (int i = 0; i < 4; ++i)
    stage = s[i] = test::convolve(stage, test::onePoleImpulse(f.attackCoeff[i]));
  for (size_t n = 0; n < x.size(); ++n) {
    const double want = (0.5 * s[0][n] + s[1][n] + s[2][n] + s[3][n]) / 3.5;
    ASSERT_NEAR(y[n], want, 1e-12) << n;
  }
}

// The output mixes the states with the punch weights: checked sample by sample on the states.
TEST(AlphaEnvFollower, OutputIsTheWeightedStageMix) {
  for (double punch : {0.0, 0.5, 1.0}) {
    CAlphaEnvParams p;
    p.punch = punch;
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    f.reset();
    for (int n = 0; n < 2000; ++n) {
      const double x = (n / 200) % 2 ? 0.1 : 0.9;
      double y;
      f.process(&x, &y, 1);
      const double* s = f.s;
      double want = (s[0] + s[3]) / 2.0;
      if (punch == 0.5) want = (0.5 * s[0] + s[1] + s[2] + s[3]) / 3.5;
      if (punch == 1.0) want = s[3];
      ASSERT_NEAR(y, want, 1e-15) << punch << " " << n;
    }
  }
}

TEST(AlphaEnvFollower, ResetAndRelativeStart) {
  CAlphaEnvParams p;
  p.inverse = true;
  CAlphaEnvFollower f;
  f.setup(p, kFs);
  f.reset();
  for (double s : f.s) EXPECT_EQ(s, 1.0);
  EXPECT_EQ(f.prev, 1.0);

  // Feedback on, inverse off, right after a reset: p = 0, so the first output is 0.
  p.inverse = false;
  p.feedback = true;
  f.setup(p, kFs);
  f.reset();
  const double x[3] = {0.5, 0.5, 0.5};
  double y[3];
  f.process(x, y, 3);
  EXPECT_EQ(y[0], 0.0);
  for (double v : y) EXPECT_TRUE(std::isfinite(v));
}

// A parameter change recomputes the coefficients and keeps the states.
TEST(AlphaEnvFollower, SetupKeepsStates) {
  CAlphaEnvFollower f;
  f.setup(CAlphaEnvParams{}, kFs);
  f.reset();
  std::vector<double> x(500, 0.7), y(500);
  f.process(x.data(), y.data(), 500);
  const double s3 = f.s[3];
  CAlphaEnvParams p;
  p.attack = 0.05;
  f.setup(p, kFs);
  EXPECT_EQ(f.s[3], s3);
}

// Relative kernels divide by the previous output: one that has decayed to 0 must still give
// finite output, and the inverse one starts from 1.
TEST(AlphaEnvFollower, RelativeKernelsStayFinite) {
  for (bool inverse : {false, true}) {
    CAlphaEnvParams p;
    p.feedback = true;
    p.inverse = inverse;
    p.attack = p.release = 0.0005;
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    f.reset();
    std::vector<double> x(20000, 0.0), y(20000);
    for (int n = 0; n < 100; ++n) x[n] = 1.0;
    f.process(x.data(), y.data(), 20000);
    for (double v : y) ASSERT_TRUE(std::isfinite(v)) << inverse;
    std::vector<double> c(20000, 0.5);
    f.reset();
    f.processCeiling(x.data(), c.data(), y.data(), 20000);
    for (double v : y) ASSERT_TRUE(std::isfinite(v)) << inverse;
  }
}

// Two inputs: stage 1 holds while the input rises above a state that already exceeds the
// ceiling, and follows otherwise.
TEST(AlphaEnvFollower, CeilingGatesTheFirstStage) {
  CAlphaEnvParams p;
  p.attackMode = p.releaseMode = kEnvModeFast;
  CAlphaEnvFollower f;
  f.setup(p, kFs);
  f.reset();
  f.s[0] = 0.5;
  const double up = 0.9, lowCeiling = 0.3, highCeiling = 0.8;
  double y;
  f.processCeiling(&up, &lowCeiling, &y, 1);
  EXPECT_EQ(f.s[0], 0.5);  // held
  f.processCeiling(&up, &highCeiling, &y, 1);
  EXPECT_NEAR(f.s[0], 0.5 + 0.4 * f.releaseCoeff[0], 1e-15);  // rises with the release law
  const double down = 0.1;
  const double s = f.s[0];
  f.processCeiling(&down, &lowCeiling, &y, 1);
  EXPECT_NEAR(f.s[0], s + (0.1 - s) * f.attackCoeff[0], 1e-15);  // falls with the attack law
}

TEST(AlphaEnvFollower, SilenceTailLeavesNoSubnormalState) {
  struct Case {
    bool inverse, feedback;
    std::int32_t mode;
  } cases[] = {{false, false, kEnvModeNormal},
               {false, false, kEnvModeFast},
               {true, false, kEnvModeNormal},
               {false, true, kEnvModeSlow},
               {true, true, kEnvModeNormal}};
  for (const Case& c : cases) {
    CAlphaEnvParams p;
    p.attack = p.release = 0.0003;
    p.inverse = c.inverse;
    p.feedback = c.feedback;
    p.attackMode = p.releaseMode = c.mode;
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    f.reset();
    std::vector<double> x(512, 0.0), y(512);
    x[0] = 1.0;
    for (int block = 0; block < 400; ++block) {
      f.process(x.data(), y.data(), 512);
      x[0] = 0.0;
      test::expectNoSubnormal({f.s[0], f.s[1], f.s[2], f.s[3], f.prev}, "follower");
      if (::testing::Test::HasFailure()) return;
    }
    EXPECT_EQ(f.s[3], 0.0);  // decayed all the way, through the guard
  }
}

}  // namespace
}  // namespace zun
