#include "AlphaComp.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zun {
namespace {

CAlphaCompCurve curveOf(double threshold, double ratio, double knee, bool inverse = false,
                        bool downward = false) {
  CAlphaCompParams p;
  p.threshold = threshold;
  p.ratio = ratio;
  p.knee = knee;
  p.inverse = inverse;
  p.downward = downward;
  CAlphaCompCurve c;
  c.setup(p);
  return c;
}

double dbToLin(double db) {
  return std::pow(10.0, db / 20.0);
}

TEST(AlphaComp, SlopeRules) {
  struct Case {
    double q, m;
  } cases[] = {
      {1.0, -9.999999999998899e-05},  // above 0.9999: held just below 0
      {5.0, -9.999999999998899e-05},
      {0.99995, -9.999999999998899e-05},
      {0.9999, 0.9999 - 1.0},  // the boundary itself takes q - 1
      {0.5, -0.5},
      {0.0021, 0.0021 - 1.0},
      {0.002, -1.0},  // a limiter: slope -1, not -0.998
      {0.0, -1.0},
  };
  for (const Case& c : cases) EXPECT_EQ(curveOf(0.0, c.q, 6.0).m, c.m) << c.q;
}

// The arc is the circle about (L0, c) of radius |c|: tangent to the 0 dB line at L0 and to the
// line g = m L at L1 = (K/2) cos(atan(-m)).
TEST(AlphaComp, ArcIsTangentToBothLines) {
  for (double q : {0.9, 0.5, 0.25, 0.05, 0.0}) {
    for (double K : {1.0, 6.0, 24.0}) {
      const CAlphaCompCurve c = curveOf(0.0, q, K);
      const double phi = std::atan(-c.m);
      EXPECT_NEAR(c.L0, -K / 2.0, 1e-15);
      EXPECT_NEAR(c.L1, K / 2.0 * std::cos(phi), 1e-12 * K);
      // Distance from the centre to the line m L - g = 0 equals the radius.
      EXPECT_NEAR(std::fabs(c.m * c.L0 - c.c) / std::sqrt(1.0 + c.m * c.m), std::fabs(c.c),
                  1e-12 * K);
      EXPECT_NEAR(std::fabs(c.c), K / 2.0 / std::tan(phi / 2.0), 1e-9 * K);
      // Continuous at both ends, with the slopes of the lines.
      const double h = 1e-6 * K;
      EXPECT_NEAR(c.gainDb(c.L0 + h), 0.0, 1e-5 * K);
      EXPECT_NEAR(c.gainDb(c.L1 - h), c.m * c.L1, 1e-5 * K);
      EXPECT_NEAR((c.gainDb(c.L1) - c.gainDb(c.L1 - h)) / h, c.m, 1e-3);
      EXPECT_EQ(c.gainDb(c.L0), 0.0);
      EXPECT_EQ(c.gainDb(c.L1), c.m * c.L1);
    }
  }
}

TEST(AlphaComp, KernelsOfTheFourFlagCombinations) {
  struct Case {
    double threshold, ratio, knee;
    bool inverse, downward;
    double inDb, wantDb;
  } cases[] = {
      {0.0, 0.5, 0.0, false, false, -10.0, 0.0},    // hard knee, below the threshold
      {0.0, 0.5, 0.0, false, false, 10.0, -5.0},    // above: m (dB - T)
      {-12.0, 0.5, 6.0, false, true, -30.0, -9.0},  // downward: L = 18 dB, g = m 18
      {-12.0, 0.5, 6.0, true, true, -30.0, 9.0},    // inverse: 10^(-g/20)
      {-20.0, 0.25, 6.0, true, false, 0.0, 15.0},
      {-20.0, 0.0, 0.0, false, false, 6.0, -26.0},   // limiter: output level stays at T
      {-20.0, 0.5, 10.0, false, false, -25.0, 0.0},  // at L0 exactly
  };
  for (const Case& c : cases) {
    const CAlphaCompCurve k = curveOf(c.threshold, c.ratio, c.knee, c.inverse, c.downward);
    const double x = dbToLin(c.inDb);
    double y;
    k.process(&x, &y, 1);
    EXPECT_NEAR(20.0 * std::log10(y), c.wantDb, 1e-9) << c.inDb;
  }
}

TEST(AlphaComp, UnityRatioStaysWithinAHairOfOne) {
  const CAlphaCompCurve k = curveOf(-40.0, 1.0, 6.0);
  for (double db = -120.0; db <= 20.0; db += 0.5) {
    const double x = dbToLin(db);
    double y;
    k.process(&x, &y, 1);
    EXPECT_NEAR(y, 1.0, 0.0001 * 0.1151 * 60.0 * 1.01) << db;
  }
}

TEST(AlphaComp, ThresholdShiftAdds) {
  CAlphaCompParams p;
  p.threshold = -10.0;
  p.thresholdShift = -5.0;
  CAlphaCompCurve c;
  c.setup(p);
  EXPECT_EQ(c.T, -15.0);
}

// Zero (or negative, or not-a-number) input would give an infinite level; the output stays finite
// for every flag combination.
TEST(AlphaComp, ZeroInputGivesFiniteGain) {
  for (int flags = 0; flags < 4; ++flags) {
    const CAlphaCompCurve k = curveOf(0.0, 0.0, 6.0, flags & 1, flags & 2);
    const double x[4] = {0.0, -1.0, std::nan(""), DBL_MAX};
    double y[4];
    k.process(x, y, 4);
    for (double v : y) {
      EXPECT_TRUE(std::isfinite(v)) << flags;
      EXPECT_GE(v, 0.0);
    }
    // Without downward the silent input sits below the knee: gain 1.
    if (!(flags & 2)) {
      EXPECT_EQ(y[0], 1.0);
    }
  }
}

// Held inputs (runs of one value, zeros of both signs, NaNs between them) give, sample by
// sample, the bits of the curve's formula evaluated on each sample alone.
TEST(AlphaComp, HeldInputsGiveThePerSampleBits) {
  const double nan = std::nan("");
  const std::vector<double> x = {0.5,  0.5,  0.5,  1e-15, 1e-15, 0.0,   -0.0, -0.0, 0.0,
                                 nan,  nan,  0.5,  2.0,   2.0,   1e-20, 0.0,  3.0,  3.0,
                                 -1.0, -1.0, 1e-9, 1e-9,  nan,   0.5,   0.5};
  for (int flags = 0; flags < 4; ++flags) {
    const CAlphaCompCurve k = curveOf(-12.0, 0.1, 6.0, flags & 1, flags & 2);
    std::vector<double> y(x.size());
    k.process(x.data(), y.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i) {
      double one;
      k.process(&x[i], &one, 1);
      EXPECT_EQ(std::memcmp(&y[i], &one, sizeof(double)), 0) << flags << " " << i;
    }
  }
}

// The curve's gain written per sample: the level in dB, L relative to the threshold (mirrored
// downward), the arc or line, the exponential, held at the largest double.
double formulaGain(const CAlphaCompCurve& k, double v) {
  const double x = v > kControlFloor ? v : kControlFloor;
  const double db = kDbPerNeper * std::log(x);
  const double L = k.downward ? k.T - db : db - k.T;
  const double g = k.gainDb(L);
  const double y = std::exp(k.inverse ? -kNeperPerDb * g : kNeperPerDb * g);
  return y < DBL_MAX ? y : DBL_MAX;
}

// Inputs around the knee's start (where the gain becomes exactly 1), far on both sides of it,
// and at the extremes give the formula's bits, for every flag combination and thresholds, knees
// and shifts across their ranges and beyond.
TEST(AlphaComp, GainsAroundTheKneeStartGiveTheFormulasBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double threshold, knee, shift;
  } settings[] = {{11.0, 6.0, 0.0}, {-60.0, 0.0, 0.0},  {12.0, 40.0, 30.0}, {0.0, 0.0, 0.0},
                  {-3.0, 1e-9, -30.0}, {990.0, 30.0, 0.0}, {2000.0, 6.0, 0.0}, {-5e4, 1e5, 0.0}};
  for (const auto& st : settings)
  for (int flags = 0; flags < 4; ++flags) {
    CAlphaCompParams p;
    p.threshold = st.threshold, p.knee = st.knee, p.thresholdShift = st.shift, p.ratio = 0.05;
    p.inverse = flags & 1, p.downward = flags & 2;
    CAlphaCompCurve k;
    k.setup(p);
    const double edgeDb = k.downward ? k.T - k.L0 : k.T + k.L0;
    const double edge = std::pow(10.0, edgeDb / 20.0);
    std::vector<double> x = {0.0, -1.0, 1e-300, 1e-15, 1e-14, 1.0, 1e300, inf, std::nan("")};
    for (int i = -2000; i <= 2000; ++i) x.push_back(edge * (1.0 + i * 1.3e-12));
    for (int i = -50; i <= 50; ++i) x.push_back(edge * std::pow(1.5, i));
    std::vector<double> y(x.size());
    k.process(x.data(), y.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i) {
      const double want = formulaGain(k, x[i]);
      ASSERT_TRUE(std::memcmp(&y[i], &want, sizeof(double)) == 0 ||
                  (std::isnan(y[i]) && std::isnan(want)))
          << "threshold " << st.threshold << " flags " << flags << " x " << x[i] << ": "
          << y[i] << " vs " << want;
    }
  }
}

}  // namespace
}  // namespace zun
