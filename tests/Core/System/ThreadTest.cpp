// CThread: start and stop protocol, wake-ups, the name registry, errors of a thread
// body; and the console window built on it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <string>

#include "BoundedWait.h"
#include "CConsoleWindow.h"
#include "CThread.h"
#include "support/Gate.h"
#include "support/SystemTestSupport.h"

using namespace zun;
using zuntest::CaptureConsole;
using zuntest::Gate;
using zuntest::utf8;

namespace {

// Records its own id, waits for the test's gate, then counts wake-ups until stopped.
class CountingThread : public CThread {
public:
  explicit CountingThread(const char* name) : CThread(CString(name)) {}
  ~CountingThread() override { stop(); }

  CError* run() override {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_self = pthread_self();
      m_started = true;
      m_cv.notify_all();
    }
    startGate.wait();
    while (waitSignal()) {
      std::lock_guard<std::mutex> guard(m_mutex);
      ++m_wakes;
      m_cv.notify_all();
    }
    return failure.exchange(nullptr);
  }

  pthread_t waitStarted() {
    EXPECT_TRUE(zun::test::waitUntil("the thread's start", [this] {
      std::lock_guard<std::mutex> guard(m_mutex);
      return m_started;
    }));
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_self;
  }
  void waitWakes(int n) {
    EXPECT_TRUE(zun::test::waitUntil("wake " + std::to_string(n) + " of the thread", [this, n] {
      std::lock_guard<std::mutex> guard(m_mutex);
      return m_wakes >= n;
    }));
  }
  int wakes() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_wakes;
  }

  Gate startGate;
  std::atomic<CError*> failure{nullptr};

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_started = false;
  pthread_t m_self{};
  int m_wakes = 0;
};

}  // namespace

TEST(ThreadLifecycle, SecondStartFailsAndRunningThreadGoesOn) {
  CountingThread t("twice");
  ASSERT_EQ(t.runThread(false), nullptr);
  EXPECT_TRUE(t.isRunning());
  CError* err = t.runThread(false);
  ASSERT_NE(err, nullptr);
  ASSERT_EQ(err->lines().count(), 2);
  EXPECT_EQ(utf8(err->lines().at(0)), "Thread is already running.");
  EXPECT_EQ(utf8(err->lines().at(1)).rfind("Sources/Core/CThread( ", 0), 0u);
  CError::free(err);
  t.startGate.open();
  t.signal();
  t.waitWakes(1);
  EXPECT_TRUE(t.isRunning());
  t.stop();
  EXPECT_FALSE(t.isRunning());
}

TEST(ThreadLifecycle, StopOfNeverStartedThreadDoesNothing) {
  CountingThread t("idle");
  t.stop();
  EXPECT_FALSE(t.isRunning());
  // Destroying it afterwards joins nothing either.
}

TEST(ThreadLifecycle, WakeBeforeSleepIsKept) {
  CountingThread t("early");
  ASSERT_EQ(t.runThread(false), nullptr);
  t.waitStarted();
  // The body has not reached waitSignal yet: the wake must wait for it.
  t.signal();
  t.startGate.open();
  t.waitWakes(1);
  EXPECT_EQ(t.wakes(), 1);
}

TEST(ThreadLifecycle, ThreadCanBeStartedAgainAfterStop) {
  CountingThread t("again");
  t.startGate.open();
  for (int round = 1; round <= 3; ++round) {
    ASSERT_EQ(t.runThread(false), nullptr);
    t.signal();
    t.waitWakes(round);
    t.stop();
    EXPECT_FALSE(t.isRunning());
  }
  EXPECT_EQ(t.wakes(), 3);
}

TEST(ThreadNames, NamedThreadIsRegisteredFromStartToStop) {
  CountingThread named("audio-helper");
  CountingThread unnamed("");
  ASSERT_EQ(named.runThread(false), nullptr);
  ASSERT_EQ(unnamed.runThread(false), nullptr);
  const pthread_t namedId = named.waitStarted();
  const pthread_t unnamedId = unnamed.waitStarted();
  EXPECT_EQ(utf8(CThread::getThreadName(namedId)), "audio-helper");
  EXPECT_EQ(utf8(CThread::getThreadName(unnamedId)), "");
  EXPECT_EQ(utf8(CThread::getThreadName(pthread_self())), "");
  named.startGate.open();
  unnamed.startGate.open();
  named.stop();
  EXPECT_EQ(utf8(CThread::getThreadName(namedId)), "");
  unnamed.stop();
}

TEST(ThreadNames, RegistryFindsEntriesByThread) {
  CThread::registerThreadName(pthread_t(11), CString("a"));
  CThread::registerThreadName(pthread_t(22), CString("b"));
  CThread::registerThreadName(pthread_t(11), CString("renamed"));
  EXPECT_EQ(utf8(CThread::getThreadName(pthread_t(11))), "renamed");
  EXPECT_EQ(utf8(CThread::getThreadName(pthread_t(22))), "b");
  CThread::unregisterThreadName(pthread_t(11));
  CThread::unregisterThreadName(pthread_t(33));
  EXPECT_EQ(utf8(CThread::getThreadName(pthread_t(11))), "");
  EXPECT_EQ(utf8(CThread::getThreadName(pthread_t(22))), "b");
  CThread::unregisterThreadName(pthread_t(22));
}

TEST(ThreadErrors, ErrorOfBodyIsLoggedOnTheEndingThread) {
  CaptureConsole console;
  CountingThread t("failing");
  t.failure = CError::make(nullptr, CString("Sources/Body"), 7, CString::empty(),
                           CString("@zunstr_Body_run Body gave up."));
  ASSERT_EQ(t.runThread(false), nullptr);
  t.startGate.open();
  t.stop();
  EXPECT_EQ(console.lines(), (std::vector<std::string>{"Body gave up.", "Sources/Body( 7 )"}));
}

TEST(ConsoleWindowThread, KeepsTheLast250Lines) {
  CConsoleWindow console;
  EXPECT_TRUE(console.isRunning());
  EXPECT_EQ(utf8(console.name()), "console");
  for (int i = 0; i < 300; ++i) console.writeLine(("line " + std::to_string(i)).c_str());
  CStringList lines = console.lines();
  ASSERT_EQ(lines.count(), 250);
  EXPECT_EQ(utf8(lines.at(0)), "line 50");
  EXPECT_EQ(utf8(lines.at(249)), "line 299");
  console.clear();
  EXPECT_EQ(console.lines().count(), 0);
}

TEST(ConsoleWindowThread, LinesFromSeveralThreads) {
  CConsoleWindow console;
  CConsole::setCurrent(&console);
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([w] {
      for (int i = 0; i < 100; ++i) CConsole::printLine("w%d %d", w, i);
    });
  for (auto& t : writers) t.join();
  CConsole::setCurrent(nullptr);
  EXPECT_EQ(console.lines().count(), 250);
}
