#pragma once

// Builds what the render thread must not build itself (FIR filter sets, the processes of a
// structural change) on another thread, and destroys what it replaced there. An owner on
// the render thread fills its job's request and posts it (a lock-free push, no system call:
// the builder's thread looks for posted jobs every kPollMicros, every kIdlePollMicros after
// a second without one), keeps running what it has, later takes the result with one
// atomic exchange of the job's state and leaves what it replaced in the job for the next
// build to destroy.
//
// Without a current builder owners build in place (tests, offline tools). A builder runs
// its own thread (startThread) or is driven by hand (runPending). The component holds one
// for all its instances while any instance is open (acquireShared).

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <pthread.h>
#include <time.h>

#include "CAudioEnv.h"
#include "CError.h"

namespace zun {

struct CAudioBuildJob {
  enum : int32_t { kIdle = 0, kPosted = 1, kDone = 2, kAbandoned = 3 };

  virtual ~CAudioBuildJob() = default;
  // Builder thread: destroys what was retired and builds the request.
  virtual void build() = 0;
  // A structural build (counted by runPending), or upkeep such as a pool's refill.
  virtual bool isStructural() const { return true; }

  std::atomic<int32_t> state{kIdle};
  CAudioBuildJob* next = nullptr;

  // For a job that more than one thread may ask for: marks it posted unless it already is,
  // in one step, so that two asking at once queue it once. True: the caller queues it.
  bool markPosted() {
    int32_t s = state.load(std::memory_order_acquire);
    do {
      if (s == kPosted) return false;
    } while (!state.compare_exchange_weak(s, kPosted, std::memory_order_acq_rel,
                                          std::memory_order_acquire));
    return true;
  }

  // The owner is going: the builder frees the job when a build is still running, else it
  // is freed here.
  static void abandon(CAudioBuildJob* job);
};

class CAudioBuilder {
public:
  CAudioBuilder();
  // Stops the thread and finishes what was posted.
  ~CAudioBuilder();
  CAudioBuilder(const CAudioBuilder&) = delete;
  CAudioBuilder& operator=(const CAudioBuilder&) = delete;

  // The builder owners post to; null: they build in place.
  static CAudioBuilder* current();
  static void setCurrent(CAudioBuilder* builder);
  // The component's builder with its thread, made current while any holder holds it.
  static void acquireShared();
  static void releaseShared();
  // True on a builder's thread while it builds: values the build sets must travel to the
  // render side as queued changes.
  static bool building();
  // Where owners build: the current builder, or null when they build in place (no builder,
  // the host renders offline, or the instance runs its one-frame pass off the render thread:
  // the change then takes effect in the block that makes it).
  static CAudioBuilder* forOwner(const CAudioEnv* env);

  // How often the builder's thread looks for posted jobs on its own: while jobs come, and
  // once none came for a second.
  static constexpr long kPollMicros = 2000;
  static constexpr long kIdlePollMicros = 20000;

  // Render thread: queues a job whose state the caller just set to kPosted. It wakes no
  // thread: waking one is a system call, which can hold the render thread for as long as
  // the kernel takes (tens of microseconds in a virtual machine, far more at times).
  void post(CAudioBuildJob* job);
  // Builds every posted job, oldest first; returns how many structural builds it ran.
  int32_t runPending();
  // True while a posted job waits or builds.
  bool busy() const { return m_inFlight.load(std::memory_order_acquire) > 0; }
  // Not on the render thread: wakes the builder and blocks until every posted job is built
  // (an instance going lets the jobs it abandoned end while its parameters still exist).
  void waitIdle();
  // The shared builder, when there is one.
  static void waitSharedIdle();
  // As a host's render thread sits between blocks: until the shared builder has nothing in
  // flight or the monotonic clock passes deadline, whichever comes first, without waking the
  // builder (it keeps its own pace). True when it is idle.
  static bool waitSharedIdleUntil(const timespec& deadline);

  CError* startThread();
  void stopThread();

private:
  static void* threadEntry(void* self);

  std::atomic<CAudioBuildJob*> m_head{nullptr};
  std::atomic<int32_t> m_inFlight{0};
  sem_t m_wake;
  pthread_mutex_t m_idleLock;
  pthread_cond_t m_idle;
  std::atomic<bool> m_stop{false};
  pthread_t m_thread{};
  bool m_running = false;
};

}  // namespace zun
