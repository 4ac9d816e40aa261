// The detector modules inside descriptions: envelope follower, transient ratio, attack damper,
// soft-knee gain computer, gliding envelopes and RMS detector, against closed forms.

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "CModAlphaComp.h"
#include "CModAlphaEnv.h"
#include "CModAlphaTR.h"
#include "CModGlissEnv.h"
#include "CAudioProcessMB.h"
#include "CModRMS.h"
#include "GlissEnv.h"
#include "support/ProcessTestSupport.h"
#include "SimdLevel.h"

namespace zun::test {
namespace {

constexpr double kFs = 44100.0;  // the environment's rate in the driver
constexpr double kTwoPi = 6.283185307179586;

// The one-pole coefficient for angle theta, written out.
double g(double theta) {
  const double c = std::cos(theta);
  return c - 1.0 + std::sqrt((2.0 - c) * (2.0 - c) - 1.0);
}

// What the description "glissReleases" computes, from single kernel runs over the whole
// signal: detector, two release shapers on its output, a third on the first one's; the sum
// of the second and the third.
Signal releasesBody(const Signal& x) {
  const int n = int(x.size());
  CGlissEnvParams dp;
  dp.attack = 0.002, dp.release = 0.05, dp.dyn = 0.5, dp.type = 0, dp.useBias = true;
  CGlissEnvDetector det;
  det.setup(dp, kFs);
  det.reset();
  Signal d(x.size()), ra(x.size()), rb(x.size()), rc(x.size());
  det.process(x.data(), x.data(), d.data(), n);
  auto release = [&](bool invert, double attack, double rel, double mult, const Signal& in,
                     Signal& out) {
    CGlissEnvRlsParams p;
    p.invert = invert, p.attack = attack, p.release = rel, p.timeMult = mult;
    CGlissEnvRelease r;
    r.setup(p, kFs);
    r.reset();
    r.process(in.data(), out.data(), n);
  };
  release(true, 0.01, 0.1, 1.0, d, ra);
  release(false, 0.004, 0.08, 2.5, d, rb);
  release(false, 0.01, 0.1, 1.0, ra, rc);
  Signal sum(x.size());
  for (int i = 0; i < n; ++i) sum[i] = rb[i] + rc[i];
  return sum;
}

using Detectors = ProcessTest;

TEST_F(Detectors, FollowerCapsTheAttackAngleAtPiButNotTheRelease) {
  Rig rig("env");
  rig.set("attack", 1e-6);
  rig.set("release", 1e-6);
  rig.run({constant(64, 0.5)});
  auto* m = unitModule<CModAlphaEnvModule>(rig.find(""));
  ASSERT_NE(m, nullptr);
  const double fractions[4] = {0.125, 0.25, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(m->core().attackCoeff[i], 2.0 * std::sqrt(2.0) - 2.0, 1e-15);
    const double theta = kTwoPi / (kFs * 1e-6 * fractions[i]);
    EXPECT_NEAR(m->core().releaseCoeff[i], g(theta), 1e-12);
  }
}

// With the "Fast" law (rate 1) the stages are a plain one-pole cascade; the output mixes them
// by the punch weights.
TEST_F(Detectors, FollowerMixesTheStagesByPunch) {
  struct Case {
    double punch;
    double w1, w2, w3;
  };
  const Case cases[] = {{1.0, 0, 0, 0}, {0.5, 0.5, 1, 1}, {0.0, 1, 0, 0}};
  Signal x = bursts(6000, 7);
  for (double& v : x) v = std::fabs(v);  // a level: never negative
  for (const Case& c : cases) {
    SCOPED_TRACE(c.punch);
    Rig rig("env");
    rig.set("attack", 0.004);
    rig.set("release", 0.02);
    rig.set("attack-mode", 0);
    rig.set("release-mode", 0);
    rig.set("punch", c.punch);
    const Signal y = rig.run({x}, {100, 512, 3})[0];
    double s[4] = {0, 0, 0, 0};
    const double f[4] = {0.125, 0.25, 0.5, 1.0};
    double aA[4], aR[4];
    for (int i = 0; i < 4; ++i) {
      aA[i] = g(std::fmin(3.141592653589793, kTwoPi / (kFs * 0.004 * f[i])));
      aR[i] = g(kTwoPi / (kFs * 0.02 * f[i]));
    }
    for (size_t n = 0; n < x.size(); ++n) {
      double u = x[n];
      for (int i = 0; i < 4; ++i) {
        s[i] += (u - s[i]) * (u >= s[i] ? aA[i] : aR[i]);
        u = s[i];
      }
      const double e = (c.w1 * s[0] + c.w2 * s[1] + c.w3 * s[2] + s[3]) / (c.w1 + c.w2 + c.w3 + 1);
      ASSERT_NEAR(y[n], e, 1e-12 * (1.0 + std::fabs(e))) << n;
    }
  }
}

TEST_F(Detectors, FollowerInFeedbackModeStartsFromZero) {
  Rig rig("env");
  rig.set("feedback", 1.0);
  const Signal y = rig.run({constant(32, 0.5)})[0];
  EXPECT_EQ(y[0], 0.0);  // the output is scaled by the previous one, 0 after a reset
  for (double v : y) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Detectors, FollowerKeepsItsStateOffSubnormals) {
  for (double inverse : {0.0, 1.0}) {
    Rig rig("env");
    rig.set("attack", 0.0005);
    rig.set("release", 0.001);
    rig.set("inverse", inverse);
    const Signal y = rig.run({bursts(60000, 3, 50000)})[0];
    auto* m = unitModule<CModAlphaEnvModule>(rig.find(""));
    ASSERT_NE(m, nullptr);
    for (double v : m->core().s) EXPECT_TRUE(notSubnormal(v)) << v;
    EXPECT_TRUE(notSubnormal(m->core().prev));
    for (double v : y) ASSERT_TRUE(std::isfinite(v) && notSubnormal(v));
  }
}

// Two followers on one input run as one row (in stereo, the two channels of each): each gives,
// bit for bit, what its kernel gives alone over the whole signal, through chunks of odd and even
// lengths; the output is their sum.
TEST_F(Detectors, FollowersOnOneInputRunTogetherWithTheBitsOfSingleRuns) {
  Signal left = bursts(12000, 5, 3000), right = bursts(12000, 9, 2000);
  for (Signal* x : {&left, &right})
    for (double& v : *x) v = std::fabs(v);
  for (size_t n = 4000; n < 9000; ++n) left[n] *= std::exp(-double(n - 4000) / 500.0);
  const std::vector<int> chunks = {77, 1, 512, 2, 300, 3};
  for (const int32_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    std::vector<Signal> input = {left, right};
    input.resize(size_t(channels));
    Rig rig("envPair", channels);
    const std::vector<Signal> y = rig.run(input, chunks);

    auto* composite = dynamic_cast<CAudioProcess*>(rig.find(""));
    ASSERT_NE(composite, nullptr);
    const auto& seq = composite->sequence();
    ASSERT_EQ(seq.count(), 2);
    EXPECT_TRUE(composite->runsWithNext(0));

    auto single = [](double attack, int32_t attackMode, const Signal& x) {
      CAlphaEnvParams p;
      p.attack = attack, p.release = 0.125;
      p.attackMode = attackMode, p.releaseMode = kEnvModeSlow;
      CAlphaEnvFollower f;
      f.setup(p, kFs);
      f.reset();
      Signal out(x.size());
      f.process(x.data(), out.data(), int(x.size()));
      return out;
    };
    ASSERT_EQ(y.size(), size_t(channels));
    for (int32_t c = 0; c < channels; ++c) {
      const Signal& x = input[size_t(c)];
      const Signal a = single(0.0005, kEnvModeFast, x), b = single(0.05, kEnvModeNormal, x);
      for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[size_t(c)][i], a[i] + b[i]) << c << " " << i;
    }
  }
}

// Two composites of one shape, defined apart, pair up and step together: the four followers
// of the two bands run as one group, and each still gives the bits of its kernel alone.
TEST_F(Detectors, CompositesOfOneShapeStepTogetherWithTheBitsOfSingleRuns) {
  Signal x = bursts(9000, 7, 2500);
  for (double& v : x) v = std::fabs(v);
  Rig rig("bandPair", 1);
  const std::vector<Signal> y = rig.run({x}, {77, 1, 512, 2, 300, 3});
  auto* composite = dynamic_cast<CAudioProcess*>(rig.find(""));
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->sequence().count(), 2);
  EXPECT_TRUE(composite->runsWithNext(0));

  auto single = [&](double attack) {
    CAlphaEnvParams p;
    p.attack = attack, p.release = 0.125;
    p.attackMode = kEnvModeFast, p.releaseMode = kEnvModeSlow;
    CAlphaEnvFollower f;
    f.setup(p, kFs);
    f.reset();
    Signal out(x.size());
    f.process(x.data(), out.data(), int(x.size()));
    return out;
  };
  const Signal hi = single(0.0005), lo = single(0.002);
  ASSERT_EQ(y.size(), 1u);
  // The parent sums the two bands' followers.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[0][i], hi[i] + lo[i]) << i;
}

// Two bands, each a leveller follower feeding two followers (slow, fast and normal attack laws):
// the leaders and the followers they feed run as one chain where the processor has 256-bit
// lanes, or, where the low band's second follower also takes the input summed in, one step after
// the other. Renders in blocks of every length, with a leader's and a follower's attack changed
// halfway, give the bits of renders with the narrow bodies, where every follower runs on its
// own.
TEST_F(Detectors, ChainedFollowersKeepTheBitsOfSeparateRuns) {
  Signal x = bursts(9000, 7, 2500);
  for (double& v : x) v = std::fabs(v);
  x[4000] = 1e300;
  x[4100] = 4.9e-324;
  const Signal first(x.begin(), x.begin() + 4500), second(x.begin() + 4500, x.end());
  for (const char* def : {"bandChain", "bandChainSummed"}) {
  Signal unchanged;
  for (const bool change : {false, true}) {
    SCOPED_TRACE(::testing::Message() << def << " change " << change);
    Signal y[2];
    for (const bool narrow : {false, true}) {
      const CSimdLimitScope cap(narrow ? ESimd::base : ESimd::avx512);
      Rig rig(def, 1);
      const std::vector<int> chunks = {77, 1, 512, 2, 300, 3, 5, 9};
      y[narrow] = rig.run({first}, chunks)[0];
      if (change) {
        rig.set("hi.eL.attack", 0.003);
        rig.set("lo.eB.attack", 0.001);
      }
      const Signal rest = rig.run({second}, chunks)[0];
      y[narrow].insert(y[narrow].end(), rest.begin(), rest.end());
    }
    for (size_t i = 0; i < x.size(); ++i)
      ASSERT_EQ(std::memcmp(&y[0][i], &y[1][i], sizeof(double)), 0) << i;
    EXPECT_GT(y[0][2600], 0.0);
    // The changed times reach the followers.
    if (change)
      EXPECT_NE(Signal(y[0].begin() + 4500, y[0].end()),
                Signal(unchanged.begin() + 4500, unchanged.end()));
    else
      unchanged = y[0];
  }
  }
}

TEST_F(Detectors, TransientRatioIsTheLevelDifferenceInDecibelsKeptPositive) {
  struct Case {
    const char* def;
    double scale;  // gain of the port-1 envelope
    double in;
    double expected;
  };
  const Case cases[] = {
      {"ratio", 0.1, 0.5, 20.0 * std::log10((0.5 + 1e-15) / (0.05 + 1e-15))},
      {"ratio", 10.0, 0.5, 1e-15},  // fast below slow: floored, never negative
      {"ratio", 0.1, 0.0, 1e-15},   // both 0: ln 1
      {"ratioAlone", 0.1, 0.5, 1e-15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    Rig rig(c.def);
    rig.set("g.gain", c.scale);
    const Signal y = rig.run({constant(700, c.in)})[0];
    for (size_t n = 600; n < y.size(); ++n) ASSERT_NEAR(y[n], c.expected, 1e-12) << n;
  }
}

TEST_F(Detectors, DamperRisesWithTheFastCoefficientAtOneAndDropsAtOnce) {
  Rig rig("damper");
  Signal x = constant(400, 1.0);
  for (size_t n = 300; n < x.size(); ++n) x[n] = 0.3;
  const Signal y = rig.run({x}, {37})[0];
  const double aMin = g(kTwoPi / (kFs * 0.0001));
  for (int n = 0; n < 300; ++n)
    ASSERT_NEAR(y[size_t(n)], 1.0 - std::pow(1.0 - aMin, n + 1), 1e-12) << n;
  EXPECT_EQ(y[300], 0.3 * 0.3 * 0.3 * 0.3);  // the fourth power, as it was compared
}

TEST_F(Detectors, GainComputerSlopeRules) {
  // Hard knee, threshold 0 dB, input +20 dB: gain = 10^(m), m from the ratio.
  struct Case {
    double ratio;
    double m;
  };
  const Case cases[] = {{1.0, -9.999999999998899e-05},
                        {0.99995, -9.999999999998899e-05},
                        {0.5, -0.5},
                        {0.0021, 0.0021 - 1.0},
                        {0.002, -1.0},
                        {0.0, -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    Rig rig("comp");
    rig.set("knee", 0.0);
    rig.set("ratio", c.ratio);
    const Signal y = rig.run({constant(8, 10.0)})[0];
    EXPECT_NEAR(y[7], std::pow(10.0, c.m), 1e-12);
  }
}

TEST_F(Detectors, GainComputerKneeIsContinuousAndDownwardMirrorsTheLevel) {
  Rig rig("comp");
  rig.set("ratio", 0.5);
  rig.set("knee", 6.0);
  // Levels from -10 dB to +10 dB in 0.01 dB steps.
  Signal x(2001);
  for (size_t i = 0; i < x.size(); ++i) x[i] = std::pow(10.0, (-10.0 + 0.01 * double(i)) / 20.0);
  const Signal y = rig.run({x})[0];
  const double phi = std::atan(0.5);
  const double L1 = 3.0 * std::cos(phi);
  for (size_t i = 0; i < x.size(); ++i) {
    const double L = -10.0 + 0.01 * double(i);
    const double gdb = 20.0 * std::log10(y[i]);
    if (L <= -3.0) {
      ASSERT_NEAR(gdb, 0.0, 1e-9) << L;
    }
    if (L >= L1) {
      ASSERT_NEAR(gdb, -0.5 * L, 1e-9) << L;
    }
    if (i > 0) {
      ASSERT_LE(y[i], y[i - 1] + 1e-15) << L;  // gain never rises with the level
      ASSERT_NEAR(y[i], y[i - 1], 1e-3) << L;  // and has no step
    }
  }
  Rig down("comp");
  down.set("ratio", 0.5);
  down.set("threshold", -12.0);
  down.set("downward", 1.0);
  const Signal z = down.run({constant(4, std::pow(10.0, -30.0 / 20.0))})[0];
  EXPECT_NEAR(z[3], std::pow(10.0, -0.5 * 18.0 / 20.0), 1e-12);
}

TEST_F(Detectors, GainComputerStaysFiniteAtZeroInput) {
  for (double inverse : {0.0, 1.0})
    for (double downward : {0.0, 1.0}) {
      Rig rig("comp");
      rig.set("ratio", 0.1);
      rig.set("inverse", inverse);
      rig.set("downward", downward);
      const Signal y = rig.run({constant(16, 0.0)})[0];
      for (double v : y) ASSERT_TRUE(std::isfinite(v)) << inverse << downward;
      if (downward == 0.0) {
        EXPECT_EQ(y[15], 1.0);
      }
    }
}

TEST_F(Detectors, GlissEnvGainForASilentSecondSignal) {
  struct Case {
    double type, dyn, expected;
  };
  const Case cases[] = {
      {1, 0.5, 24.0 / 46.0}, {1, 1.0, 24.0 / 112.0}, {0, 1.0, 1e-15}, {0, 0.5, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type * 10 + c.dyn);
    Rig rig("gliss");
    rig.set("g.gain", 0.0);
    rig.set("ge.attack", 0.00002);
    rig.set("ge.release", 0.00002);
    rig.set("ge.type", c.type);
    rig.set("ge.dyn", c.dyn);
    const Signal y = rig.run({constant(20000, 0.5)})[0];
    EXPECT_NEAR(y.back(), c.expected, 1e-9);
  }
}

TEST_F(Detectors, GlissEnvWithOneSignalStaysAtUnity) {
  for (double type : {0.0, 1.0}) {
    Rig rig("glissAlone");
    rig.set("ge.type", type);
    const Signal y = rig.run({sine(20000, 300, kFs, 0.5)})[0];
    for (size_t n = 0; n < y.size(); ++n) ASSERT_NEAR(y[n], 1.0, 1e-6) << n;
  }
}

// Two channels of a gliding envelope run together in one call: each gives, bit for bit, what
// a mono render of it gives, in chunks of odd and even lengths.
TEST_F(Detectors, GlissEnvelopesInStereoGiveTheBitsOfMonoRenders) {
  Signal left = sine(6000, 300, kFs, 0.5), right = sine(6000, 170, kFs, 0.3);
  for (size_t n = 3000; n < 6000; ++n) left[n] = 0.0, right[n] *= 0.01;
  const std::vector<int> chunks = {77, 1, 512, 2, 300};
  for (const char* name : {"glissAlone", "glissRls", "glissSus"}) {
    SCOPED_TRACE(name);
    Rig stereo(name, 2), monoLeft(name), monoRight(name);
    const std::vector<Signal> y = stereo.run({left, right}, chunks);
    ASSERT_EQ(y.size(), 2u);
    EXPECT_EQ(y[0], monoLeft.run({left}, chunks)[0]);
    EXPECT_EQ(y[1], monoRight.run({right}, chunks)[0]);
  }
}

// Two release shapers fed by one detector run together (moved side by side in the running
// order); a third fed by the first runs after it. Each gives, bit for bit, what its kernel
// gives alone: the output is the second plus the third, checked against single kernel runs
// over the whole signal, through chunks of odd and even lengths, a glide to silence and
// the silence after it (down to the flush level).
TEST_F(Detectors, ReleaseShapersFedByOneDetectorRunTogetherWithTheBitsOfSingleRuns) {
  Signal x = bursts(12000, 11, 4000);
  for (size_t n = 5000; n < 8000; ++n) x[n] *= std::exp(-double(n - 5000) / 300.0);
  Rig rig("glissReleases");
  const Signal y = rig.run({x}, {77, 1, 512, 2, 300, 3})[0];

  auto* composite = dynamic_cast<CAudioProcess*>(rig.find(""));
  ASSERT_NE(composite, nullptr);
  const auto& seq = composite->sequence();
  int32_t a = -1, b = -1, c = -1;
  for (int32_t i = 0; i < seq.count(); ++i) {
    if (seq[i] == rig.find("rA")) a = i;
    if (seq[i] == rig.find("rB")) b = i;
    if (seq[i] == rig.find("rC")) c = i;
  }
  ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0);
  EXPECT_EQ(std::abs(a - b), 1);
  EXPECT_TRUE(composite->runsWithNext(a < b ? a : b));
  EXPECT_GT(c, a);
  EXPECT_FALSE(composite->runsWithNext(a) && a + 1 == c);

  const Signal expected = releasesBody(x);
  ASSERT_EQ(y.size(), x.size());
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], expected[i]) << i;
}

// The bands of a multiband process with that body and a sustain gain after the third shaper
// (three bands behind crossovers that scale) run step by step together, their running orders
// matching entry for entry: the output is, bit for bit, what the bands give run one after the
// other. With one channel the bands' detectors and sustain gains form rows of three and their
// first two shapers a row of six; with two channels rows of six and twelve. Both on the AVX
// kernels (where the processor has them) and on the two-lane ones. With one channel, where the
// processor has AVX-512, the row of three detectors runs as a chain with the six shapers they
// feed (the shapers a few samples behind); with two channels, or narrower kernels, one step
// after the other. The detectors' attack and a shaper's release change halfway.
TEST_F(Detectors, BandsOfAMultibandProcessRunTogetherWithTheBitsOfSeparateRuns) {
  for (const bool narrow : {false, true})
  for (const int32_t channels : {2, 1}) {
    SCOPED_TRACE(::testing::Message() << "channels " << channels << " narrow " << narrow);
    const CSimdLimitScope cap(narrow ? ESimd::base : ESimd::avx512);
    Signal left = bursts(12000, 5, 3000), right = bursts(12000, 9, 2000);
    for (size_t n = 4000; n < 9000; ++n) left[n] *= std::exp(-double(n - 4000) / 500.0);
    const std::vector<int> chunks = {77, 1, 512, 2, 300, 3};
    const bool chains = channels == 1 && CGlissEnvDetector::chainAvailable();
    // Renders the input in two halves, the times changed between them; chained[h]: whether
    // the bands' detectors ran as a chain in the last block of half h.
    auto render = [&](Rig& rig, bool* chained, bool change = true) {
      std::vector<Signal> halves[2];
      for (int h = 0; h < 2; ++h) {
        std::vector<Signal> input;
        for (const Signal* s : {&left, &right})
          input.emplace_back(s->begin() + 6000 * h, s->begin() + 6000 * (h + 1));
        input.resize(size_t(channels));
        halves[h] = rig.run(input, chunks);
        if (chained) {
          auto* mb = dynamic_cast<CAudioProcessMB*>(rig.find(""));
          int led = 0;
          for (int32_t b = 0; mb && b < mb->bandCount(); ++b)
            if (auto* band = dynamic_cast<const CAudioProcess*>(mb->band(b)->band))
              for (CAudioProcessBase* step : band->sequence())
                if (auto* t = dynamic_cast<CAudioProcessTerminalBase*>(step))
                  if (auto* d = dynamic_cast<CModGlissEnvModule*>(t->unit(0)->current))
                    led += d->ledChain() ? 1 : 0;
          chained[h] = led == 3;
          EXPECT_TRUE(led == 0 || led == 3) << led;
        }
        if (change) {
          rig.set("mod.ge.attack", 0.003);
          rig.set("mod.rB.release", 0.03);
        }
      }
      for (int32_t c = 0; c < channels; ++c)
        halves[0][size_t(c)].insert(halves[0][size_t(c)].end(), halves[1][size_t(c)].begin(),
                                    halves[1][size_t(c)].end());
      return halves[0];
    };
    std::vector<Signal> apart;
    {
      CAudioProcessMB::s_bandsApart = true;
      Rig rig("mbReleases", channels);
      apart = render(rig, nullptr);
      CAudioProcessMB::s_bandsApart = false;
    }
    Rig rig("mbReleases", channels);
    bool chained[2] = {};
    const std::vector<Signal> y = render(rig, chained);
    EXPECT_EQ(chained[0], chains && !narrow);
    EXPECT_EQ(chained[1], chains && !narrow);
    {
      // The changed times reach the bands.
      Rig unchanged("mbReleases", channels);
      const Signal u = render(unchanged, nullptr, false)[0];
      EXPECT_EQ(Signal(u.begin(), u.begin() + 6000), Signal(y[0].begin(), y[0].begin() + 6000));
      EXPECT_NE(Signal(u.begin() + 6000, u.end()), Signal(y[0].begin() + 6000, y[0].end()));
    }

    auto* mb = dynamic_cast<CAudioProcessMB*>(rig.find(""));
    ASSERT_NE(mb, nullptr);
    ASSERT_EQ(mb->bandCount(), 3);
    std::vector<const CAudioProcess*> bands;
    for (int32_t b = 0; b < 3; ++b) {
      bands.push_back(dynamic_cast<const CAudioProcess*>(mb->band(b)->band));
      ASSERT_NE(bands.back(), nullptr);
    }
    for (const CAudioProcess* band : bands) {
      ASSERT_EQ(band->sequence().count(), bands[0]->sequence().count());
      for (int32_t i = 0; i < band->sequence().count(); ++i) {
        const CAudioProcessBase& step = *band->sequence()[i];
        const CAudioProcessBase& firstStep = *bands[0]->sequence()[i];
        EXPECT_EQ(typeid(step), typeid(firstStep)) << i;
        EXPECT_EQ(band->runsWithNext(i), bands[0]->runsWithNext(i)) << i;
      }
    }
    ASSERT_EQ(y.size(), size_t(channels));
    ASSERT_EQ(apart.size(), size_t(channels));
    for (int32_t c = 0; c < channels; ++c) EXPECT_EQ(y[size_t(c)], apart[size_t(c)]);
    if (channels == 2) {
      EXPECT_NE(y[0], y[1]);
    }
  }
}

TEST_F(Detectors, GlissReleaseFollowsADipThroughTwoEqualPoles) {
  Rig rig("glissRls");
  const Signal y = rig.run({constant(2000, 0.2)}, {9})[0];
  // s3 follows s2 on the way down (the kernel), so the output is the two-pole step response
  // 0.2 + 0.8 p^n (1 + n a) with p = 1 - a.
  const double a = g(kTwoPi / (0.01 * kFs));
  for (int n = 1; n <= 2000; ++n) {
    const double e = 0.2 + 0.8 * std::pow(1.0 - a, n) * (1.0 + n * a);
    ASSERT_NEAR(y[size_t(n - 1)], e, 1e-12) << n;
  }
  Rig inv("glissRls");
  inv.set("invert", 1.0);
  EXPECT_EQ(inv.run({constant(4, 1.0)})[0][3], 0.0);
}

TEST_F(Detectors, GlissSustainSettlesAtTheScaledLevel) {
  struct Case {
    double type, dyn, invert, x, expected;
  };
  const Case cases[] = {{0, 1.0, 0, 0.5, 0.5},
                        {1, 1.0, 0, 0.5, 0.25},
                        {0, 0.5, 0, 0.5, 0.75},
                        {0, 4.0, 0, 0.5, 1e-15},
                        {0, 1.0, 1, 0.25, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Rig rig("glissSus");
    rig.set("type", c.type);
    rig.set("dyn", c.dyn);
    rig.set("invert", c.invert);
    const Signal y = rig.run({constant(30000, c.x)})[0];
    EXPECT_NEAR(y.back(), c.expected, 1e-9);
  }
}

TEST_F(Detectors, RmsLevel) {
  Rig silent("rms");
  const Signal quiet = silent.run({constant(600, 0.0)})[0];
  for (double v : quiet) ASSERT_EQ(v, 1e-15);

  Rig dc("rms");
  EXPECT_NEAR(dc.run({constant(44100, -0.5)})[0].back(), 0.5 + 1e-15, 1e-12);

  Rig two("rms");
  two.set("type", 1.0);
  two.set("freq", 5.0);
  const Signal y = two.run({sine(88200, 1000, kFs, 0.8)})[0];
  EXPECT_NEAR(y.back(), 0.8 / std::sqrt(2.0), 0.005);

  Rig nyq("rms");
  nyq.set("freq", kFs / 2);
  nyq.run({constant(4, 1.0)});
  EXPECT_NEAR(unitModule<CModRMSModule>(nyq.find(""))->core().a, 2.0 * std::sqrt(2.0) - 2.0, 1e-15);
}

TEST_F(Detectors, RmsRestartsWhenItsFrequencyChanges) {
  Rig rig("rms");
  const Signal before = rig.run({constant(44100, 1.0)})[0];
  rig.set("freq", 200.0);
  const Signal after = rig.run({constant(512, 1.0)})[0];
  const double a = g(kTwoPi * 200.0 / kFs);
  EXPECT_GT(before.back(), 0.99);
  EXPECT_NEAR(after[0], std::sqrt(a) + 1e-15, 1e-12);
}

TEST_F(Detectors, StatesStayOffSubnormalsAfterSilence) {
  const Signal x = bursts(80000, 11, 70000);
  {
    Rig rig("damper");
    rig.run({x});
    EXPECT_TRUE(notSubnormal(unitModule<CModAlphaTRDamperModule>(rig.find(""))->core().s));
  }
  {
    Rig rig("rms");
    rig.set("type", 1.0);
    rig.set("freq", 2000.0);
    rig.run({x});
    const CRmsDetector& d = unitModule<CModRMSModule>(rig.find(""))->core();
    EXPECT_TRUE(notSubnormal(d.m1) && notSubnormal(d.m2));
  }
  {
    Rig rig("glissSus");
    rig.set("lp-freq", 5000.0);
    rig.run({x});
    const CGlissEnvSustain& s = unitModule<CModGlissEnvSusModule>(rig.find(""))->core();
    EXPECT_TRUE(notSubnormal(s.y) && notSubnormal(s.q));
  }
  {
    Rig rig("glissRls");
    rig.set("attack", 0.0002);
    rig.set("release", 0.0002);
    rig.run({x});
    for (double v : unitModule<CModGlissEnvRlsModule>(rig.find(""))->core().s)
      EXPECT_TRUE(notSubnormal(v));
  }
  {
    Rig rig("gliss");
    rig.set("ge.attack", 0.0002);
    rig.set("ge.release", 0.0002);
    rig.set("ge.use-bias", 1.0);
    rig.run({x});
    const CGlissEnvDetector& d = unitModule<CModGlissEnvModule>(rig.find("ge"))->core();
    for (double v : {d.P[0], d.P[1], d.Q[0], d.Q[1], d.bias}) EXPECT_TRUE(notSubnormal(v)) << v;
  }
}

}  // namespace
}  // namespace zun::test
