// "core:timer": interval rules and ticks from the main event loop, always bridged.

#include <gtest/gtest.h>

#include <cmath>

#include "CRunLoop.h"
#include "CTimerQueued.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

class Timer : public ::testing::Test {
protected:
  void SetUp() override {
    journal().clear();
    SetMainEventLoop(CRunLoop::current());
    root = makeRoot();
    CObject* bridge = add(root, "ui:ui-event-bridge", "ui");
    timer = static_cast<CTimerQueued*>(add(bridge, "core:timer", "t"));
    listener = add(bridge, "test:recorder", "l");
    listener->listenObject(CString("ui.t"), CString("tick"), CString("on-ping"));
  }
  void TearDown() override {
    root->destroy();
    SetMainEventLoop(nullptr);
  }
  void set(const char* name, const char* value) {
    CError* e = timer->setAttr(CString(name), CString(value), true);
    EXPECT_EQ(e, nullptr) << takeMessage(e);
  }
  // Advances the clock, then runs the posted ticks; returns how many reached the listener.
  int advance(double seconds) {
    journal().clear();
    CRunLoop::current()->advanceClock(seconds);
    CRunLoop::current()->runPending();
    return static_cast<int>(journal().size());
  }

  CTimerQueued* timer;
  CObject* listener;
  CObject* root;
};

}  // namespace

TEST_F(Timer, IntervalRules) {
  struct Case {
    const char* attr;
    const char* value;
    double interval;
  } cases[] = {
      {"fps", "50", 0.02},      {"fps", "5000", 0.001},  {"fps", "0", 1000.0},
      {"fps", "-3", 1000.0},    {"fps", "fast", 1000.0}, {"interval", "0.0005", 0.001},
      {"interval", "0", 0.001}, {"interval", "2", 2.0},  {"fps", "0.0005", 1000.0},
      {"interval", "x", 0.001}, {"fps", "4", 0.25},
  };
  for (const Case& c : cases) {
    set(c.attr, c.value);
    EXPECT_DOUBLE_EQ(timer->interval(), c.interval) << c.attr << "=" << c.value;
    EXPECT_TRUE(timer->isInstalled());
  }
  set("is-high-precision", "true");
  EXPECT_DOUBLE_EQ(timer->interval(), 0.25);
}

TEST_F(Timer, TicksArePostedAtTheInterval) {
  EXPECT_EQ(advance(10.0), 0);  // no interval: no timer
  EXPECT_FALSE(timer->isInstalled());
  set("fps", "25");
  EXPECT_EQ(advance(0.039), 0);
  // The tick is posted, not run inside the timer callback.
  journal().clear();
  CRunLoop::current()->advanceClock(0.002);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(CRunLoop::current()->runPending(), 1);
  EXPECT_EQ(journal(), std::vector<std::string>{"ping ui.l"});
  EXPECT_EQ(advance(0.4), 10);
}

TEST_F(Timer, EqualIntervalKeepsThePhase) {
  set("fps", "25");
  EXPECT_EQ(advance(0.03), 0);
  set("interval", "0.04");  // the same interval: the timer keeps running
  EXPECT_EQ(advance(0.011), 1);
  set("interval", "0.05");  // a new interval restarts the count
  EXPECT_EQ(advance(0.045), 0);
  EXPECT_EQ(advance(0.01), 1);
}

TEST_F(Timer, DestroyRemovesTheEventLoopTimer) {
  set("fps", "10");
  EXPECT_EQ(CRunLoop::current()->timerCount(), 1);
  timer->destroy();
  EXPECT_EQ(CRunLoop::current()->timerCount(), 0);
  EXPECT_EQ(advance(1.0), 0);
}

TEST_F(Timer, TimerWithoutSubscribersStillFires) {
  listener->unlistenObject(CString("ui.t"), CString("tick"));
  set("fps", "100");
  EXPECT_EQ(advance(0.1), 0);
  EXPECT_EQ(CRunLoop::current()->pendingCount(), 0);
}

TEST_F(Timer, CreationErrorLeavesTheValueStored) {
  SetMainEventLoop(nullptr);
  CError* e = timer->setAttr(CString("fps"), CString("20"), true);
  const auto lines = errorLines(e);
  CError::free(e);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Timer creation error -50.");
  EXPECT_FALSE(timer->isInstalled());
  EXPECT_DOUBLE_EQ(timer->interval(), 0.05);
  EXPECT_EQ(timer->getAttrInt("fps"), 20);
}
