// The leveller over all channels of its port: extreme, average, mix and linking, linear and
// squared levels, and the output format that full linking changes.

#include <cmath>

#include "CModLeveler.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

using Leveler = ProcessTest;

TEST_F(Leveler, LinksConstantLevels) {
  constexpr double kAbsent = -99.0;  // what the driver leaves in a channel nobody wrote
  struct Case {
    const char* name;
    std::vector<double> in;
    double mode, mix, linking, avg, out;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"rms half linking", {1, 3}, 0, 0, 0.5, 1, 0, {std::sqrt(5.0), 3}},
      {"max full linking", {1, 3}, 0, 0, 1.0, 0, 0, {3, kAbsent}},
      {"min full linking", {1, 3}, 1, 0, 1.0, 0, 0, {1, kAbsent}},
      {"average", {1, 3}, 0, 1.0, 1.0, 0, 0, {2, kAbsent}},
      {"mean square, root out", {1, 3}, 0, 1.0, 1.0, 1, 0, {std::sqrt(5.0), kAbsent}},
      {"half mix, squared out", {1, 3}, 0, 0.5, 1.0, 0, 1, {6.25, kAbsent}},
      {"partial, squared out", {1, 3}, 0, 0, 0.5, 0, 1, {4, 9}},
      {"no linking", {1, 3}, 1, 0.3, 0.0, 1, 0, {1, 3}},
      {"no linking, squared", {1, 3}, 1, 0.3, 0.0, 1, 1, {1, 9}},
      {"one channel", {2}, 0, 0, 1.0, 0, 0, {2}},
      {"five channels", {1, 5, 2, 4, 3}, 0, 0, 1.0, 0, 0, {5, kAbsent, kAbsent, kAbsent, kAbsent}},
      {"five, min, partial", {1, 5, 2, 4, 3}, 1, 0, 0.5, 0, 0, {1, 3, 1.5, 2.5, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.in.size());
    Rig rig("leveler", n);
    rig.set("mode", c.mode);
    rig.set("mix", c.mix);
    rig.set("linking", c.linking);
    rig.set("avg-mode", c.avg);
    rig.set("out-mode", c.out);
    std::vector<Signal> in;
    for (double v : c.in) in.push_back(constant(600, v));
    const std::vector<Signal> y = rig.run(in, {250});
    for (int ch = 0; ch < n; ++ch) {
      // The first block ran with the description's defaults; the change applies from the next.
      for (size_t i = 250; i < 600; ++i)
        ASSERT_NEAR(y[size_t(ch)][i], c.expected[size_t(ch)], 1e-12) << ch << " " << i;
    }
  }
}

TEST_F(Leveler, FullLinkingFollowsThePerSampleMaximum) {
  Rig rig("leveler", 2);
  const Signal a = sine(1000, 300, 44100), b = sine(1000, 450, 44100);
  const std::vector<Signal> y = rig.run({a, b});
  for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(y[0][i], std::fmax(a[i], b[i])) << i;
}

TEST_F(Leveler, LinkingChangesTheOutputFormat) {
  Rig rig("leveler", 3);
  rig.run({constant(64, 1), constant(64, 2), constant(64, 3)});
  EXPECT_EQ(rig.driver.outputChannels(), 1u);
  rig.set("linking", 0.99);
  const std::vector<Signal> y = rig.run({constant(64, 1), constant(64, 2), constant(64, 3)});
  EXPECT_EQ(rig.driver.outputChannels(), 3u);
  EXPECT_NEAR(y[0][63], 1 + 2 * 0.99, 1e-12);
  rig.set("linking", 1.0);
  rig.run({constant(64, 1), constant(64, 2), constant(64, 3)});
  EXPECT_EQ(rig.driver.outputChannels(), 1u);
}

}  // namespace
}  // namespace zun::test
