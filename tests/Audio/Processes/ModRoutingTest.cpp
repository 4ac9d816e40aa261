// Processes that forward blocks: node, output, channel router and mid/side coder.

#include <cmath>

#include "CAudioBuilder.h"
#include "CAudioEnv.h"
#include "CModMSCoder.h"
#include "CModRouter.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

constexpr double kAbsent = -99.0;

using Routing = ProcessTest;

std::vector<Signal> channels(int n, int frames) {
  std::vector<Signal> s;
  for (int c = 0; c < n; ++c) s.push_back(sine(frames, 200.0 + 150.0 * c, 44100, 0.3 + 0.1 * c));
  return s;
}

TEST_F(Routing, NodePassesEveryChannel) {
  Rig rig("node", 3);
  const std::vector<Signal> in = channels(3, 700);
  EXPECT_EQ(rig.run(in, {256}), in);
  EXPECT_EQ(rig.driver.outputChannels(), 3u);
}

TEST_F(Routing, OutputReportsTheGraphLatencyToTheEnvironment) {
  Rig rig("latencyChain", 1);
  rig.run({constant(100, 1.0)});
  EXPECT_EQ(rig.driver.env()->latency, 64);
  Rig plain("node", 1);
  plain.run({constant(100, 1.0)});
  EXPECT_EQ(plain.driver.env()->latency, 0);
}

TEST_F(Routing, InputRouterMapsHostChannelsToInternalOnes) {
  struct Case {
    const char* name;
    std::vector<double> routing;
    std::vector<double> grouping;
    // Expected output per internal channel: a host channel index, -1 the average of host 0
    // and 1, -2 silence, -3 absent.
    std::vector<int> expected;
    std::vector<int> counts;  // per group 0..7
  };
  const Case cases[] = {
      {"default", {1, 2}, {0, 0, 1, 1}, {0, 1, -3}, {2, 0, 0, 0, 0, 0, 0, 0}},
      {"swapped, grouped", {2, 1, 3}, {0, 1, 1}, {1, 0, 2}, {1, 2, 0, 0, 0, 0, 0, 0}},
      {"two into one", {1, 1}, {3}, {-1, -3, -3}, {0, 0, 0, 1, 0, 0, 0, 0}},
      {"nothing routed", {0, 0, 0}, {0}, {-2, -3, -3}, {1, 0, 0, 0, 0, 0, 0, 0}},
      {"out of range", {17, -3, 2}, {0, 0}, {-3, 2, -3}, {1, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig("inRouter", 3);
    rig.setElements("routing", c.routing);
    rig.setElements("grouping", c.grouping);
    const std::vector<Signal> in = channels(3, 600);
    const std::vector<Signal> y = rig.run(in, {300});
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      for (size_t i = 300; i < 600; ++i) {
        const int e = c.expected[size_t(k)];
        const double want = e >= 0    ? in[size_t(e)][i]
                            : e == -1 ? (in[0][i] + in[1][i]) * 0.5
                            : e == -2 ? 0.0
                                      : kAbsent;
        ASSERT_NEAR(y[size_t(k)][i], want, 1e-15) << i;
      }
    }
    auto* router = dynamic_cast<CModRouter*>(rig.find(""));
    ASSERT_NE(router, nullptr);
    CAudioParam* counts =
        rig.driver.collector()->acquireParamRemapped(CString("plugin.modMain.channel-counts"));
    for (int g = 0; g < 8; ++g) {
      EXPECT_EQ(router->lastReportedCount(g), c.counts[size_t(g)]) << g;
      EXPECT_EQ(counts->getValue(g, 0), double(c.counts[size_t(g)])) << g;
    }
    for (uint32_t k = 0; k < router->outputChannelCount(); ++k) {
      const CAudioChannelDesc& d = router->outputFormat()[k];
      EXPECT_EQ(d.group, uint32_t(paramInt(d.id < c.grouping.size() ? c.grouping[d.id] : 0.0)));
    }
  }
}

// With a builder, the channel counts a grouping change moves are set on the builder's
// thread (setting a parameter takes locks the render thread must not): the render side's
// blocks leave the parameter as it was until the builder ran, then it holds the new counts,
// for every group whose count moved; a count that moves back before the builder ran is
// set as it stands then.
TEST_F(Routing, InputRouterReportsChannelCountsOnTheBuildersThread) {
  CAudioBuilder builder;  // driven by hand
  CAudioBuilder::setCurrent(&builder);
  Rig rig("inRouter", 3);
  rig.setElements("routing", {1, 2, 3});
  rig.setElements("grouping", {0, 0, 1});
  const std::vector<Signal> in = channels(3, 256);
  rig.run(in, {128});
  builder.runPending();
  CAudioParam* counts =
      rig.driver.collector()->acquireParamRemapped(CString("plugin.modMain.channel-counts"));
  auto countsNow = [&] {
    std::vector<double> v;
    for (int g = 0; g < 8; ++g) v.push_back(counts->getValue(g, 0));
    return v;
  };
  EXPECT_EQ(countsNow(), (std::vector<double>{2, 1, 0, 0, 0, 0, 0, 0}));
  const struct {
    std::vector<double> grouping;
    std::vector<double> counts;
  } steps[] = {
      {{0, 1, 2}, {1, 1, 1, 0, 0, 0, 0, 0}},
      {{7, 7, 7}, {0, 0, 0, 0, 0, 0, 0, 3}},
      {{0, 0, 1}, {2, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "grouping " << step.grouping[0] << step.grouping[1]
                                    << step.grouping[2]);
    const std::vector<double> before = countsNow();
    rig.setElements("grouping", step.grouping);
    rig.run(in, {128});
    EXPECT_EQ(countsNow(), before) << "set on the render side";
    EXPECT_TRUE(builder.busy());
    builder.runPending();
    EXPECT_EQ(countsNow(), step.counts);
  }
  // Moved and moved back before the builder looks: it sets what stands.
  rig.setElements("grouping", {7, 7, 7});
  rig.run(in, {128});
  rig.setElements("grouping", {0, 0, 1});
  rig.run(in, {128});
  builder.runPending();
  EXPECT_EQ(countsNow(), (std::vector<double>{2, 1, 0, 0, 0, 0, 0, 0}));
  CAudioBuilder::setCurrent(nullptr);
}

TEST_F(Routing, OutputRouterTakesInternalChannelsForHostOutputs) {
  Rig rig("outRouter", 3);
  rig.setElements("routing", {2, 5, 1});  // internal channel 4 does not exist
  const std::vector<Signal> in = channels(3, 400);
  const std::vector<Signal> y = rig.run(in, {200});
  for (size_t i = 200; i < 400; ++i) {
    ASSERT_EQ(y[0][i], in[1][i]);
    ASSERT_EQ(y[1][i], kAbsent);
    ASSERT_EQ(y[2][i], in[0][i]);
  }
}

// Swapped while audio plays, each router's channels cross over from their old sources to
// the new ones along a raised cosine of 15 ms (checked against the closed form), in blocks
// that do not fall on its end; swapped right after a reset, they take the new ones at once.
TEST_F(Routing, RoutingChangedWhileAudioPlaysCrossesOver) {
  for (const char* name : {"inRouter", "outRouter"}) {
    for (const bool reset : {false, true}) {
      SCOPED_TRACE(testing::Message() << name << (reset ? ", after a reset" : ""));
      Rig rig(name, 2);
      rig.setElements("routing", {1, 2});
      const int before = 300, frames = 3000;
      const std::vector<Signal> in = channels(2, frames);
      const auto part = [&](int from, int to) {
        std::vector<Signal> p;
        for (const Signal& c : in) p.emplace_back(c.begin() + from, c.begin() + to);
        return p;
      };
      rig.run(part(0, before), {before});
      if (reset) {
        // As the wrapper resets: nothing rendered since.
        rig.find("")->reset();
        rig.driver.env()->unrendered = 1;
      }
      rig.setElements("routing", {2, 1});
      const std::vector<Signal> y = rig.run(part(before, frames), {128, 77});
      const double n = std::floor(0.015 * rig.driver.env()->sampleRate + 0.5);
      for (int k = 0; k < 2; ++k)
        for (int i = 0; i < frames - before; ++i) {
          const double g = reset || i >= n ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / n);
          const double want = in[size_t(k)][size_t(before + i)] * (1 - g) +
                              in[size_t(1 - k)][size_t(before + i)] * g;
          ASSERT_NEAR(y[size_t(k)][size_t(i)], want, 1e-12) << "channel " << k << ", frame " << i;
        }
    }
  }
}

TEST_F(Routing, MidSidePairs) {
  struct Case {
    const char* name;
    std::vector<double> pairs;
    double mode, bypass;
    // Per channel: {a, b, sign} meaning (in[a] + sign in[b]) * scale, or {a, -1} for in[a].
    std::vector<std::vector<double>> expected;
  };
  const double h = 0.5;
  const Case cases[] = {
      {"encoder", {1, 1}, 0, 0, {{0, 1, 1, h}, {0, 1, -1, h}}},
      {"decoder", {1, 1}, 1, 0, {{0, 1, 1, 1}, {0, 1, -1, 1}}},
      {"around a free channel", {1, 0, 1}, 0, 0, {{0, 2, 1, h}, {1, -1}, {0, 2, -1, h}}},
      {"three with one code", {2, 2, 2}, 0, 0, {{0, 1, 1, h}, {0, 1, -1, h}, {2, -1}}},
      {"alone", {3, 0}, 0, 0, {{0, -1}, {1, -1}}},
      {"bypass", {1, 1}, 0, 1, {{0, -1}, {1, -1}}},
      {"order of first channels",
       {4, 1, 4, 1},
       0,
       0,
       {{0, 2, 1, h}, {1, 3, 1, h}, {0, 2, -1, h}, {1, 3, -1, h}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = int(c.pairs.size());
    Rig rig("msCoder", n);
    rig.setElements("pairs", c.pairs);
    rig.set("mode", c.mode);
    rig.set("bypass", c.bypass);
    const std::vector<Signal> in = channels(n, 500);
    const std::vector<Signal> y = rig.run(in, {250});
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE(k);
      const std::vector<double>& e = c.expected[size_t(k)];
      for (size_t i = 250; i < 500; ++i) {
        const double want = e[1] < 0 ? in[size_t(e[0])][i]
                                     : (in[size_t(e[0])][i] + e[2] * in[size_t(e[1])][i]) * e[3];
        ASSERT_NEAR(y[size_t(k)][i], want, 1e-15) << i;
      }
    }
  }
}

TEST_F(Routing, MidSideThereAndBackRestoresThePair) {
  Rig rig("msRoundTrip", 3);
  rig.setElements("pairs", {1, 1, 0});
  const std::vector<Signal> in = channels(3, 800);
  const std::vector<Signal> y = rig.run(in, {100, 333});
  for (int k = 0; k < 3; ++k)
    for (size_t i = 100; i < 800; ++i) ASSERT_NEAR(y[size_t(k)][i], in[size_t(k)][i], 1e-15);
}

}  // namespace
}  // namespace zun::test
