#pragma once

// Builds FIR filter sets away from the render thread. A module owns one slot; on the
// render thread it fills the slot's request and posts it (a lock-free push and a
// semaphore post), later takes the finished set with one atomic exchange of the slot's
// state and leaves the set it replaced in the slot for the builder to destroy.
//
// Without a current builder the modules build in place (tests, offline tools). A
// builder runs its own thread (startThread) or is driven by hand (runPending).

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "CError.h"
#include "CFIRFilterSet.h"
#include "CMap.h"
#include "CString.h"

namespace zun {

struct CFIRBuildSlot {
  enum : int32_t { kIdle = 0, kPosted = 1, kDone = 2, kAbandoned = 3 };

  std::atomic<int32_t> state{kIdle};
  CFIRBuildRequest request;
  CMap<CString, int32_t> names;  // fixed after the module's first init
  CFIRFilterSet* result = nullptr;
  CFIRFilterSet* retired = nullptr;  // destroyed by the next build
  CFIRBuildSlot* next = nullptr;

  // The module is going: the builder frees the slot when a build is still running,
  // else it is freed here.
  static void abandon(CFIRBuildSlot* slot);
};

class CFIRFilterBuilder {
public:
  CFIRFilterBuilder();
  // Stops the thread and finishes what was posted.
  ~CFIRFilterBuilder();
  CFIRFilterBuilder(const CFIRFilterBuilder&) = delete;
  CFIRFilterBuilder& operator=(const CFIRFilterBuilder&) = delete;

  // The builder modules post to; null: they build in place.
  static CFIRFilterBuilder* current();
  static void setCurrent(CFIRFilterBuilder* builder);

  // Render thread: queues a slot whose state the caller just set to kPosted.
  void post(CFIRBuildSlot* slot);
  // Builds every posted slot, oldest first; returns how many.
  int32_t runPending();

  CError* startThread();
  void stopThread();

private:
  static void* threadEntry(void* self);

  std::atomic<CFIRBuildSlot*> m_head{nullptr};
  sem_t m_wake;
  std::atomic<bool> m_stop{false};
  pthread_t m_thread{};
  bool m_running = false;
};

}  // namespace zun
