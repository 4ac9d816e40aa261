// Resampler sequence: the children each mode builds, their running names, pass-through
// without stages, and up-then-down resampling of a sine through the linear-phase stages.

#include <cmath>
#include <string>
#include <vector>

#include "CAudioProcess.h"
#include "CModProcessSwitch.h"
#include "CModRateChanger.h"
#include "CAudioBuilder.h"
#include "CModResampler.h"
#include "TestText.h"
#include "support/ProcessTestSupport.h"

namespace zun::test {
namespace resampler_test {

class Resampler : public ProcessTest {
protected:
  static constexpr int32_t kChunk = 64;

  // The graph of definition def at 48 kHz, one chunk run at that mode (built in place).
  static void start(GraphDriver& driver, const char* def, double mode) {
    driver.env()->sampleRate = 48000.0;
    ASSERT_EQ(driver.build(def), nullptr);
    ASSERT_EQ(driver.setInputFormat(1), nullptr);
    setParam(driver, "plugin.modMain.oversampling", mode);
    renderExpectingBaseRate(driver, -1);
  }
  // One chunk; behind the downsampler, blocks of the chunk's length at its rate.
  static void renderExpectingBaseRate(GraphDriver& driver, int pass) {
    render(driver, {std::vector<double>(kChunk, 0.25)}, kChunk, false);
    EXPECT_EQ(TestProbeModule::s_rate, 48000.0) << "pass " << pass;
    EXPECT_EQ(TestProbeModule::s_frames, uint32_t(kChunk)) << "pass " << pass;
  }

  static CModResampler* resampler(GraphDriver& driver, const char* name) {
    auto* main = dynamic_cast<CAudioProcess*>(driver.main());
    CAudioProcessChild* c = main ? main->findChildRecord(CString(name)) : nullptr;
    return c ? dynamic_cast<CModResampler*>(c->process) : nullptr;
  }
};

// One letter per child: I interpolator, D decimator, S steep filter, s soft filter.
std::string shape(const CModResampler* r) {
  std::string out;
  for (int32_t i = 0; i < r->childCount(); ++i) {
    CAudioProcessBase* p = r->entry(i).child;
    if (dynamic_cast<CModInterpolator*>(p)) {
      out += 'I';
    } else if (dynamic_cast<CModDecimator*>(p)) {
      out += 'D';
    } else if (auto* sw = dynamic_cast<CModProcessSwitch*>(p)) {
      const std::string def = str(sw->definition()->getFullName());
      out += def.find("Steep") != std::string::npos ? 'S' : 's';
    } else {
      out += '?';
    }
  }
  return out;
}

// Modes in turn and the stages each leaves at both ends.
struct ModeCase {
  double mode;
  const char* up;
  const char* down;
};
const ModeCase kModeCases[] = {
    {4.0, "ISIsIs", "sDsDSD"},  // 8X
    {2.0, "IS", "SD"},          // 2X
    {3.0, "ISIs", "sDSD"},      // 4X
    {1.0, "", ""},              // 1X
    {4.0, "ISIsIs", "sDsDSD"},
};

TEST_F(Resampler, ModeSetsTheStagesOfBothEnds) {
  GraphDriver driver;
  driver.env()->sampleRate = 48000.0;
  ASSERT_EQ(driver.build(), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  const std::vector<double> x(256, 0.0);
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.mode);
    setParam(driver, "plugin.modMain.oversampling", c.mode);
    render(driver, {x}, 256);
    EXPECT_EQ(shape(resampler(driver, "modUp")), c.up);
    EXPECT_EQ(shape(resampler(driver, "modDown")), c.down);
  }
  // Names keep counting: 8X (0 .. 5), 2X keeps 0 and 1, 4X adds 6 and 7, 1X, then 8X
  // makes 8 .. 13.
  CModResampler* up = resampler(driver, "modUp");
  EXPECT_EQ(str(up->entry(0).name), "plugin.modMain.modUp.modInterpInterp8");
  EXPECT_EQ(str(up->entry(1).name), "plugin.modMain.modUp.modFilter9");
  EXPECT_EQ(str(up->entry(5).name), "plugin.modMain.modUp.modFilter13");
  CModResampler* down = resampler(driver, "modDown");
  EXPECT_EQ(str(down->entry(5).name), "plugin.modMain.modDown.modInterpDecim8");
  EXPECT_EQ(str(down->entry(4).name), "plugin.modMain.modDown.modFilter9");
}

TEST_F(Resampler, WithABuilderStagesComeWhenBuiltAndGoAtOnce) {
  GraphDriver driver;
  driver.env()->sampleRate = 48000.0;
  ASSERT_EQ(driver.build(), nullptr);
  ASSERT_EQ(driver.setInputFormat(1), nullptr);
  const std::vector<double> x(256, 0.0);
  render(driver, {x}, 256);
  BuilderByHand byHand;
  CAudioBuilder& builder = byHand.builder;
  std::string before = shape(resampler(driver, "modUp"));
  for (const ModeCase& c : kModeCases) {
    SCOPED_TRACE(c.mode);
    setParam(driver, "plugin.modMain.oversampling", c.mode);
    render(driver, {x}, 256);
    const std::string now = shape(resampler(driver, "modUp"));
    if (std::string(c.up).size() > before.size()) {
      // Growth waits for the builder; the running stages play on.
      EXPECT_EQ(now, before);
      EXPECT_TRUE(resampler(driver, "modUp")->buildPending());
    } else {
      // Stages that go, go in the block that asks.
      EXPECT_EQ(now, c.up);
    }
    while (builder.runPending() > 0) render(driver, {x}, 256);
    // Both ends take their stages in the pass after the one that found both built.
    render(driver, {x}, 256);
    EXPECT_EQ(shape(resampler(driver, "modUp")), c.up);
    EXPECT_EQ(shape(resampler(driver, "modDown")), c.down);
    EXPECT_FALSE(resampler(driver, "modUp")->buildPending());
    before = c.up;
  }
  // Names count as they do when stages are made in place.
  CModResampler* up = resampler(driver, "modUp");
  EXPECT_EQ(str(up->entry(0).name), "plugin.modMain.modUp.modInterpInterp8");
  EXPECT_EQ(str(up->entry(5).name), "plugin.modMain.modUp.modFilter13");
  CModResampler* down = resampler(driver, "modDown");
  EXPECT_EQ(str(down->entry(5).name), "plugin.modMain.modDown.modInterpDecim8");
  EXPECT_EQ(str(down->entry(4).name), "plugin.modMain.modDown.modFilter9");
}

// A mode change (from, to) and the stages it leaves at both ends.
struct ModeMove {
  double from, to;
  const char* up;
  const char* down;
};

// The two ends of an oversampled section take the stages a change asked for in one pass,
// whichever end's build finishes first: the section leaves at the rate it entered, so what
// runs behind it gets blocks of the length and rate it expects. Here the builder makes the
// upsampler's stages in the pass that asks for them, between the two ends' turns, and the
// downsampler's only some passes later.
TEST_F(Resampler, BothEndsTakeTheirNewStagesInOnePass) {
  const ModeMove moves[] = {
      {2.0, 4.0, "ISIsIs", "sDsDSD"},  // 2X to 8X
      {1.0, 3.0, "ISIs", "sDSD"},      // 1X to 4X
      {3.0, 4.0, "ISIsIs", "sDsDSD"},  // 4X to 8X
  };
  for (const ModeMove& m : moves) {
    SCOPED_TRACE(m.to);
    GraphDriver driver;
    ASSERT_NO_FATAL_FAILURE(start(driver, "shared::audio.resamplerStepMain", m.from));
    BuilderByHand byHand;
    setParam(driver, "plugin.modMain.oversampling", m.to);
    TestBuildStepModule::s_armed = true;
    for (int pass = 0; pass < 8; ++pass) {
      if (pass == 4) byHand.builder.runPending();  // the downsampler's stages
      renderExpectingBaseRate(driver, pass);
    }
    EXPECT_EQ(shape(resampler(driver, "modUp")), m.up);
    EXPECT_EQ(shape(resampler(driver, "modDown")), m.down);
  }
}

// Ends that one build makes (here a bypass state switches both in) get their stages from
// one reading of the parameters, though the value moves while the build runs: they come in
// with the same number of stages, and then move to the new value together.
TEST_F(Resampler, EndsMadeByOneBuildComeInWithTheSameStages) {
  const ModeMove moves[] = {
      {2.0, 4.0, "ISIsIs", "sDsDSD"},  // made at 2X, moved to 8X
      {4.0, 2.0, "IS", "SD"},          // made at 8X, moved to 2X
      {3.0, 1.0, "", ""},              // made at 4X, moved to 1X
  };
  for (const ModeMove& m : moves) {
    SCOPED_TRACE(m.to);
    GraphDriver driver;
    ASSERT_NO_FATAL_FAILURE(start(driver, "shared::audio.resamplerMadeMain", m.from));
    ASSERT_EQ(resampler(driver, "modUp"), nullptr);  // bypassed, not made
    BuilderByHand byHand;
    setParam(driver, "plugin.modMain.bypass", 0.0);
    renderExpectingBaseRate(driver, -1);  // the composite asks for both ends
    // Between the making of the upsampler and the downsampler.
    TestOnMakeProcess::s_action = [&] {
      setParam(driver, "plugin.modMain.oversampling", m.to);
    };
    for (int pass = 0; pass < 8; ++pass) {
      byHand.builder.runPending();
      renderExpectingBaseRate(driver, pass);
    }
    ASSERT_NE(resampler(driver, "modUp"), nullptr);
    ASSERT_NE(resampler(driver, "modDown"), nullptr);
    EXPECT_EQ(shape(resampler(driver, "modUp")), m.up);
    EXPECT_EQ(shape(resampler(driver, "modDown")), m.down);
  }
}

TEST_F(Resampler, TargetCountFollowsModeAndHostMode) {
  struct Case {
    int32_t mode, hostMode, children;
  };
  const Case cases[] = {{1, 0, 0}, {2, 0, 2},  {3, 0, 4},  {4, 0, 6}, {0, 2, 4},
                        {0, 0, 0}, {3, -1, 2}, {1, -3, 6}, {4, 3, 6}};
  for (const Case& c : cases)
    EXPECT_EQ(CModResampler::targetChildCount(c.mode, c.hostMode), c.children)
        << c.mode << " " << c.hostMode;
}

TEST_F(Resampler, WithoutStagesTheInputPassesThrough) {
  GraphDriver driver;
  ASSERT_EQ(driver.build(), nullptr);
  ASSERT_EQ(driver.setInputFormat(2), nullptr);
  setParam(driver, "plugin.modMain.oversampling", 1.0);
  const std::vector<double> a = whiteNoise(1000, 1), b = whiteNoise(1000, 2);
  const auto out = render(driver, {a, b}, 300);
  EXPECT_EQ(resampler(driver, "modUp")->childCount(), 0);
  EXPECT_EQ(driver.outputLatency(), 0);
  EXPECT_EQ(out[0], a);
  EXPECT_EQ(out[1], b);
}

TEST_F(Resampler, UpThenDownReturnsTheSineDelayedByTheReportedLatency) {
  const double rate = 48000.0, freq = 1000.0;
  const int32_t frames = 24000;
  std::vector<double> x(static_cast<size_t>(frames));
  for (int32_t n = 0; n < frames; ++n) x[size_t(n)] = std::sin(2.0 * M_PI * freq / rate * n);
  for (double mode : {2.0, 3.0, 4.0}) {
    SCOPED_TRACE(mode);
    GraphDriver driver;
    driver.env()->sampleRate = rate;
    ASSERT_EQ(driver.build(), nullptr);
    ASSERT_EQ(driver.setInputFormat(1), nullptr);
    setParam(driver, "plugin.modMain.oversampling", mode);
    setParam(driver, "plugin.modMain.lp-oversampling-enable", 1.0);  // linear phase
    const std::vector<double> y = render(driver, {x}, 512)[0];
    const int32_t latency = driver.outputLatency();
    ASSERT_GT(latency, 0);
    // Past the start-up of every stage (the filters start from silence).
    double worst = 0.0;
    for (int32_t n = 2 * latency + 2048; n < frames; ++n)
      worst = std::max(worst, std::fabs(y[size_t(n)] - x[size_t(n - latency)]));
    EXPECT_LT(20.0 * std::log10(worst), -90.0) << "latency " << latency;
  }
}

}  // namespace resampler_test
}  // namespace zun::test
