// Absolute value, maximum, difference and the controlled signal mix, inside descriptions: the
// further ports take a copy of the input scaled by 0.1.

#include <cmath>
#include <cstring>
#include <limits>

#include "SignalOps.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

using SignalOps = ProcessTest;

TEST_F(SignalOps, SampleWiseOperations) {
  struct Case {
    const char* def;
    double (*expected)(double a, double b);
  };
  const Case cases[] = {
      {"abs", [](double a, double) { return std::fabs(a); }},
      {"max", [](double a, double b) { return a > b ? a : b; }},
      {"sub", [](double a, double b) { return a - b; }},
      {"subAlone", [](double a, double) { return a; }},
  };
  Signal x = sine(2000, 700, 44100, 0.9);
  x[5] = -0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    Rig rig(c.def);
    const Signal y = rig.run({x}, {64, 511, 1})[0];
    for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], c.expected(x[i], x[i] * 0.1)) << i;
  }
  Rig rig("abs");
  EXPECT_FALSE(std::signbit(rig.run({x})[0][5]));
}

TEST_F(SignalOps, MixWeighsTwoSignalsAndShapesTheGainInDecibels) {
  struct Case {
    double gain, dbMult, dbMult2, G;
  };
  const Case cases[] = {{1.0, 5.0, 5.0, 1.0},  // unity: the factors are not applied
                        {2.0, 1.0, 0.0, 2.0},
                        {2.0, -1.0, 0.0, 0.5},
                        {2.0, 0.0, 1.0, 2.0},
                        {0.5, 0.0, 1.0, 2.0}};
  const Signal x = sine(1200, 500, 44100, 0.8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain * 100 + c.dbMult * 10 + c.dbMult2);
    Rig rig("mix");
    rig.set("op.gain", c.gain);
    rig.set("op.db-mult", c.dbMult);
    rig.set("op.db-mult2", c.dbMult2);
    const Signal y = rig.run({x})[0];
    // A = x, B = 0.1 x, W = x.
    for (size_t i = 0; i < x.size(); ++i) {
      const double a = x[i], b = x[i] * 0.1, w = x[i];
      const double e = ((a - b) * w + b) * c.G;
      ASSERT_NEAR(y[i], e, 1e-14) << i;
    }
  }
  Rig alone("mixNoWeight");
  alone.set("op.gain", 2.0);
  const Signal y = alone.run({x})[0];
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i]) << i;
}

// Where two bands step together, the absolute values run in one loop with the leveller that
// links them, and a gain with the signal mix that takes it as A. Renders in blocks of many
// lengths, with settings changed halfway (one leveller leaves the linked extreme, so its step
// runs on its own), against each sample worked out here; the inputs hold signed zeros,
// subnormals, huge values, infinities and not-a-number.
Signal withSpecials(Signal x, int offset) {
  const double inf = std::numeric_limits<double>::infinity();
  const double specials[] = {-0.0, 0.0, 4.9e-324, -2.2e-310, 1.7e308, -1.7e308, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN()};
  for (size_t i = size_t(offset), k = 0; i < x.size(); i += 37, ++k)
    x[i] = specials[k % (sizeof(specials) / sizeof(specials[0]))];
  return x;
}

// Same bits, or both not a number (a sum of two may pass on either's payload).
void expectSameSamples(const Signal& y, const Signal& e) {
  ASSERT_EQ(y.size(), e.size());
  for (size_t i = 0; i < y.size(); ++i) {
    if (std::isnan(y[i]) && std::isnan(e[i])) continue;
    ASSERT_EQ(std::memcmp(&y[i], &e[i], sizeof(double)), 0) << i << ": " << y[i] << " " << e[i];
  }
}

const std::vector<int> kChunks = {77, 1, 512, 2, 300, 3, 5, 9};
constexpr int kHalf = 4500;

// Renders the two halves of two channels, calling change between them.
template <typename Change>
std::vector<Signal> renderHalves(Rig& rig, const Signal& x0, const Signal& x1, Change change) {
  const auto part = [](const Signal& s, int from, int to) {
    return Signal(s.begin() + from, s.begin() + to);
  };
  std::vector<Signal> y = rig.run({part(x0, 0, kHalf), part(x1, 0, kHalf)}, kChunks);
  change();
  const int n = int(x0.size());
  const std::vector<Signal> rest = rig.run({part(x0, kHalf, n), part(x1, kHalf, n)}, kChunks);
  for (size_t c = 0; c < y.size() && c < rest.size(); ++c)
    y[c].insert(y[c].end(), rest[c].begin(), rest[c].end());
  return y;
}

TEST_F(SignalOps, AbsoluteValuesIntoTheLevellerKeepTheBitsOfTheirSteps) {
  const Signal x0 = withSpecials(bursts(9000, 3, 700), 11);
  const Signal x1 = withSpecials(sine(9000, 300, 44100, 0.7), 29);
  Rig rig("absLevelBands", 2);
  const std::vector<Signal> y = renderHalves(rig, x0, x1, [&] {
    rig.set("hi.l.mode", 1.0);  // maximum to minimum, still linked as one loop
    rig.set("lo.l.mix", 0.5);   // half the average: the leveller runs apart
  });
  ASSERT_EQ(y.size(), 2u);  // the linked level goes out on channel 0
  Signal e(x0.size());
  for (size_t i = 0; i < x0.size(); ++i) {
    const double a = std::fabs(x0[i]), b = std::fabs(x1[i]);
    const double hiMax = b > a ? b : a, loMin = b < a ? b : a;
    if (i < size_t(kHalf)) {
      e[i] = hiMax + loMin;
    } else {
      const double sum = a + b;
      const double lo = loMin + (sum * 0.5 - loMin) * 0.5;
      e[i] = loMin + lo;
    }
  }
  expectSameSamples(y[0], e);
}

TEST_F(SignalOps, AbsoluteValuesAnotherProcessReadsAreWritten) {
  // Finite inputs: the sum of three at the output is compared within rounding.
  const Signal x0 = bursts(9000, 5, 700);
  Signal x1 = sine(9000, 450, 44100, 0.6);
  x1[100] = -0.0;
  x1[101] = -4.9e-324;
  Rig rig("absLevelTapped", 2);
  const std::vector<Signal> y = renderHalves(rig, x0, x1, [&] { rig.set("hi.l.mode", 1.0); });
  ASSERT_EQ(y.size(), 2u);
  for (size_t i = 0; i < x0.size(); ++i) {
    const double a = std::fabs(x0[i]), b = std::fabs(x1[i]);
    const double hi = i < size_t(kHalf) ? (b > a ? b : a) : (b < a ? b : a);
    const double lo = b < a ? b : a;
    ASSERT_NEAR(y[0][i], hi + a + lo, 4e-16 * (hi + a + lo)) << i;
    // Only the high band's absolute values reach channel 1.
    ASSERT_EQ(std::memcmp(&y[1][i], &b, sizeof(double)), 0) << i;
  }
}

TEST_F(SignalOps, GainIntoTheMixKeepsTheBitsOfItsSteps) {
  // In gainMixSelfWeighted the high band's gain is also its mix's weight, read once more.
  for (const bool selfWeighted : {false, true}) {
    SCOPED_TRACE(selfWeighted);
    const Signal x0 = withSpecials(bursts(9000, 7, 700), 5);
    const Signal x1 = withSpecials(sine(9000, 900, 44100, 0.9), 17);
    Rig rig(selfWeighted ? "gainMixSelfWeighted" : "gainMixBands", 2);
    const std::vector<Signal> y = renderHalves(rig, x0, x1, [&] {
      rig.set("hi.g.gain", -0.5);
      rig.set("lo.m.gain", 3.0);
    });
    ASSERT_EQ(y.size(), 2u);
    const double G2 = signalMixGain(2.0, 1.0, 0.0).gain, G3 = signalMixGain(3.0, 1.0, 0.0).gain;
    ASSERT_NE(G2, 1.0);
    for (int c = 0; c < 2; ++c) {
      const Signal& x = c == 0 ? x0 : x1;
      Signal e(x.size());
      for (size_t i = 0; i < x.size(); ++i) {
        const bool first = i < size_t(kHalf);
        const double gh = x[i] * (first ? 2.0 : -0.5), gl = x[i] * 0.25;
        const double hi = ((gh - x[i]) * (selfWeighted ? gh : x[i]) + x[i]) * G2;
        const double lo = (gl - x[i]) * x[i] + x[i];
        e[i] = hi + (first ? lo : lo * G3);
      }
      SCOPED_TRACE(c);
      expectSameSamples(y[size_t(c)], e);
    }
  }
}

}  // namespace
}  // namespace zun::test
