#include "CParamMessageEndpoint.h"

#include "CError.h"
#include "CObject.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Other/Protocol/CParamMessageEndpoint";
}

CParamMessageEndpoint::CParamMessageEndpoint() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_messageMutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CParamMessageEndpoint::~CParamMessageEndpoint() {
  pthread_mutex_destroy(&m_messageMutex);
}

CError* CParamMessageEndpoint::runMessage(CObject& object, const uint8_t* data, int32_t size,
                                          int32_t position) {
  lockMessages();
  m_messageReader.point(data, size, position);
  CString name;
  CError* e = m_messageReader.readString(name);
  if (e) {
    e = ZUN_LOCATION(kPath, e, object.getFullName());
  } else if ((e = object.runEvent(name))) {
    e = ZUN_LOCATION(kPath, e, object.getFullName());
  }
  m_messageReader.point(nullptr, 0, 0);
  unlockMessages();
  return e;
}

}  // namespace zun
