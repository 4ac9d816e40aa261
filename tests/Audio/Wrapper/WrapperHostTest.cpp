// What the instance and the host tell each other: gestures under host ids, latency
// reports and their acknowledgement, track name, the offline oversampling table and the
// editor's window size from the parameter, the UI scale and the product's minimum.

#include <gtest/gtest.h>

#include <thread>

#include "CAppData.h"
#include "CAudioBuilder.h"
#include "CAudioEnv.h"
#include "CAudioExtParam.h"
#include "support/WrapperTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

void writeStore(CAppData* store, const char* name, const char* value) {
  CAppData::writeString(store, CString(name), CString(value), nullptr);
}

class WrapperHost : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(ensureApplication()); }
  void TearDown() override {
    writeStore(CAppData::local(), "ui-scale", "1.0");
    writeStore(CAppData::group(), "oversampling-level", "1");
    writeStore(CAppData::local(), "force-auto-oversampling", "0");
  }
};

TEST_F(WrapperHost, GesturesGoOutUnderTheHostIdOnly) {
  TestWrapper w;
  ASSERT_EQ(w.init(), nullptr);
  CAudioParam* wind = w.getExtParamList()->at(15)->param();
  // Before the instance is complete nothing reaches the host.
  w.beginParamGesture(wind, 1, 0);
  EXPECT_TRUE(w.begun.empty());
  w.postInit();
  w.beginParamGesture(wind, 1, 0);
  w.endParamGesture(wind, 1, 0);
  EXPECT_EQ(w.begun, std::vector<uint32_t>{15});
  EXPECT_EQ(w.ended, std::vector<uint32_t>{15});
  // Another element, a group past the exposed ones, a parameter the host does not see.
  w.beginParamGesture(wind, 1, 1);
  w.beginParamGesture(wind, 5, 0);
  w.beginParamGesture(w.param("plugin.modMain.meter-rmstime"), 0, 0);
  EXPECT_EQ(w.begun.size(), 1u);
}

TEST_F(WrapperHost, LatencyChangeIsAcknowledgedOnce) {
  TestWrapper w;
  ASSERT_EQ(w.start(), "");
  const char* flag = "plugin.modMain.host-latency-change";
  w.onLatencyChanged();
  EXPECT_DOUBLE_EQ(w.value(flag), 1.0);
  EXPECT_TRUE(w.takeLatencyChanged());
  w.acknowledgeLatencyChange();
  EXPECT_DOUBLE_EQ(w.value(flag), 0.0);
  w.setValue(flag, 1.0);  // a second read must not clear it again
  w.acknowledgeLatencyChange();
  EXPECT_DOUBLE_EQ(w.value(flag), 1.0);
  EXPECT_FALSE(w.takeLatencyChanged());
}

// A latency move the render thread saw reaches the instance's handler (which raises the
// host's flag) and the host binding on the builder's thread, where they may lock; when the
// instance renders offline, at once on the rendering thread. Each move is told once.
TEST_F(WrapperHost, LatencyMovesAreAnnouncedAwayFromTheRenderThread) {
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "real time");
    TestWrapper w;
    ASSERT_EQ(w.start(), "");
    w.setOffline(offline);
    CAudioBuilder::waitSharedIdle();
    const int calls = w.latencyCalls;
    const int notes = w.latencyNotes;
    w.moveLatency();
    CAudioBuilder::waitSharedIdle();
    EXPECT_EQ(w.latencyCalls, calls + 1);
    EXPECT_EQ(w.latencyNotes, notes + 1);
    EXPECT_DOUBLE_EQ(w.value("plugin.modMain.host-latency-change"), 1.0);
    EXPECT_EQ(w.latencyThread == std::this_thread::get_id(), offline);
    // Asked again with no move in between: the host binding hears again, the handler not.
    w.requestLatencyAnnouncement();
    CAudioBuilder::waitSharedIdle();
    EXPECT_EQ(w.latencyCalls, calls + 1);
    EXPECT_EQ(w.latencyNotes, notes + 2);
  }
}

TEST_F(WrapperHost, TrackNameAndSampleRate) {
  TestWrapper w;
  ASSERT_EQ(w.start(), "");
  w.setTrackName(CString("Kick In"));
  EXPECT_EQ(w.text("plugin.modMain.host-track-name"), "Kick In");
  w.setSampleRate(96000.0);
  EXPECT_DOUBLE_EQ(w.getSampleRate(), 96000.0);
  EXPECT_DOUBLE_EQ(w.environment()->sampleRate, 96000.0);
}

TEST_F(WrapperHost, OfflineOversamplingTable) {
  struct Case {
    double rate;
    const char* level;
    const char* force;
    int32_t mode;
  };
  const Case cases[] = {
      {44100.0, "1", "0", 2},  {48000.0, "1", "0", 2},  {96000.0, "1", "0", 1},
      {192000.0, "1", "0", 0}, {144000.0, "0", "0", 0}, {48000.0, "3", "0", 3},
      {48000.0, "x", "0", 2},  {44100.0, "1", "1", -2}, {44100.0, "2", "true", -3},
  };
  const char* mode = "plugin.modMain.host-oversampling-mode";
  for (const Case& c : cases) {
    writeStore(CAppData::group(), "oversampling-level", c.level);
    writeStore(CAppData::local(), "force-auto-oversampling", c.force);
    TestWrapper w;
    ASSERT_EQ(w.start(), "");
    w.setSampleRate(c.rate);
    w.setOffline(true);
    EXPECT_EQ(w.getOversamplingMode(), c.mode) << c.rate << " " << c.level << " " << c.force;
    EXPECT_DOUBLE_EQ(w.value(mode), double(c.mode)) << c.rate;
    EXPECT_DOUBLE_EQ(w.value("plugin.modMain.host-offline"), 1.0);
    // Back to real time: auto-oversampling-rtmode 1 gives 0.
    w.setOffline(false);
    EXPECT_EQ(w.getOversamplingMode(), 0);
    EXPECT_DOUBLE_EQ(w.value(mode), 0.0);
  }
}

TEST_F(WrapperHost, WindowSizeFromParameterScaleAndMinimum) {
  struct Case {
    const char* scale;
    const char* minWidth;
    const char* minHeight;
    int32_t width, height;
  };
  const Case cases[] = {
      {"1.5", "", "", 795, 537},        {"1.0", "600", "400", 600, 400},
      {"1.0", "600", "", 530, 358},     {"1.0", "", "", 530, 358},
      {"abc", "", "", 530, 358},        {"0.5", "", "", 265, 179},
      {"1.25", "600", "400", 750, 500},
  };
  for (const Case& c : cases) {
    writeStore(CAppData::local(), "ui-scale", c.scale);
    ProjectScope scope({{"min-window-width", c.minWidth}, {"min-window-height", c.minHeight}});
    TestWrapper w;
    ASSERT_EQ(w.start(), "");
    w.updateWindowSize();
    EXPECT_EQ(w.getWindowWidth(), c.width) << c.scale << " " << c.minWidth;
    EXPECT_EQ(w.getWindowHeight(), c.height) << c.scale << " " << c.minWidth;
  }
}

TEST_F(WrapperHost, WindowResizingFollowsTheParameter) {
  ProjectScope scope({{"use-window-resizing", "true"}, {"min-window-width", ""}});
  TestWrapper w;
  ASSERT_EQ(w.start(), "");
  // The editor resizes: the parameter takes the unscaled size and the host is asked.
  w.setWindowSize(640, 480);
  EXPECT_DOUBLE_EQ(w.value("plugin.modMain.main-window-size", 0, 0), 640.0);
  EXPECT_DOUBLE_EQ(w.value("plugin.modMain.main-window-size", 0, 1), 480.0);
  ASSERT_FALSE(w.resizes.empty());
  EXPECT_EQ(w.resizes.back(), std::make_pair(640, 480));
  const size_t asked = w.resizes.size();
  EXPECT_TRUE(w.applyWindowSizeParam());  // same size: no new request
  EXPECT_EQ(w.resizes.size(), asked);
}

}  // namespace
