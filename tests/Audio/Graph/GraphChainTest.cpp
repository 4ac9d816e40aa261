// A chain of test modules built from the description renders through the driver.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CAudioParam.h"
#include "support/GraphFixture.h"

namespace zun::test {
namespace {

using GraphChain = GraphDescription;

std::vector<double> ramp(int n, double phase) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) v[size_t(i)] = std::sin(0.01 * i + phase) + 0.001 * i;
  return v;
}

TEST_F(GraphChain, OutputIsInputDelayedByTheReportedLatencyWhateverTheChunks) {
  ASSERT_EQ(s_loadError, nullptr) << CError::getText(s_loadError).toUTF8().data();
  const int kFrames = 3000;
  struct Case {
    const char* name;
    std::vector<int> chunks;  // cycled
  };
  const Case cases[] = {{"1", {1}}, {"17", {17}}, {"512", {512}}, {"mix", {5, 512, 1, 300, 77}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphDriver driver;
    ASSERT_EQ(driver.build(), nullptr);
    ASSERT_EQ(driver.setInputFormat(2), nullptr);
    std::vector<double> in0 = ramp(kFrames, 0.0), in1 = ramp(kFrames, 1.0);
    std::vector<double> out0(kFrames, -7.0), out1(kFrames, -7.0);
    int done = 0;
    for (size_t k = 0; done < kFrames; ++k) {
      int n = c.chunks[k % c.chunks.size()];
      if (n > kFrames - done) n = kFrames - done;
      const double* in[2] = {in0.data() + done, in1.data() + done};
      double* out[2] = {out0.data() + done, out1.data() + done};
      driver.renderChunk(in, out, n);
      done += n;
    }
    ASSERT_EQ(driver.outputLatency(), 64);
    ASSERT_EQ(driver.outputChannels(), 2u);
    for (int i = 0; i < kFrames; ++i) {
      const double e0 = i < 64 ? 0.0 : in0[size_t(i - 64)];
      const double e1 = i < 64 ? 0.0 : in1[size_t(i - 64)];
      ASSERT_EQ(out0[size_t(i)], e0) << i;
      ASSERT_EQ(out1[size_t(i)], e1) << i;
    }
  }
}

TEST_F(GraphChain, BoundParameterReachesTheModule) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver driver;
  ASSERT_EQ(driver.build(), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  std::vector<double> in(512, 1.0), out(512, 0.0);
  const double* pin[1] = {in.data()};
  double* pout[1] = {out.data()};
  driver.renderChunk(pin, pout, 512);
  EXPECT_EQ(out[511], 1.0);
  CAudioParam* gain = driver.collector()->acquireParam(CString("plugin.modMain.gain"));
  gain->setValue(0, nullptr, nullptr, 0.25);
  driver.renderChunk(pin, pout, 512);
  // The change applies from the next chunk on, to every sample (the gain follows the delay).
  for (double v : out) ASSERT_EQ(v, 0.25);
}

TEST_F(GraphChain, TheEnvironmentStartsAt44100HzAnd30FramesPerSecond) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver driver;
  ASSERT_EQ(driver.build(), nullptr);
  EXPECT_EQ(driver.env()->sampleRate, 44100.0);
  EXPECT_EQ(driver.env()->vizRate, 30.0);
  EXPECT_EQ(driver.env()->requestedVizRate, 30.0);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  std::vector<double> in(10, 0.0), out(10);
  const double* pin[1] = {in.data()};
  double* pout[1] = {out.data()};
  driver.renderChunk(pin, pout, 10);
  EXPECT_EQ(driver.main()->inputSampleRate(), 44100.0);
  EXPECT_NEAR(driver.env()->clock, 10.0 / 44100.0, 1e-15);
}

TEST_F(GraphChain, InputFormatsBeyondTheLimitsAreRefused) {
  ASSERT_EQ(s_loadError, nullptr);
  GraphDriver driver;
  ASSERT_EQ(driver.build(), nullptr);
  EXPECT_EQ(driver.setInputFormat(32), nullptr);
  EXPECT_EQ(takeMessage(driver.setInputFormat(33)), "Input format of 33 channels refused.");
  EXPECT_EQ(driver.channelCount(), 32);
}

}  // namespace
}  // namespace zun::test
