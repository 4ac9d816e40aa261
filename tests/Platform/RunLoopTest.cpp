// The run loop stand-in: posting to a thread's loop, running in order, timers on a
// clock driven by hand.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CRunLoop.h"
#include "ClockNsec.h"

namespace {

std::vector<int> g_ran;
void record(void*, int32_t arg) {
  g_ran.push_back(arg);
}
void postAnother(void*, int32_t arg) {
  g_ran.push_back(arg);
  CRunLoop::performOnThread(pthread_self(), &record, nullptr, arg + 1);
}

std::vector<double> g_fired;
void onTimer(EventLoopTimerRef, void* loop) {
  g_fired.push_back(static_cast<CRunLoop*>(loop)->now());
}

}  // namespace

TEST(RunLoop, RunsPostedCallsInOrderOneTurnAtATime) {
  g_ran.clear();
  CRunLoop* loop = CRunLoop::current();
  EXPECT_EQ(loop, CRunLoop::current());
  ASSERT_TRUE(CRunLoop::performOnThread(pthread_self(), &record, nullptr, 1));
  ASSERT_TRUE(CRunLoop::performOnThread(pthread_self(), &postAnother, nullptr, 2));
  EXPECT_EQ(loop->runPending(), 2);
  EXPECT_EQ(g_ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(loop->runPending(), 1);  // the call posted while running waited a turn
  EXPECT_EQ(g_ran, (std::vector<int>{1, 2, 3}));
}

TEST(RunLoop, ThreadWithoutLoopRefusesPosts) {
  pthread_t ended{};
  std::thread t([&] {
    CRunLoop::current();
    ended = pthread_self();
  });
  t.join();
  EXPECT_FALSE(CRunLoop::performOnThread(ended, &record, nullptr, 0));
}

// A view released after its thread's exit-time teardown (a host keeping it in a static)
// still removes its timers: the loop lives on until the last one goes.
TEST(RunLoop, ALoopOutlivesItsThreadWhileTimersAreInstalled) {
  EventLoopTimerRef timers[2] = {};
  CRunLoop* loop = nullptr;
  pthread_t ended{};
  std::thread t([&] {
    loop = CRunLoop::current();
    SetMainEventLoop(loop);
    EXPECT_EQ(InstallEventLoopTimer(loop, 1, 1, &onTimer, loop, &timers[0]), 0);
    EXPECT_EQ(InstallEventLoopTimer(loop, 2, 2, &onTimer, loop, &timers[1]), 0);
    ended = pthread_self();
  });
  t.join();
  ASSERT_NE(timers[1], nullptr);
  // The ended thread's loop takes no more calls and is no longer the main loop.
  EXPECT_FALSE(CRunLoop::performOnThread(ended, &record, nullptr, 0));
  EXPECT_EQ(GetMainEventLoop(), nullptr);
  EXPECT_EQ(loop->timerCount(), 2);
  EXPECT_EQ(RemoveEventLoopTimer(timers[1]), 0);
  EXPECT_EQ(loop->timerCount(), 1);
  // The last timer frees the loop.
  EXPECT_EQ(RemoveEventLoopTimer(timers[0]), 0);
}

TEST(RunLoop, TimersFireOnTheHandDrivenClock) {
  g_fired.clear();
  CRunLoop* loop = CRunLoop::current();
  SetMainEventLoop(loop);
  EXPECT_EQ(GetMainEventLoop(), loop);
  EventLoopTimerRef slow = nullptr, fast = nullptr;
  const double start = loop->now();
  ASSERT_EQ(InstallEventLoopTimer(loop, 0.5, 0.5, &onTimer, loop, &slow), 0);
  ASSERT_EQ(InstallEventLoopTimer(loop, 0.2, 0.2, &onTimer, loop, &fast), 0);
  loop->advanceClock(1.0);
  const std::vector<double> expected = {0.2, 0.4, 0.5, 0.6, 0.8, 1.0, 1.0};
  ASSERT_EQ(g_fired.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(g_fired[i] - start, expected[i], 1e-9);
  EXPECT_EQ(RemoveEventLoopTimer(slow), 0);
  EXPECT_EQ(RemoveEventLoopTimer(fast), 0);
  g_fired.clear();
  loop->advanceClock(5.0);
  EXPECT_TRUE(g_fired.empty());
  EXPECT_EQ(InstallEventLoopTimer(nullptr, 1, 1, &onTimer, nullptr, &slow), kEventLoopParamErr);
  SetMainEventLoop(nullptr);
}

namespace {

std::vector<uint64_t> g_clockAtFire;

void recordClock(EventLoopTimerRef, void*) {
  g_clockAtFire.push_back(clock_gettime_nsec_np(CLOCK_UPTIME_RAW));
}

// With the test clock on, the loop's clock and the nanosecond clock move together: a timer
// callback reads its own due time.
TEST(RunLoop, TestClockFollowsTheLoop) {
  CRunLoop* loop = CRunLoop::current();
  SetMainEventLoop(loop);
  clock_nsec_override_begin(5000000000u);
  ASSERT_TRUE(clock_nsec_override_active());
  EventLoopTimerRef timer = nullptr;
  ASSERT_EQ(InstallEventLoopTimer(loop, 0.025, 0.025, &recordClock, nullptr, &timer), 0);
  g_clockAtFire.clear();
  loop->advanceClock(0.06);
  EXPECT_EQ(g_clockAtFire, (std::vector<uint64_t>{5025000000u, 5050000000u}));
  EXPECT_EQ(clock_gettime_nsec_np(CLOCK_UPTIME_RAW), 5060000000u);
  EXPECT_EQ(clock_gettime_nsec_np(CLOCK_MONOTONIC), 5060000000u);
  EXPECT_EQ(RemoveEventLoopTimer(timer), 0);
  clock_nsec_override_end();
  EXPECT_FALSE(clock_nsec_override_active());
  EXPECT_GT(clock_gettime_nsec_np(CLOCK_UPTIME_RAW), 0u);
  SetMainEventLoop(nullptr);
}

// A host's calls: the first thread to ask for the main loop makes its own the main event
// loop; running it for a time runs what was posted and every timer due in that time, and
// the clock the module reads follows.
TEST(RunLoop, TheHostRunsTheMainLoopForATime) {
  SetMainEventLoop(nullptr);
  CRunLoop* loop = CFRunLoopGetMain();
  EXPECT_EQ(loop, CRunLoop::current());
  EXPECT_EQ(GetMainEventLoop(), loop);
  EXPECT_EQ(CFRunLoopGetMain(), loop);
  CFRunLoopStandInHandClock(2000000000u);
  CFRunLoopStandInHandClock(9000000000u);  // already following: no jump
  EventLoopTimerRef timer = nullptr;
  ASSERT_EQ(InstallEventLoopTimer(loop, 0.1, 0.1, &recordClock, nullptr, &timer), 0);
  g_clockAtFire.clear();
  g_ran.clear();
  CRunLoop::performOnThread(pthread_self(), &record, nullptr, 7);
  EXPECT_EQ(CFRunLoopRunInMode(nullptr, 0.25, 0), kCFRunLoopRunTimedOut);
  EXPECT_EQ(g_ran, std::vector<int>{7});
  EXPECT_EQ(g_clockAtFire, (std::vector<uint64_t>{2100000000u, 2200000000u}));
  EXPECT_EQ(CFRunLoopRunInMode(nullptr, 0.0, 0), kCFRunLoopRunTimedOut);  // no time: no timer
  EXPECT_EQ(g_clockAtFire.size(), 2u);
  EXPECT_EQ(clock_gettime_nsec_np(CLOCK_UPTIME_RAW), 2250000000u);
  EXPECT_EQ(RemoveEventLoopTimer(timer), 0);
  clock_nsec_override_end();
  SetMainEventLoop(nullptr);
}

}  // namespace
