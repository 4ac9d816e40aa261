// CWorkerThreadPool: batches of jobs on parked, reused worker threads, and the hand-over
// of job errors to the waiter.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CWorkerThreadPool.h"
#include "support/Gate.h"
#include "support/SystemTestSupport.h"

using namespace zun;
using zuntest::CaptureConsole;
using zuntest::Gate;
using zuntest::utf8;

namespace {

// Shared record of what the jobs of a test did.
struct Record {
  std::mutex mutex;
  std::vector<pthread_t> threads;
  std::atomic<int> runs{0};
};

// Waits for its gate (when given), records the thread it ran on and fails when asked.
class TestJob : public CWorkerThread {
public:
  TestJob(Record& record, Gate* gate, const char* failure)
      : m_record(record), m_gate(gate), m_failure(failure) {}
  CError* run() override {
    if (m_gate) m_gate->wait();
    {
      std::lock_guard<std::mutex> guard(m_record.mutex);
      m_record.threads.push_back(pthread_self());
    }
    ++m_record.runs;
    if (!m_failure) return nullptr;
    return CError::make(nullptr, CString("Sources/Job"), 1, CString::empty(), CString(m_failure));
  }

private:
  Record& m_record;
  Gate* m_gate;
  const char* m_failure;
};

void startAll(CWorkerThreadPool& pool) {
  for (CPersistentThread* worker : pool.workers()) worker->startJob();
}

class WorkerPool : public ::testing::Test {
protected:
  // Every test starts and ends with no parked thread.
  void SetUp() override { CWorkerThreadPool::releaseIdleThreads(); }
  void TearDown() override { CWorkerThreadPool::releaseIdleThreads(); }
};

}  // namespace

TEST_F(WorkerPool, EmptyPoolWaitsForNothing) {
  CWorkerThreadPool pool;
  EXPECT_EQ(pool.waitAll(true), nullptr);
  EXPECT_EQ(pool.waitAll(false), nullptr);
}

TEST_F(WorkerPool, BatchRunsEveryJobOnItsOwnWorker) {
  Record record;
  {
    CWorkerThreadPool pool;
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, nullptr)), nullptr);
    ASSERT_EQ(pool.workers().count(), 4);
    for (CPersistentThread* w : pool.workers()) {
      EXPECT_TRUE(w->isRunning());
      EXPECT_EQ(utf8(w->name()), "worker-thread");
      EXPECT_EQ(w->job()->thread(), w);
    }
    startAll(pool);
    EXPECT_EQ(pool.waitAll(true), nullptr);
    EXPECT_EQ(record.runs.load(), 4);
  }
  std::set<pthread_t> distinct(record.threads.begin(), record.threads.end());
  EXPECT_EQ(distinct.size(), 4u);
  EXPECT_EQ(distinct.count(pthread_self()), 0u);
}

TEST_F(WorkerPool, ParkedThreadsAreReusedLastAddedFirst) {
  Record first, second;
  std::vector<CPersistentThread*> before;
  {
    CWorkerThreadPool pool;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(pool.addJob(poolNew<TestJob>(first, nullptr, nullptr)), nullptr);
    before.assign(pool.workers().begin(), pool.workers().end());
    startAll(pool);
    EXPECT_EQ(pool.waitAll(true), nullptr);
  }
  {
    CWorkerThreadPool pool;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(pool.addJob(poolNew<TestJob>(second, nullptr, nullptr)), nullptr);
    std::vector<CPersistentThread*> after(pool.workers().begin(), pool.workers().end());
    EXPECT_EQ(after, (std::vector<CPersistentThread*>{before[2], before[1], before[0]}));
    startAll(pool);
    EXPECT_EQ(pool.waitAll(true), nullptr);
  }
  // No thread was made for the second batch: its jobs ran on the first batch's threads.
  EXPECT_EQ(std::set<pthread_t>(second.threads.begin(), second.threads.end()),
            std::set<pthread_t>(first.threads.begin(), first.threads.end()));
}

TEST_F(WorkerPool, WorkerNeverStartedCountsAsFinishedAndIsParked) {
  Record record;
  CPersistentThread* unstarted = nullptr;
  {
    CWorkerThreadPool pool;
    ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, nullptr)), nullptr);
    ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, nullptr)), nullptr);
    unstarted = pool.workers()[1];
    pool.workers()[0]->startJob();
    EXPECT_EQ(pool.waitAll(true), nullptr);
    EXPECT_EQ(record.runs.load(), 1);
  }
  CWorkerThreadPool pool;
  ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, nullptr)), nullptr);
  EXPECT_EQ(pool.workers()[0], unstarted);
}

TEST_F(WorkerPool, FirstErrorInWorkerOrderIsHandedOverWhileOthersStillRun) {
  CaptureConsole console;
  Record record;
  Gate slow;
  {
    CWorkerThreadPool pool;
    // Worker 0 fails only after the gate opens; worker 1 fails at once; worker 2 is fine.
    ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, &slow, "@zunstr_Job_run Late failure")),
              nullptr);
    ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, "@zunstr_Job_run Early failure")),
              nullptr);
    ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, nullptr)), nullptr);
    startAll(pool);
    // Returns while worker 0 is still held by its gate.
    CError* err = pool.waitAll(true);
    ASSERT_NE(err, nullptr);
    EXPECT_FALSE(slow.isOpen());
    ASSERT_EQ(err->lines().count(), 3);
    EXPECT_EQ(utf8(err->lines().at(0)), "Early failure");
    EXPECT_EQ(utf8(err->lines().at(1)), "Sources/Job( 1 )");
    EXPECT_EQ(utf8(err->lines().at(2)).rfind("Sources/Core/CWorkerThreadPool( ", 0), 0u);
    EXPECT_EQ(pool.workers()[1]->job()->error(), nullptr);
    CError::free(err);
    EXPECT_TRUE(console.lines().empty());
    slow.open();
    // The pool's clear logs and frees the error nobody took.
  }
  EXPECT_EQ(record.runs.load(), 3);
  const std::vector<std::string> lines = console.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Late failure");
  EXPECT_EQ(lines[1], "Sources/Job( 1 )");
}

TEST_F(WorkerPool, WaitWithoutReturnLogsEveryError) {
  CaptureConsole console;
  Record record;
  CWorkerThreadPool pool;
  ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, "@zunstr_Job_run One")), nullptr);
  ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, "@zunstr_Job_run Two")), nullptr);
  startAll(pool);
  EXPECT_EQ(pool.waitAll(false), nullptr);
  std::vector<std::string> lines = console.lines();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"One", "Sources/Job( 1 )", "Sources/Job( 1 )", "Two"}));
  // Taken errors are gone from the jobs.
  for (CPersistentThread* w : pool.workers()) EXPECT_EQ(w->job()->error(), nullptr);
}

TEST_F(WorkerPool, ReleaseIdleThreadsEndsAndJoinsEveryParkedThread) {
  Record record;
  {
    CWorkerThreadPool pool;
    for (int i = 0; i < 3; ++i)
      ASSERT_EQ(pool.addJob(poolNew<TestJob>(record, nullptr, nullptr)), nullptr);
    startAll(pool);
    EXPECT_EQ(pool.waitAll(true), nullptr);
  }
  for (pthread_t t : record.threads) EXPECT_EQ(utf8(CThread::getThreadName(t)), "worker-thread");
  CWorkerThreadPool::releaseIdleThreads();
  // A name leaves the registry only after its thread was joined.
  for (pthread_t t : record.threads) EXPECT_EQ(utf8(CThread::getThreadName(t)), "");
}

TEST_F(WorkerPool, PoolsOnSeveralThreadsShareTheIdleList) {
  std::atomic<int> total{0};
  std::vector<std::thread> users;
  for (int u = 0; u < 3; ++u) {
    users.emplace_back([&total] {
      for (int batch = 0; batch < 20; ++batch) {
        Record record;
        CWorkerThreadPool pool;
        for (int i = 0; i < 3; ++i) {
          CError* err = pool.addJob(poolNew<TestJob>(record, nullptr, nullptr));
          if (err) CError::free(err);
        }
        for (CPersistentThread* w : pool.workers()) w->startJob();
        CError* err = pool.waitAll(true);
        if (err) CError::free(err);
        total += record.runs.load();
      }
    });
  }
  for (auto& t : users) t.join();
  EXPECT_EQ(total.load(), 3 * 20 * 3);
}
