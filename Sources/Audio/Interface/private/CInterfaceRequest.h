// What both interface classes use to run requests: a scoped pthread mutex and the event
// thunk that calls one request slot and adds a location line to its error.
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

// One event per request; Path names the source file in the location line.
template <class T, CError* (T::*Slot)(), const char* const& Path>
CError* requestThunk(CObject* object) {
  auto* self = static_cast<T*>(object);
  CError* e = (self->*Slot)();
  return e ? ZUN_LOCATION(Path, e, self->getFullName()) : nullptr;
}

}  // namespace zun::interface_detail
