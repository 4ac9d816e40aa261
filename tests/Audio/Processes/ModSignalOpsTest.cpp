// Absolute value, maximum, difference and the controlled signal mix, inside descriptions: the
// further ports take a copy of the input scaled by 0.1.

#include <cmath>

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

}  // namespace
}  // namespace zun::test
