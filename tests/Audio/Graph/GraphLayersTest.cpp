// Stacked and multiband processes: instances per group or channel, stages in series, and
// bands that follow the band count and the crossover frequencies.

#include <gtest/gtest.h>

#include <vector>

#include "CAudioBuilder.h"
#include "CAudioParam.h"
#include "CAudioProcess.h"
#include "CAudioProcessMB.h"
#include "CAudioProcessStack.h"
#include "support/GraphFixture.h"

namespace zun::test {
namespace {

using GraphLayers = GraphDescription;

// Renders n frames of distinct ramps on every channel; returns the outputs.
std::vector<std::vector<double>> render(GraphDriver& d, int n, int start = 0) {
  const int channels = d.channelCount();
  std::vector<std::vector<double>> in(static_cast<size_t>(channels)), out(in.size());
  std::vector<const double*> pin;
  std::vector<double*> pout;
  for (int c = 0; c < channels; ++c) {
    in[size_t(c)].resize(size_t(n));
    out[size_t(c)].assign(size_t(n), -9.0);
    for (int i = 0; i < n; ++i) in[size_t(c)][size_t(i)] = 1.0 + 1000.0 * c + start + i;
    pin.push_back(in[size_t(c)].data());
    pout.push_back(out[size_t(c)].data());
  }
  d.render(pin.data(), pout.data(), n);
  return out;
}

// Input sample value of channel c at time t (before the start of the first render: 0).
double inputAt(int c, int t) {
  return t < 0 ? 0.0 : 1.0 + 1000.0 * c + t;
}

TEST_F(GraphLayers, StackRunsOneInstancePerGroupAndStagesInSeries) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(def("stackLat").c_str()), nullptr);
  const uint32_t groups[3] = {0, 1, 0};
  ASSERT_EQ(d.setInputFormat(3, groups), nullptr);
  auto out = render(d, 100);
  auto* stack = dynamic_cast<CAudioProcessStack*>(d.main());
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->groupCount(), 2);
  EXPECT_EQ(stack->group(0)->group, 0u);
  EXPECT_EQ(stack->group(0)->channelCount, 2u);
  EXPECT_EQ(stack->group(1)->channelCount, 1u);
  EXPECT_EQ(stack->processCount(), 2);
  EXPECT_EQ(d.outputLatency(), 10);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[size_t(c)][size_t(i)], inputAt(c, i - 10));

  // Group 0 grows to three stages in series: 30 samples on its path; the output aligns
  // the other group to it.
  CAudioParam* size = d.collector()->acquireParam(CString("plugin.modMain.size"));
  size->setValue(0, nullptr, nullptr, 3.0);
  render(d, 100, 100);
  out = render(d, 100, 200);
  EXPECT_EQ(stack->processCount(), 4);
  EXPECT_EQ(stack->group(0)->stages.count(), 3);
  EXPECT_EQ(stack->group(1)->stages.count(), 1);
  EXPECT_EQ(d.outputLatency(), 30);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 100; ++i) ASSERT_EQ(out[size_t(c)][size_t(i)], inputAt(c, 200 + i - 30));

  size->setValue(0, nullptr, nullptr, 1.0);
  render(d, 100, 300);
  EXPECT_EQ(stack->processCount(), 2);
  EXPECT_EQ(d.outputLatency(), 10);

  // A group that disappears takes its instances with it.
  const uint32_t one[2] = {0, 0};
  ASSERT_EQ(d.setInputFormat(2, one), nullptr);
  out = render(d, 100, 400);
  EXPECT_EQ(stack->groupCount(), 1);
  EXPECT_EQ(stack->processCount(), 1);
}

// With a builder, a group new at the input has its instance made there: until the build is
// taken the groups run as they were, each fed the channels it had, and nothing is made in
// the render call; a group that goes leaves its instance to the builder, which destroys it.
TEST_F(GraphLayers, WithABuilderNewGroupsAreMadeThereWhileTheGroupsRunOn) {
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  GraphDriver d;
  ASSERT_EQ(d.build(def("stackLat").c_str()), nullptr);
  const uint32_t together[2] = {0, 0}, apart[2] = {0, 1};
  ASSERT_EQ(d.setInputFormat(2, together), nullptr);
  render(d, 100);
  auto* stack = dynamic_cast<CAudioProcessStack*>(d.main());
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(stack->groupCount(), 1);

  CAudioBuilder builder;  // driven by hand: nothing is built until runPending
  CAudioBuilder::setCurrent(&builder);
  ASSERT_EQ(d.setInputFormat(2, apart), nullptr);
  int start = 100;
  for (int block = 0; block < 2; ++block, start += 100) {
    auto out = render(d, 100, start);
    EXPECT_TRUE(stack->buildPending());
    EXPECT_EQ(stack->groupCount(), 1);
    // The one instance still takes both channels: each goes on as the latency of 10 has it.
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out[size_t(c)][size_t(i)], inputAt(c, start + i - 10)) << c << " " << i;
  }
  EXPECT_EQ(builder.runPending(), 1);
  auto out = render(d, 100, start);
  EXPECT_FALSE(stack->buildPending());
  ASSERT_EQ(stack->groupCount(), 2);
  EXPECT_EQ(stack->processCount(), 2);
  // Channel 1 in its new instance, once its delay has filled (it starts from silence; in
  // the product the fader's dry output covers the change).
  start += 100;
  out = render(d, 100, start);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(out[1][size_t(i)], inputAt(1, start + i - 10)) << i;
  start += 100;

  // Together again: group 1's instance goes at once, to be destroyed by the builder.
  ASSERT_EQ(d.setInputFormat(2, together), nullptr);
  render(d, 100, start);
  EXPECT_EQ(stack->groupCount(), 1);
  EXPECT_EQ(stack->processCount(), 1);
  EXPECT_TRUE(stack->buildPending());
  EXPECT_EQ(builder.runPending(), 1);
  render(d, 100, start + 100);
  EXPECT_FALSE(stack->buildPending());
  CAudioBuilder::setCurrent(nullptr);
}

TEST_F(GraphLayers, ChannelStackRunsOneInstancePerChannel) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("channelStack").c_str()), nullptr);
  const uint32_t groups[3] = {0, 0, 1};
  ASSERT_EQ(d.setInputFormat(3, groups), nullptr);
  auto out = render(d, 64);
  auto* stack = dynamic_cast<CAudioProcessStack*>(d.main());
  EXPECT_EQ(stack->processCount(), 3);
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[size_t(c)][size_t(i)], inputAt(c, i));
}

TEST_F(GraphLayers, BandsFollowCountAndCrossovers) {
  ASSERT_EQ(s_loadError, nullptr);
  struct Case {
    const char* name;
    int bands;
  };
  // Every crossover and band here passes its input on, so the output is bands x input.
  const Case cases[] = {{"mb3", 3}, {"mbHigh", 2}, {"mbDesc", 2}, {"mbZero", 1}, {"mbOne", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphDriver d;
    ASSERT_EQ(d.build(def(c.name).c_str()), nullptr);
    ASSERT_EQ(d.setInputFormat(1), nullptr);
    auto out = render(d, 64);
    auto* mb = dynamic_cast<CAudioProcessMB*>(d.main());
    ASSERT_NE(mb, nullptr);
    EXPECT_EQ(mb->bandCount(), c.bands);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(out[0][size_t(i)], c.bands * inputAt(0, i));
    if (c.bands == 1) {
      // A single band takes the input unfiltered.
      EXPECT_EQ(mb->band(0)->lowPass.count(), 0);
      EXPECT_EQ(mb->processCount(), 1);
    }
  }
}

TEST_F(GraphLayers, BandCountChangesRebuildTheCascade) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("mbOne").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  render(d, 32);
  auto* mb = dynamic_cast<CAudioProcessMB*>(d.main());
  ASSERT_EQ(mb->bandCount(), 1);
  CAudioParam* count = d.collector()->acquireParam(CString("plugin.modMain.count"));
  struct Step {
    double count;
    int bands;
    int processes;  // crossovers and bands
  };
  // 2 bands: low-pass 0 and high-pass 0, two band processes. 3: two crossover pairs.
  for (const Step s : {Step{2, 2, 4}, Step{3, 3, 7}, Step{2, 2, 4}, Step{1, 1, 1}, Step{3, 3, 7}}) {
    SCOPED_TRACE(s.count);
    count->setValue(0, nullptr, nullptr, s.count);
    auto out = render(d, 32, 32);
    EXPECT_EQ(mb->bandCount(), s.bands);
    EXPECT_EQ(mb->processCount(), s.processes);
    for (int b = 0; b + 1 < s.bands; ++b) {
      EXPECT_EQ(mb->band(b)->lowPass.count(), 1);
      EXPECT_EQ(mb->band(b)->lowPass[0]->elementIndex(), uint32_t(b));
    }
    for (int i = 0; i < 32; ++i) ASSERT_EQ(out[0][size_t(i)], s.bands * inputAt(0, 32 + i));
  }
}

TEST_F(GraphLayers, PortsReachTheBandsThroughCrossoversOrUnfiltered) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver d;
  ASSERT_EQ(d.build(def("sideChain").c_str()), nullptr);
  ASSERT_EQ(d.setInputFormat(1), nullptr);
  // The multiband child is made in the first chunk; its parameters' values reach the
  // render side with the next one.
  render(d, 32);
  render(d, 32);
  auto* composite = static_cast<CAudioProcess*>(d.main());
  auto* mb = dynamic_cast<CAudioProcessMB*>(composite->findChildRecord(CString("mb"))->process);
  ASSERT_NE(mb, nullptr);
  ASSERT_EQ(mb->bandCount(), 3);
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    const CAudioMBBand* band = mb->band(b);
    // Port 1 passes through: every band process reads it, no crossover is made for it.
    ASSERT_NE(band->band->findPort(1), nullptr);
    EXPECT_EQ(band->band->findPort(1)->links.count(), 1);
    EXPECT_EQ(band->band->findPort(1)->channelCount, 1u);
    EXPECT_TRUE(band->lowPass.count() < 2 || band->lowPass[1] == nullptr);
    // Port 2 is filtered like port 0.
    if (b < 2) {
      ASSERT_EQ(band->lowPass.count(), 3);
      EXPECT_NE(band->lowPass[2], nullptr);
      EXPECT_NE(band->highPass[2], nullptr);
    }
  }
  // Port 2 goes away: its crossovers leave every band.
  d.collector()->acquireParam(CString("plugin.modMain.side"))->setValue(0, nullptr, nullptr, 0.0);
  render(d, 32, 32);
  render(d, 32, 64);
  EXPECT_EQ(mb->findPort(2), nullptr);
  for (int b = 0; b < 3; ++b) {
    const CAudioMBBand* band = mb->band(b);
    EXPECT_LE(band->lowPass.count(), 2);  // ports 0 and 1 (a pass-through, null)
    EXPECT_LE(band->highPass.count(), 2);
    EXPECT_EQ(band->band->findPort(2) ? band->band->findPort(2)->links.count() : 0, 0);
  }
  EXPECT_EQ(mb->processCount(), 7);
}

}  // namespace
}  // namespace zun::test
