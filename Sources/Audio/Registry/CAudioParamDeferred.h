#pragma once

// Work that a parameter change sets off but that must take other locks (parameter
// filters, preset selectors, "User" marks): it is requested inside the change, under the
// changed parameter's lock, and runs once the last parameter lock of the collector is
// released, on the releasing thread, with no parameter lock held. That keeps the lock
// order registry locks -> parameter locks on every path, and no two parameter locks are
// ever taken against each other's order.

#include <pthread.h>

#include <cstdint>

#include "CAudioParamCollector.h"

namespace zun {

class CAudioParamDeferredTask {
public:
  virtual ~CAudioParamDeferredTask() = default;
  virtual void runDeferred() = 0;
};

// Queue handle of one task. The task owns it through create/release; a pending run
// keeps it alive past the task, and a run that starts after release does nothing.
class CAudioParamDeferred final : public CAudioParamNotificationTarget {
public:
  static CAudioParamDeferred* create(CAudioParamDeferredTask* task);
  // Detaches the task; waits for a run of it on another thread to end.
  void release();
  // Queues one run on the collector unless one is queued already. Call it while a lock
  // of one of the collector's parameters is held.
  void request(CAudioParamCollector* collector);
  void onParamNotification(uint32_t id, double value) override;

private:
  explicit CAudioParamDeferred(CAudioParamDeferredTask* task);
  ~CAudioParamDeferred() override;
  template <typename T>
  friend void poolDelete(T*);
  template <typename T, typename... Args>
  friend T* poolNew(Args&&...);
  void unref(pthread_mutex_t* held);

  pthread_mutex_t m_mutex;
  CAudioParamDeferredTask* m_task;
  int32_t m_refs = 1;
  int32_t m_busy = 0;
  pthread_t m_runner{};
  bool m_queued = false;
};

}  // namespace zun
