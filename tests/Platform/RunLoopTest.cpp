// The run loop stand-in: posting to a thread's loop, running in order, timers on a
// clock driven by hand.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CRunLoop.h"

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
