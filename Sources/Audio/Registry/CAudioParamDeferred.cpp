#include "CAudioParamDeferred.h"

#include <sched.h>

#include "CZunMemAllocator.h"

namespace zun {

CAudioParamDeferred* CAudioParamDeferred::create(CAudioParamDeferredTask* task) {
  return poolNew<CAudioParamDeferred>(task);
}

CAudioParamDeferred::CAudioParamDeferred(CAudioParamDeferredTask* task) : m_task(task) {
  pthread_mutex_init(&m_mutex, nullptr);
}

CAudioParamDeferred::~CAudioParamDeferred() {
  pthread_mutex_destroy(&m_mutex);
}

void CAudioParamDeferred::unref(pthread_mutex_t* held) {
  const bool last = --m_refs == 0;
  pthread_mutex_unlock(held);
  if (last) poolDelete(this);
}

void CAudioParamDeferred::release() {
  pthread_mutex_lock(&m_mutex);
  m_task = nullptr;
  // A run on another thread still uses the task; a run on this thread is the caller.
  while (m_busy > 0 && !pthread_equal(m_runner, pthread_self())) {
    pthread_mutex_unlock(&m_mutex);
    sched_yield();
    pthread_mutex_lock(&m_mutex);
  }
  unref(&m_mutex);
}

void CAudioParamDeferred::request(CAudioParamCollector* collector) {
  pthread_mutex_lock(&m_mutex);
  const bool queue = m_task && !m_queued;
  if (queue) {
    m_queued = true;
    ++m_refs;
  }
  pthread_mutex_unlock(&m_mutex);
  if (queue) collector->queueNotification(this, 0, 0.0);
}

void CAudioParamDeferred::onParamNotification(uint32_t, double) {
  pthread_mutex_lock(&m_mutex);
  m_queued = false;
  CAudioParamDeferredTask* task = m_task;
  if (task) {
    ++m_busy;
    m_runner = pthread_self();
  }
  pthread_mutex_unlock(&m_mutex);
  if (task) task->runDeferred();
  pthread_mutex_lock(&m_mutex);
  if (task) --m_busy;
  unref(&m_mutex);
}

}  // namespace zun
