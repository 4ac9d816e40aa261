#pragma once

// The recursive mutex of the visualisation path, and its scoped guard.

#include <pthread.h>

namespace zun {

class CAudioVizMutex {
public:
  CAudioVizMutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attr);
    pthread_mutexattr_destroy(&attr);
  }
  ~CAudioVizMutex() { pthread_mutex_destroy(&m_mutex); }
  CAudioVizMutex(const CAudioVizMutex&) = delete;
  CAudioVizMutex& operator=(const CAudioVizMutex&) = delete;

  void lock() { pthread_mutex_lock(&m_mutex); }
  void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
  pthread_mutex_t m_mutex;
};

class CAudioVizMutexGuard {
public:
  explicit CAudioVizMutexGuard(CAudioVizMutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~CAudioVizMutexGuard() { m_mutex.unlock(); }
  CAudioVizMutexGuard(const CAudioVizMutexGuard&) = delete;
  CAudioVizMutexGuard& operator=(const CAudioVizMutexGuard&) = delete;

private:
  CAudioVizMutex& m_mutex;
};

}  // namespace zun
