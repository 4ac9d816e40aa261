// What both interface classes (the parameter end and the instance's audio side) use to run
// requests: a scoped pthread mutex.
#pragma once

#include <pthread.h>

#include "CError.h"
#include "CObject.h"

namespace zun::interface_detail {

class CMutexGuard {
public:
  explicit CMutexGuard(pthread_mutex_t& m) : m_m(m) { pthread_mutex_lock(&m_m); }
  ~CMutexGuard() { pthread_mutex_unlock(&m_m); }
  CMutexGuard(const CMutexGuard&) = delete;
  CMutexGuard& operator=(const CMutexGuard&) = delete;

private:
  pthread_mutex_t& m_m;
};

}  // namespace zun::interface_detail
