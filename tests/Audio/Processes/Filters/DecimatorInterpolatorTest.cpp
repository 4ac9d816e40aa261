// Decimator and interpolator: rates, latencies and the samples they keep or insert.

#include <cmath>
#include <vector>

#include "CAudioProcess.h"
#include "CModRateChanger.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace {

class RateChanger : public ProcessTest {};

std::vector<double> ramp(int32_t n) {
  std::vector<double> v(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) v[size_t(i)] = 1.0 + 0.5 * i + std::sin(0.3 * i);
  return v;
}

template <typename T>
T* rateProcess(GraphDriver& driver) {
  auto* main = dynamic_cast<CAudioProcess*>(driver.main());
  CAudioProcessChild* c = main ? main->findChildRecord(CString("rate")) : nullptr;
  return c ? dynamic_cast<T*>(c->process) : nullptr;
}

TEST_F(RateChanger, InterpolatorDoublesRateAndLatencyAndInsertsZeros) {
  GraphDriver driver;
  driver.env()->sampleRate = 44100.0;
  ASSERT_EQ(driver.build("shared::audio.interpMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  const std::vector<double> x = ramp(1024);
  render(driver, {x}, 512);
  EXPECT_EQ(TestProbeModule::s_frames, 1024u);
  EXPECT_EQ(TestProbeModule::s_rate, 88200.0);
  EXPECT_EQ(TestProbeModule::s_latency, 10u);
  EXPECT_EQ(driver.outputLatency(), 10);
  const std::vector<double>& y = TestProbeModule::s_samples;
  ASSERT_EQ(y.size(), 2048u);
  for (int32_t i = 0; i < 1024; ++i) {
    // The test latency module delays by 5 samples first.
    const double expected = i < 5 ? 0.0 : 2.0 * x[size_t(i - 5)];
    ASSERT_EQ(y[size_t(2 * i)], expected) << i;
    ASSERT_EQ(y[size_t(2 * i + 1)], 0.0) << i;
  }
}

TEST_F(RateChanger, DecimatorKeepsEvenSamplesOfTheLatencyCompensatedSignal) {
  struct Case {
    const char* def;
    int32_t inputLatency;
    uint32_t outputLatency;
    int32_t delayLines;
  };
  const Case cases[] = {
      {"shared::audio.decimEvenMain", 10, 5, 0},
      // The block also feeds another decimator first: decimated in a copy, not in place.
      {"shared::audio.decimSharedMain", 10, 5, 0},
      // Odd: one more sample of delay, so the kept samples stay at even positions.
      {"shared::audio.decimOddMain", 11, 6, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    TestProbeModule::clear();
    GraphDriver driver;
    driver.env()->sampleRate = 88200.0;
    ASSERT_EQ(driver.build(c.def), nullptr);
    ASSERT_EQ(driver.setInputFormat(1), nullptr);
    const std::vector<double> x = ramp(2048);
    // The graph ends at half the block length: the probe has the output.
    render(driver, {x}, 512, false);
    EXPECT_EQ(TestProbeModule::s_rate, 44100.0);
    EXPECT_EQ(TestProbeModule::s_latency, c.outputLatency);
    EXPECT_EQ(TestProbeModule::s_frames, 256u);
    auto* d = rateProcess<CModDecimator>(driver);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->delayLineCount(), c.delayLines);
    const std::vector<double>& y = TestProbeModule::s_samples;
    ASSERT_EQ(y.size(), 1024u);
    const int32_t total = 2 * int32_t(c.outputLatency);  // whole delay at the input rate
    for (int32_t i = 0; i < 1024; ++i) {
      const int32_t n = 2 * i - total;
      ASSERT_EQ(y[size_t(i)], n < 0 ? 0.0 : x[size_t(n)]) << i;
    }
  }
}

TEST_F(RateChanger, DecimatorDropsTheLastSampleOfAnOddBlock) {
  GraphDriver driver;
  driver.env()->sampleRate = 88200.0;
  ASSERT_EQ(driver.build("shared::audio.decimEvenMain"), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  render(driver, {ramp(7)}, 7, false);
  EXPECT_EQ(TestProbeModule::s_frames, 3u);
  EXPECT_EQ(TestProbeModule::s_samples.size(), 3u);
}

}  // namespace
}  // namespace zun::test
