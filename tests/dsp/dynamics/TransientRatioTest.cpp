#include "TransientRatio.h"

#include "DynTestUtil.h"
#include "DynamicsMath.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace zun {
namespace transient_ratio_test {

constexpr double kFs = 48000.0;

TEST(TransientRatio, DecibelsOfTheRatioFlooredAt1e15) {
  struct Case {
    double a, b, want;
  } cases[] = {
      {1.0, 0.1, 20.0},    // a = 10 b
      {0.5, 0.005, 40.0},  // a = 100 b
      {2.0, 1.0, 20.0 * std::log10(2.0)},
      {0.3, 0.3, 1e-15},                     // equal: 0 dB, floored
      {0.1, 1.0, 1e-15},                     // fast below slow: never negative
      {0.0, 0.0, 1e-15},                     // ln 1 = 0
      {std::nan(""), 1.0, 1e-15},            // not a number
      {1e-15, 0.0, 20.0 * std::log10(2.0)},  // both offsets by 1e-15
  };
  for (const Case& c : cases) {
    double out;
    transientRatio(&c.a, &c.b, &out, 1);
    EXPECT_NEAR(out, c.want, 1e-12 * std::fabs(c.want) + 1e-28) << c.a << " / " << c.b;
  }
  std::vector<double> idle(7, -1.0);
  transientRatioIdle(idle.data(), 7);
  for (double v : idle) EXPECT_EQ(v, 1e-15);
}

// Every pair of envelope values (ratios just below, at and just above 1, zeros of both signs,
// subnormals, negatives, huge values, infinities, NaN) gives the bits of the formula
// max(20 log10((a + 1e-15) / (b + 1e-15)), 1e-15) with the logarithm taken every sample.
TEST(TransientRatio, EveryPairGivesTheBitsOfTheFormula) {
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,    -0.0,  1e-15, 4.9e-324,         1e-300, 0.3,
                           std::nextafter(0.3, 1.0), std::nextafter(0.3, 0.0), 1.0,
                           std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0), 1.0000000000000018,
                           -0.5,   2.0,   1e300, 1.7e308, inf, -inf, std::nan("")};
  std::vector<double> a, b;
  for (double x : values)
    for (double y : values) a.push_back(x), b.push_back(y);
  std::vector<double> out(a.size(), -1.0);
  transientRatio(a.data(), b.data(), out.data(), int(a.size()));
  for (size_t i = 0; i < a.size(); ++i) {
    const double v = kDbPerNeper * std::log((a[i] + kControlFloor) / (b[i] + kControlFloor));
    const double want = v > kControlFloor ? v : kControlFloor;
    EXPECT_EQ(std::memcmp(&out[i], &want, sizeof(double)), 0)
        << a[i] << " / " << b[i] << ": " << out[i] << " vs " << want;
  }
}

// The attack coefficient exp(v M + L) runs from a_max at v = 0 to a_min at v = 1.
TEST(AlphaTRDamper, ConstantOneRisesWithTheMinimumAttack) {
  CAlphaTRDamper d;
  d.setup(CAlphaTRDamperParams{}, kFs);
  test::expectHalfPowerAt(d.aMin, kTwoPi / (kFs * 0.0001));
  test::expectHalfPowerAt(d.aMax, kTwoPi / (kFs * 0.001));
  std::vector<double> x(200, 1.0), y(200);
  d.process(x.data(), y.data(), 200);
  for (int n = 0; n < 200; ++n) ASSERT_NEAR(y[n], 1.0 - std::pow(1.0 - d.aMin, n + 1), 1e-13) << n;
}

TEST(AlphaTRDamper, SquaringCountAndCoefficientOfTheValue) {
  struct Case {
    std::int32_t sqr;
    double x, v;
  } cases[] = {{0, 0.5, 0.5}, {-3, 0.5, 0.5}, {1, 0.5, 0.25}, {2, 0.5, 0.0625}, {7, 0.5, 0.0625}};
  for (const Case& c : cases) {
    CAlphaTRDamperParams p;
    p.sqrCount = c.sqr;
    CAlphaTRDamper d;
    d.setup(p, kFs);
    double y;
    d.process(&c.x, &y, 1);
    // a_max (a_min / a_max)^v, the geometric interpolation between the two coefficients.
    const double coeff = d.aMax * std::pow(d.aMin / d.aMax, c.v);
    EXPECT_NEAR(y, coeff * c.v, 1e-15) << c.sqr;
  }
}

TEST(AlphaTRDamper, FallsAtOnceAndRestartsOnSetup) {
  CAlphaTRDamperParams p;
  p.sqrCount = 0;
  CAlphaTRDamper d;
  d.setup(p, kFs);
  std::vector<double> x(300, 0.9), y(300);
  x[299] = 0.2;
  d.process(x.data(), y.data(), 300);
  EXPECT_GT(y[298], 0.2);
  EXPECT_EQ(y[299], 0.2);  // the output drops to the input in that sample
  EXPECT_EQ(d.s, 0.2);
  d.setup(p, kFs);
  EXPECT_EQ(d.s, 0.0);
}

TEST(AlphaTRDamper, TinyValuesLeaveNoSubnormalState) {
  CAlphaTRDamper d;
  d.setup(CAlphaTRDamperParams{}, kFs);
  // 1e-77 squared twice is subnormal.
  std::vector<double> x(64, 1e-77), y(64);
  x[0] = 1.0;
  d.process(x.data(), y.data(), 64);
  test::expectNoSubnormal({d.s}, "damper");
  EXPECT_EQ(d.s, 0.0);
}

// Held inputs (runs of one value, zeros of both signs, a NaN, falls between rises) give the bits
// of the damper's formula y = s > v ? v : s + exp(v M + L) (v - s), taken sample by sample
// here.
TEST(AlphaTRDamper, HeldInputsGiveThePerSampleBits) {
  const double nan = std::nan("");
  const std::vector<double> x = {0.0, 0.0, -0.0, 0.7, 0.7, 0.7, 0.7,  0.2,   0.2,   0.9, 0.9, nan,
                                 nan, 0.9, 0.9,  1.0, 1.0, 0.0, -0.0, 1e-80, 1e-80, 0.5, 0.5};
  for (const std::int32_t sqr : {0, 1, 2}) {
    CAlphaTRDamperParams p;
    p.sqrCount = sqr;
    CAlphaTRDamper d;
    d.setup(p, kFs);
    std::vector<double> y(x.size());
    d.process(x.data(), y.data(), int(x.size()));
    double s = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      double v = x[i];
      for (int k = 0; k < sqr; ++k) v = v * v;
      const double want = s > v ? v : s + std::exp(v * d.logRatio + d.logMax) * (v - s);
      EXPECT_EQ(std::memcmp(&y[i], &want, sizeof(double)), 0) << sqr << " " << i;
      s = std::fabs(want) < kStateFlush ? 0.0 : want;
    }
  }
}

// The damper's formula y = s > v ? v : s + exp(v M + L) (v - s), s the last output with states
// below 1e-250 set to 0, taken sample by sample.
void dampByFormula(const CAlphaTRDamper& d, double& s, const double* x, double* y, int count) {
  const int sqr = d.params.sqrCount <= 0 ? 0 : d.params.sqrCount == 1 ? 1 : 2;
  for (int i = 0; i < count; ++i) {
    double v = x[i];
    for (int k = 0; k < sqr; ++k) v = v * v;
    y[i] = s > v ? v : s + std::exp(v * d.logRatio + d.logMax) * (v - s);
    s = std::fabs(y[i]) < kStateFlush ? 0.0 : y[i];
  }
}

// Gains between 0 and 1 with held runs, falls and rises, and the odd values: zeros of both
// signs, subnormals, tiny values whose squares underflow, huge values, infinities, NaN.
std::vector<double> damperInput(int which, int length) {
  std::vector<double> x(static_cast<size_t>(length));
  unsigned r = 4099u * unsigned(which + 1);
  double held = 0.0;
  for (int n = 0; n < length; ++n) {
    r = r * 1664525u + 1013904223u;
    if (n % (5 + which) == 0) held = double(r >> 8) / 16777216.0;
    double v = held;
    const double inf = std::numeric_limits<double>::infinity();
    const int phase = (n / 61 + which) % 13;
    if (phase == 2) v = (n % 2) ? 0.0 : -0.0;
    if (phase == 4) v = (n % 3) ? 4.9e-324 : 1e-310;
    if (phase == 6) v = 1e-77 * held;
    if (phase == 8 && n % 17 == 0) v = which % 2 ? 1e300 : -1.7e308;
    if (phase == 10 && n % 29 == 0) v = n % 2 ? inf : -inf;
    if (phase == 12 && n % 31 == 0) v = std::nan("");
    x[size_t(n)] = v;
  }
  return x;
}

using test::sameBits;

// A damper alone or two to four interleaved, each with its own times and input, give the bits
// of the formula for every squaring count over blocks of 1 to 512 samples; groups of mixed
// counts or of the wrong size are refused with nothing done.
TEST(AlphaTRDamper, GroupsAndSingleRunsGiveTheBitsOfTheFormula) {
  const int chunks[] = {1, 2, 3, 512, 77, 1, 300, 4, 511, 9, 64, 1};
  int length = 0;
  for (int c : chunks) length += c;
  const CAlphaTRDamperParams settings[] = {
      {0.0001, 0.05, 2}, {0.001, 0.001, 2}, {0.00002, 0.3, 2}, {0.0005, 0.01, 2}};
  for (const std::int32_t sqr : {0, 1, 2, 5})
  for (const int n : {1, 2, 3, 4}) {
    SCOPED_TRACE(::testing::Message() << "squarings " << sqr << " group of " << n);
    CAlphaTRDamper d[4];
    CAlphaTRDamper* g[4];
    std::vector<double> x[4], y[4], want[4];
    for (int j = 0; j < n; ++j) {
      CAlphaTRDamperParams p = settings[j];
      p.sqrCount = sqr;
      d[j].setup(p, kFs);
      g[j] = &d[j];
      x[j] = damperInput(j + sqr, length);
      y[j].assign(size_t(length), -1.0);
      want[j].assign(size_t(length), -2.0);
      double s = 0.0;
      dampByFormula(d[j], s, x[j].data(), want[j].data(), length);
    }
    int at = 0;
    for (int c : chunks) {
      const double* in[4];
      double* out[4];
      for (int j = 0; j < n; ++j) in[j] = x[j].data() + at, out[j] = y[j].data() + at;
      if (n == 1)
        d[0].process(in[0], out[0], c);
      else
        ASSERT_TRUE(CAlphaTRDamper::processGroup(g, in, out, n, c));
      at += c;
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < length; ++i)
        ASSERT_TRUE(sameBits(y[j][size_t(i)], want[j][size_t(i)]))
            << "damper " << j << " sample " << i << ": " << y[j][size_t(i)] << " vs "
            << want[j][size_t(i)];
      EXPECT_FALSE(test::isSubnormal(d[j].s));
    }
  }
  CAlphaTRDamper a, b, c[5];
  CAlphaTRDamperParams p;
  p.sqrCount = 1;
  a.setup(p, kFs);
  p.sqrCount = 2;
  b.setup(p, kFs);
  double x[8] = {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5}, y[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  const double* in[5] = {x, x, x, x, x};
  double* out[5] = {y, y + 1, y + 2, y + 3, y + 4};
  CAlphaTRDamper* mixed[2] = {&a, &b};
  EXPECT_FALSE(CAlphaTRDamper::processGroup(mixed, in, out, 2, 1));
  CAlphaTRDamper* five[5] = {&c[0], &c[1], &c[2], &c[3], &c[4]};
  EXPECT_FALSE(CAlphaTRDamper::processGroup(five, in, out, 5, 1));
  EXPECT_FALSE(CAlphaTRDamper::processGroup(five, in, out, 1, 1));
  for (double v : y) EXPECT_EQ(v, -1.0);
  EXPECT_EQ(a.s, 0.0);
}

}  // namespace transient_ratio_test
}  // namespace zun
