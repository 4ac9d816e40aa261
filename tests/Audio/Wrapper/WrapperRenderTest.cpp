// The render loop of the instance over the product's graph: chunks of at most 512
// frames cut at host events, event delivery and dropping, host buffer formats in and
// out, the input noise floor, and latency reports.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "CAudioBuilder.h"
#include "CAudioEnv.h"
#include "CAudioProcessBase.h"
#include "CAudioWrapperNoise.h"
#include "support/WrapperTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

constexpr double kNoise = 2.2737367544323206e-13;  // 2^-42

class WrapperRender : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ensureApplication());
    ASSERT_EQ(w.start(), "");
    w.setSampleRate(48000.0);
    w.setInputFormat(2, false, false, 0, false, false);
    w.setOutputFormat(2, false, false);
    w.deactivate();
    w.activate();
  }

  // Renders frames of float input (both channels alike) into out (2 x frames).
  void render(int32_t frames, std::vector<float>& left, std::vector<float>& right,
              const std::vector<float>* input = nullptr) {
    std::vector<float> silence(size_t(frames > 0 ? frames : 1), 0.0f);
    const float* in = input ? input->data() : silence.data();
    const void* ins[2] = {in, in};
    left.assign(size_t(frames > 0 ? frames : 1), 7.0f);
    right.assign(size_t(frames > 0 ? frames : 1), 7.0f);
    void* outs[2] = {left.data(), right.data()};
    w.process(ins, outs, frames);
  }

  TestWrapper w;
};

TEST_F(WrapperRender, LongBlockRunsFullChunksThenTheRest) {
  const double start = w.environment()->clock;
  std::vector<float> l, r;
  render(1300, l, r);
  // Chunk end set once, at the first chunk (512 frames); the last chunk has 276 frames.
  EXPECT_NEAR(w.environment()->chunkEndTime, start + 512.0 / 48000.0, 1e-12);
  EXPECT_EQ(w.main()->frames(), 276u);
  EXPECT_NEAR(w.environment()->clock, start + 1300.0 / 48000.0, 1e-12);
}

TEST_F(WrapperRender, EventsCutChunksAndArriveBeforeTheirFrame) {
  struct Case {
    std::vector<int32_t> frames;  // queued, any order
    int32_t blockFrames;
    std::vector<int32_t> deliveredAt;  // block positions of the deliveries, in order
    uint32_t lastChunk;
  };
  const Case cases[] = {
      {{100, 0, 100}, 300, {0, 100, 100}, 200},
      {{600}, 1300, {600}, 188},  // 0-511, 512-599, 600-1111, 1112-1299
      {{1299, 5}, 1300, {5, 1299}, 1},
      {{300, 500}, 300, {}, 300},   // at or past the end: never delivered
      {{-5, 20}, 64, {0, 20}, 44},  // before the block start: at its start
  };
  for (const Case& c : cases) {
    w.deliveries.clear();
    for (int32_t f : c.frames) w.queue(0, f);
    std::vector<float> l, r;
    render(c.blockFrames, l, r);
    ASSERT_EQ(w.deliveries.size(), c.deliveredAt.size()) << c.blockFrames;
    for (size_t i = 0; i < c.deliveredAt.size(); ++i)
      EXPECT_EQ(w.deliveries[i].blockPosition, c.deliveredAt[i]) << i;
    EXPECT_EQ(w.main()->frames(), c.lastChunk);
    EXPECT_EQ(w.eventsLeft(), 0);
  }
  // Dropped events stay gone in the next block.
  w.deliveries.clear();
  std::vector<float> l, r;
  render(300, l, r);
  EXPECT_TRUE(w.deliveries.empty());
}

TEST_F(WrapperRender, ZeroFramesDropsTheEventsUndelivered) {
  w.queue(0, 0);
  w.queue(1, 0, 0, 1.0);
  std::vector<float> l, r;
  render(0, l, r);
  EXPECT_TRUE(w.deliveries.empty());
  EXPECT_EQ(w.eventsLeft(), 0);
  render(64, l, r);
  EXPECT_TRUE(w.deliveries.empty());
}

TEST_F(WrapperRender, ParameterEventsReachTheHostParameters) {
  // Host parameter 0 is the bypass switch; ids past the list are ignored; other event
  // types go nowhere.
  w.queue(1, 10, 0, 1.0);
  w.queue(1, 10, 43, 1.0);
  w.queue(1, 10, -1, 1.0);
  w.queue(7, 10);
  std::vector<float> l, r;
  render(128, l, r);
  EXPECT_EQ(w.deliveries.size(), 3u);  // two in range or not, one of another type skipped
  EXPECT_DOUBLE_EQ(w.value("plugin.modMain.bypass-enable"), 1.0);
  EXPECT_DOUBLE_EQ(w.getExtParamList()->at(0)->normalizedValue(), 1.0);
}

TEST_F(WrapperRender, OutputChannelsTheGraphDoesNotFillAreZeroAndNullBuffersSkipped) {
  w.setOutputFormat(4, false, false);
  std::vector<float> in(256, 0.25f);
  const void* ins[2] = {in.data(), in.data()};
  std::vector<float> c0(256, 7.0f), c2(256, 7.0f), c3(256, 7.0f);
  void* outs[4] = {c0.data(), nullptr, c2.data(), c3.data()};
  w.process(ins, outs, 256);
  for (int i = 0; i < 256; ++i) {
    EXPECT_NE(c0[i], 7.0f) << i;
    EXPECT_EQ(c2[i], 0.0f) << i;
    EXPECT_EQ(c3[i], 0.0f) << i;
  }
}

TEST_F(WrapperRender, InterleavedFloatInputIsSplitWithANoiseFloor) {
  // Bypassed, the output is the input delayed by the graph's latency; the difference is
  // the input noise floor and the float rounding of the output.
  w.setValue("plugin.modMain.bypass-enable", 1.0);
  w.setInputFormat(2, false, true, 0, false, false);
  w.setOutputFormat(2, true, false);
  w.deactivate();
  w.activate();
  ASSERT_EQ(w.denormFlag(), 1);
  const int32_t n = 4096;
  std::vector<float> interleaved(static_cast<size_t>(2 * n));
  auto sample = [](int32_t i, int ch) { return float(std::sin(0.01 * i * (ch + 1)) * 0.5); };
  for (int32_t i = 0; i < n; ++i) {
    interleaved[size_t(2 * i)] = sample(i, 0);
    interleaved[size_t(2 * i + 1)] = sample(i, 1);
  }
  std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  const void* ins[1] = {interleaved.data()};
  void* outs[2] = {left.data(), right.data()};
  // Two blocks, so that the bypass has settled in the second.
  w.process(ins, outs, n);
  w.process(ins, outs, n);
  const int32_t latency = w.environment()->latency;
  ASSERT_GE(latency, 0);
  ASSERT_LT(latency, n / 2);
  double worst = 0.0;
  for (int32_t i = n / 2; i < n; ++i) {
    worst = std::max(worst, std::fabs(left[size_t(i)] - double(sample(i - latency, 0))));
    worst = std::max(worst, std::fabs(right[size_t(i)] - double(sample(i - latency, 1))));
  }
  EXPECT_LE(worst, 1e-12);
}

TEST_F(WrapperRender, NoiseFloorAddsBoundedValuesFromTheGenerator) {
  // addNoiseFloor and addNoiseFloorFloat against fillNoiseFloor on a copy of the state.
  CAudioNoiseState a{3, 0, 0}, b{3, 0, 0}, c{3, 0, 0};
  const int32_t n = 37;  // not a multiple of four or eight
  std::vector<double> src(static_cast<size_t>(n)), noise(static_cast<size_t>(n)),
      sum(static_cast<size_t>(n));
  std::vector<float> srcf(static_cast<size_t>(n)), sumf(static_cast<size_t>(n));
  std::vector<double> sumFromFloat(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    src[size_t(i)] = 0.125 * i;
    srcf[size_t(i)] = float(0.125 * i);
  }
  fillNoiseFloor(&a, noise.data(), n);
  addNoiseFloor(&b, src.data(), sum.data(), n);
  addNoiseFloorFloat(&c, srcf.data(), sumFromFloat.data(), n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_GE(noise[size_t(i)], -kNoise);
    EXPECT_LT(noise[size_t(i)], kNoise);
    EXPECT_EQ(sum[size_t(i)], src[size_t(i)] + noise[size_t(i)]) << i;
    EXPECT_EQ(sumFromFloat[size_t(i)], double(srcf[size_t(i)]) + noise[size_t(i)]) << i;
  }
  // ceil(37 / 4) steps each: the states agree afterwards.
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.w, c.w);
  EXPECT_EQ(b.u, c.u);
}

TEST_F(WrapperRender, TheFirstBlockReportsTheLatencyOnce) {
  // latencyChanged starts set, so the host hears of the latency once after construction.
  // The handler runs on the builder's thread: its count is read once the builder is idle.
  std::vector<float> l, r;
  render(256, l, r);
  zun::CAudioBuilder::waitSharedIdle();
  EXPECT_TRUE(w.takeLatencyChanged());
  EXPECT_FALSE(w.takeLatencyChanged());
  const int calls = w.latencyCalls;
  render(256, l, r);
  zun::CAudioBuilder::waitSharedIdle();
  EXPECT_EQ(w.latencyCalls, calls);  // no change, no call
}

TEST_F(WrapperRender, DenormalFlagsAreSetDuringRenderAndRestoredAfter) {
#if defined(__SSE__) || defined(__x86_64__)
  const unsigned before = _mm_getcsr();
  _mm_setcsr(before & ~0x8040u);
  std::vector<float> l, r;
  render(64, l, r);
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
  w.deactivate();
  EXPECT_EQ(_mm_getcsr() & 0x8040u, 0u);
  _mm_setcsr(before);
#endif
}

}  // namespace
