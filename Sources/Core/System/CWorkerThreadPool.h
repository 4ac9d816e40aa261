#pragma once

// A worker pool runs one batch of jobs in parallel. Its user makes a pool, adds one job
// per extra worker, starts the workers, works on the same task queue itself, waits for
// the workers and destroys the pool. The worker threads outlive the pool: they are
// parked on a process-wide idle list and reused by the next pool, the one parked last
// first, so a batch creates no thread once enough threads exist.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CError.h"
#include "CThread.h"
#include "os_lock.h"

namespace zun {

class CPersistentThread;

// A job: run returns an error record (null on success), which the pool hands to the
// waiter. Owned by the thread it is attached to from addJob on.
class CWorkerThread : public CCheckedObject {
public:
  CWorkerThread() = default;
  virtual ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  virtual CError* run() = 0;

  // The result of the last run while the waiter has not taken it.
  CError* error() const { return m_error; }
  CPersistentThread* thread() const { return m_thread; }

private:
  friend class CPersistentThread;
  friend class CWorkerThreadPool;

  CError* m_error = nullptr;
  CPersistentThread* m_thread = nullptr;
};

class CPersistentThreadBase : public CThread {
public:
  using CThread::CThread;
  CError* run() override = 0;
  virtual void startJob() = 0;
};

// A worker thread: sleeps until its pool starts its job, runs it, reports to the pool.
class CPersistentThread : public CPersistentThreadBase {
public:
  CPersistentThread();
  // Deletes the rest of the idle list behind it and its job, then stops and joins.
  ~CPersistentThread() override;

  CError* run() override;
  // Marks the thread busy (under the pool lock) and wakes it.
  void startJob() override;

  CWorkerThread* job() const { return m_job; }

private:
  friend class CWorkerThreadPool;

  CPersistentThread* m_nextIdle = nullptr;  // owning link of the idle list
  os_unfair_lock* m_poolLock = nullptr;
  CWorkerThread* m_job = nullptr;  // owned
  pthread_mutex_t* m_poolWaitMutex = nullptr;
  pthread_cond_t* m_poolWaitCondition = nullptr;
  uint8_t* m_poolSignalled = nullptr;
  uint8_t* m_poolWaiting = nullptr;
  uint8_t m_busy = 0;  // guarded by the pool lock
};

class CWorkerThreadPool {
public:
  CWorkerThreadPool();
  // Returns every worker to the idle list.
  ~CWorkerThreadPool();
  CWorkerThreadPool(const CWorkerThreadPool&) = delete;
  CWorkerThreadPool& operator=(const CWorkerThreadPool&) = delete;

  // Attaches the job to an idle or new worker and adds the worker; the job does not
  // start yet. On a start error the pool is unchanged and the job stays with the caller.
  CError* addJob(CWorkerThread* job);
  // Threads of this pool in the order of addJob; the caller calls startJob on each.
  const CArray<CPersistentThread*>& workers() const { return m_workers; }
  // Waits until no worker is busy. With returnError the first error found (in worker
  // order, among finished workers) is returned at once; without, errors are logged and
  // freed. A worker never started counts as finished.
  CError* waitAll(bool returnError);
  // Waits for all workers, deletes their jobs and parks the threads on the idle list.
  void clear();

  // Stops, joins and deletes every idle thread.
  static void releaseIdleThreads();
  // Threads parked on the idle list.
  static int32_t idleThreadCount();
  // Creates the idle list (start-up; later calls do nothing) and releases it (unload).
  static void startup();
  static void teardown();

private:
  os_unfair_lock m_lock = OS_UNFAIR_LOCK_INIT;
  CArray<CPersistentThread*> m_workers;
  pthread_mutex_t m_waitMutex;
  pthread_cond_t m_waitCondition;
  uint8_t m_signalled = 0;  // guarded by m_waitMutex
  uint8_t m_waiting = 0;    // guarded by m_lock
};

}  // namespace zun
