#include "AlphaEnvFollower.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"
#include "SimdLevel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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

// The follower written sample by sample from its formula: four stages, each moving toward its
// input by max(r, min-rate) (u - s) a with r from the law of the direction, states below 1e-250
// set to 0; the plain kernel's input is x, the relative kernels' x / p (the previous output, the
// inverse one's kept at least at the control floor, the normal one's plus it) and their output
// the mix times p.
struct CReferenceFollower {
  CAlphaEnvFollower f;  // coefficients and states

  double stage(int i, double u) const {
    const double s = f.s[i];
    const bool attack = f.params.inverse ? !(u > s) : u >= s;
    double r;
    if (f.params.inverse)
      r = attack ? f.c0 + f.c1 * u / (s + kControlFloor) : f.c2 + f.c3 * s / u;
    else
      r = attack ? f.c0 + f.c1 * s / (u + kControlFloor) : f.c2 + f.c3 * u / s;
    const double a = attack ? f.attackCoeff[i] : f.releaseCoeff[i];
    const double y = s + std::max(r, f.params.minRate) * (u - s) * a;
    return std::fabs(y) < kStateFlush ? 0.0 : y;
  }
  double mix() const {
    const CAlphaEnvWeights& w = f.weights;
    return (w.w1 * f.s[0] + w.w2 * f.s[1] + w.w3 * f.s[2] + f.s[3]) * w.norm;
  }
  void run(const double* x, double* y, int count) {
    for (int n = 0; n < count; ++n) {
      const double p = f.prev;
      double u = x[n];
      if (f.params.feedback)
        u = f.params.inverse ? u / std::max(p, kControlFloor) : u / (p + kControlFloor);
      for (int i = 0; i < 4; ++i) u = f.s[i] = stage(i, u);
      const double v = mix();
      if (f.params.feedback) {
        y[n] = v * p;
        f.prev = std::fabs(v) < kStateFlush ? 0.0 : v;
      } else {
        y[n] = f.prev = v;
      }
    }
  }
};

using test::sameBits;

// Parameter sets of every kernel: the plain one in both orientations, the relative ones, each
// with several rate laws, times (the attack angle capped at pi) and punch mixes.
std::vector<CAlphaEnvParams> followerSettings(bool feedback, bool inverse) {
  std::vector<CAlphaEnvParams> out;
  const struct {
    double attack, release;
    std::int32_t attackMode, releaseMode;
    double minRate, punch;
  } cases[] = {
      {0.0005, 0.125, kEnvModeFast, kEnvModeSlow, 0.2, 1.0},
      {0.05, 0.125, kEnvModeNormal, kEnvModeSlow, 0.2, 1.0},
      {0.0005, 0.02, kEnvModeSlow, kEnvModeSlow, 0.001, 0.5},
      {0.0001, 0.25, kEnvModeSlow, kEnvModeNormal, 0.2, 0.0},
      {1e-6, 0.003, kEnvModeFast, kEnvModeFast, 1.5, 0.3},
      {0.01, 0.01, kEnvModeNormal, kEnvModeNormal, 0.0, 0.8},
  };
  for (const auto& c : cases) {
    CAlphaEnvParams p;
    p.attack = c.attack, p.release = c.release;
    p.attackMode = c.attackMode, p.releaseMode = c.releaseMode;
    p.minRate = c.minRate, p.punch = c.punch;
    p.feedback = feedback, p.inverse = inverse;
    out.push_back(p);
  }
  return out;
}

// Inputs that reach every branch: bursts and decays, silence down to the flush level, negative
// values, subnormals, zeros, huge values and (for the last inputs) infinities and NaN.
std::vector<double> followerInput(int which, int length) {
  std::vector<double> x(static_cast<size_t>(length));
  unsigned r = 977u * unsigned(which + 1);
  for (int n = 0; n < length; ++n) {
    r = r * 1664525u + 1013904223u;
    const double noise = double(r >> 8) / 16777216.0;
    const int phase = (n / 97 + which) % 11;
    double v = noise * std::exp(-double(n % 700) / (40.0 + 30.0 * which));
    if (phase == 3) v = 0.0;
    if (phase == 5) v = (n % 3) ? 4.9e-324 : 1e-310;
    if (phase == 7) v = -v;
    if (phase == 9 && n % 13 == 0) v = which % 2 ? 1e300 : 1.7e308;
    x[size_t(n)] = v;
  }
  if (which >= 3) {
    x[size_t(length * 3 / 4)] = std::numeric_limits<double>::infinity();
    x[size_t(length * 3 / 4 + 40)] = -std::numeric_limits<double>::infinity();
    x[size_t(length * 7 / 8)] = std::numeric_limits<double>::quiet_NaN();
  }
  return x;
}

// Blocks of every length that matters to the skewed stages (shorter than, equal to and longer
// than the skew) and of render lengths, in one sequence.
const int kChunks[] = {1, 2, 3, 4, 5, 7, 1, 64, 77, 300, 512, 2, 511, 3, 9, 1};

// A follower, run alone or in a group of two, three or four of its kernel, each on its own
// input, gives bit for bit the output and states of the sample-by-sample formula.
// Groups of the plain kernels run two to a vector in the halves of 512-bit operations where the
// processor has AVX-512, one to a vector in 256-bit operations where it has AVX, and in scalar
// operations under the cap: each is checked.
TEST(AlphaEnvFollower, GroupsAndSingleRunsGiveTheBitsOfTheFormula) {
  int length = 0;
  for (int c : kChunks) length += c;
  for (const ESimd level : {ESimd::avx512, ESimd::avx, ESimd::base})
  for (const bool feedback : {false, true})
  for (const bool inverse : {false, true})
  for (const int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(::testing::Message() << "level " << int(level) << " feedback " << feedback
                                      << " inverse " << inverse << " group of " << n);
    const CSimdLimitScope cap(level);
    const std::vector<CAlphaEnvParams> settings = followerSettings(feedback, inverse);
    // Each slot takes its own setting and input, shifted so that groups mix them differently.
    for (size_t first = 0; first < settings.size(); ++first) {
      CAlphaEnvFollower group[4];
      CReferenceFollower reference[4];
      std::vector<double> x[4], y[4], want[4];
      for (int j = 0; j < n; ++j) {
        group[j].setup(settings[(first + size_t(j)) % settings.size()], kFs);
        group[j].reset();
        reference[j].f = group[j];
        x[j] = followerInput(int(first) + j, length);
        y[j].assign(size_t(length), -1.0);
        want[j].assign(size_t(length), -2.0);
        reference[j].run(x[j].data(), want[j].data(), length);
      }
      CAlphaEnvFollower* g[4] = {&group[0], &group[1], &group[2], &group[3]};
      int at = 0;
      for (int c : kChunks) {
        const double* in[4];
        double* out[4];
        for (int j = 0; j < n; ++j) in[j] = x[j].data() + at, out[j] = y[j].data() + at;
        if (n == 1)
          group[0].process(in[0], out[0], c);
        else
          ASSERT_TRUE(CAlphaEnvFollower::processGroup(g, in, out, n, c));
        at += c;
      }
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < length; ++i)
          ASSERT_TRUE(sameBits(y[j][size_t(i)], want[j][size_t(i)]))
              << "slot " << j << " setting " << (first + size_t(j)) % settings.size()
              << " sample " << i << ": " << y[j][size_t(i)] << " vs " << want[j][size_t(i)];
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameBits(group[j].s[i], reference[j].f.s[i]));
        EXPECT_TRUE(sameBits(group[j].prev, reference[j].f.prev));
      }
    }
  }
}

// A chain (leads on their own inputs, the others each on one lead's output, as the detector's
// leveller follower feeds its two transient followers) run in one loop gives bit for bit what
// the leads' own runs and then the others' runs on the leads' outputs give, over blocks of 1 to
// 512 samples, in both orientations, in 512-bit and in 256-bit lanes. Without 256-bit lanes, or
// out of shape, it is refused with nothing done.
TEST(AlphaEnvFollower, ChainsGiveTheBitsOfTheirFollowersOneByOne) {
  // The render lengths first too: the first block starts in the lanes' loop.
  const std::vector<int> chunkLists[] = {std::vector<int>(std::begin(kChunks), std::end(kChunks)),
                                         {77, 1, 512, 2, 300, 3, 5, 9}};
  for (const ESimd level : {ESimd::avx512, ESimd::avx})
  for (const std::vector<int>& chunks : chunkLists) {
  const CSimdLimitScope cap(level);
  int length = 0;
  for (int c : chunks) length += c;
  struct Shape {
    int leads;
    std::vector<int> source;
  } shapes[] = {{1, {0}}, {2, {0, 0, 1, 1}}, {2, {1, 0, 1, 0, 0, 1}}, {3, {2, 0}},
                {1, {0, 0, 0, 0, 0, 0, 0}}, {4, {3, 2, 1, 0}}};
  for (const bool inverse : {false, true})
  for (const Shape& shape : shapes) {
    const int n = shape.leads + int(shape.source.size());
    SCOPED_TRACE(::testing::Message() << "level " << int(level) << " inverse " << inverse
                                      << " leads " << shape.leads << " of " << n);
    const std::vector<CAlphaEnvParams> settings = followerSettings(false, inverse);
    CAlphaEnvFollower chain[8], alone[8];
    std::vector<double> x[8], y[8], want[8];
    for (int j = 0; j < n; ++j) {
      chain[j].setup(settings[size_t(j) % settings.size()], kFs);
      chain[j].reset();
      alone[j] = chain[j];
      y[j].assign(size_t(length), -1.0);
      want[j].assign(size_t(length), -2.0);
      if (j < shape.leads) x[j] = followerInput(3 + j, length);
    }
    CAlphaEnvFollower* g[8];
    for (int j = 0; j < 8; ++j) g[j] = &chain[j];
    int at = 0;
    for (int c : chunks) {
      const double* in[8] = {};
      double* out[8];
      for (int j = 0; j < n; ++j) {
        if (j < shape.leads) in[j] = x[j].data() + at;
        out[j] = y[j].data() + at;
      }
      for (int j = 0; j < shape.leads; ++j) alone[j].process(in[j], want[j].data() + at, c);
      for (int j = shape.leads; j < n; ++j)
        alone[j].process(want[size_t(shape.source[size_t(j - shape.leads)])].data() + at,
                         want[j].data() + at, c);
      ASSERT_TRUE(CAlphaEnvFollower::processChain(g, in, out, shape.leads, shape.source.data(),
                                                  n, c));
      at += c;
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < length; ++i)
        ASSERT_TRUE(sameBits(y[j][size_t(i)], want[j][size_t(i)]))
            << "follower " << j << " sample " << i << ": " << y[j][size_t(i)] << " vs "
            << want[j][size_t(i)];
      for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameBits(chain[j].s[i], alone[j].s[i]));
      EXPECT_TRUE(sameBits(chain[j].prev, alone[j].prev));
    }
  }
  }
  // Refused: no lanes, relative kernels, mixed orientations, a source that is no lead, sizes.
  CAlphaEnvParams plain, inverted, relative;
  inverted.inverse = true;
  relative.feedback = true;
  struct Refused {
    std::vector<CAlphaEnvParams> members;
    int leads;
    std::vector<int> source;
    bool narrow;
  } refused[] = {{{plain, plain}, 1, {0}, true},
                 {{relative, relative}, 1, {0}, false},
                 {{plain, inverted}, 1, {0}, false},
                 {{plain, plain, plain}, 1, {0, 1}, false},
                 {{plain, plain}, 2, {}, false},
                 {{plain}, 1, {}, false},
                 {std::vector<CAlphaEnvParams>(9, plain), 1, std::vector<int>(8, 0), false}};
  for (const Refused& r : refused) {
    const CSimdLimitScope cap(r.narrow ? ESimd::base : ESimd::avx512);
    const int n = int(r.members.size());
    std::vector<CAlphaEnvFollower> f(static_cast<size_t>(n));
    std::vector<CAlphaEnvFollower*> g;
    std::vector<double> x(16, 0.5);
    std::vector<std::vector<double>> y(size_t(n), std::vector<double>(16, -1.0));
    std::vector<const double*> in;
    std::vector<double*> out;
    for (int j = 0; j < n; ++j) {
      f[size_t(j)].setup(r.members[size_t(j)], kFs);
      f[size_t(j)].reset();
      g.push_back(&f[size_t(j)]);
      in.push_back(x.data());
      out.push_back(y[size_t(j)].data());
    }
    EXPECT_FALSE(CAlphaEnvFollower::processChain(g.data(), in.data(), out.data(), r.leads,
                                                 r.source.data(), n, 16))
        << n << " " << r.leads;
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(y[size_t(j)][0], -1.0);
      EXPECT_EQ(f[size_t(j)].s[0], f[size_t(j)].params.inverse ? 1.0 : 0.0);
    }
  }
}

// A block of no frames changes nothing.
TEST(AlphaEnvFollower, EmptyBlockKeepsTheStates) {
  CAlphaEnvFollower f[2];
  for (CAlphaEnvFollower& one : f) {
    one.setup(CAlphaEnvParams{}, kFs);
    one.reset();
    std::vector<double> x(100, 0.5), y(100);
    one.process(x.data(), y.data(), 100);
  }
  const CAlphaEnvFollower before = f[0];
  CAlphaEnvFollower* g[2] = {&f[0], &f[1]};
  const double* in[2] = {nullptr, nullptr};
  double* out[2] = {nullptr, nullptr};
  f[0].process(nullptr, nullptr, 0);
  EXPECT_TRUE(CAlphaEnvFollower::processGroup(g, in, out, 2, 0));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(sameBits(f[0].s[i], before.s[i]));
  EXPECT_TRUE(sameBits(f[0].prev, before.prev));
}

// Groups of one or of more than four, or of different kernels or orientations, are refused with
// nothing done.
TEST(AlphaEnvFollower, GroupsRefusedOutsideTheirShape) {
  CAlphaEnvParams plain, inverse, relative;
  inverse.inverse = true;
  relative.feedback = true;
  struct Case {
    std::vector<CAlphaEnvParams> members;
  } cases[] = {{{plain}},
               {{plain, plain, plain, plain, plain}},
               {{plain, inverse}},
               {{plain, plain, relative}},
               {{relative, relative, relative, plain}}};
  for (const Case& c : cases) {
    const int n = int(c.members.size());
    std::vector<CAlphaEnvFollower> f(static_cast<size_t>(n));
    std::vector<CAlphaEnvFollower*> g;
    std::vector<std::vector<double>> x, y;
    std::vector<const double*> in;
    std::vector<double*> out;
    for (int j = 0; j < n; ++j) {
      f[size_t(j)].setup(c.members[size_t(j)], kFs);
      f[size_t(j)].reset();
      g.push_back(&f[size_t(j)]);
      x.emplace_back(16, 0.5);
      y.emplace_back(16, -1.0);
    }
    for (int j = 0; j < n; ++j) in.push_back(x[size_t(j)].data()), out.push_back(y[size_t(j)].data());
    EXPECT_FALSE(CAlphaEnvFollower::processGroup(g.data(), in.data(), out.data(), n, 16)) << n;
    for (int j = 0; j < n; ++j) {
      EXPECT_EQ(y[size_t(j)][0], -1.0);
      EXPECT_EQ(f[size_t(j)].s[0], f[size_t(j)].params.inverse ? 1.0 : 0.0);
    }
  }
}

// The two-input kernels against the formula with the gated first stage: the input and ceiling
// (relative to p with feedback on) step stage 1, which holds while the input rises above a state
// that already exceeds the ceiling; the later stages step in the inverse orientation.
TEST(AlphaEnvFollower, CeilingKernelsGiveTheBitsOfTheFormula) {
  int length = 0;
  for (int c : kChunks) length += c;
  for (const bool feedback : {false, true})
  for (const CAlphaEnvParams& p : followerSettings(feedback, false)) {
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    f.reset();
    CReferenceFollower ref;
    ref.f = f;
    ref.f.params.inverse = true;  // the later stages' orientation
    const std::vector<double> x = followerInput(1, length), c = followerInput(2, length);
    std::vector<double> y(static_cast<size_t>(length)), want(static_cast<size_t>(length));
    for (int n = 0; n < length; ++n) {
      const double prev = ref.f.prev;
      const double inv = 1.0 / std::max(prev, kControlFloor);
      const double u = feedback ? x[size_t(n)] * inv : x[size_t(n)];
      const double ceiling = feedback ? c[size_t(n)] * inv : c[size_t(n)];
      double& s0 = ref.f.s[0];
      if (u <= s0) {
        const double r = f.c0 + f.c1 * u / (s0 + kControlFloor);
        const double v = s0 + std::max(r, p.minRate) * (u - s0) * f.attackCoeff[0];
        s0 = std::fabs(v) < kStateFlush ? 0.0 : v;
      } else if (!(s0 > ceiling)) {
        const double r = f.c2 + f.c3 * s0 / u;
        const double v = s0 + std::max(r, p.minRate) * (u - s0) * f.releaseCoeff[0];
        s0 = std::fabs(v) < kStateFlush ? 0.0 : v;
      }
      double stageIn = s0;
      for (int i = 1; i < 4; ++i) stageIn = ref.f.s[i] = ref.stage(i, stageIn);
      const double v = ref.mix();
      if (feedback) {
        want[size_t(n)] = v * prev;
        ref.f.prev = std::fabs(v) < kStateFlush ? 0.0 : v;
      } else {
        want[size_t(n)] = ref.f.prev = v;
      }
    }
    int at = 0;
    for (int chunk : kChunks) {
      f.processCeiling(x.data() + at, c.data() + at, y.data() + at, chunk);
      at += chunk;
    }
    for (int n = 0; n < length; ++n)
      ASSERT_TRUE(sameBits(y[size_t(n)], want[size_t(n)])) << feedback << " sample " << n;
  }
}

}  // namespace
}  // namespace zun
