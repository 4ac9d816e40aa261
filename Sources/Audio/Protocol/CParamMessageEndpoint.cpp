#include "CParamMessageEndpoint.h"

#include "CError.h"
#include "CObject.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Other/CParamMessageEndpoint";
}

CParamMessageEndpoint::CParamMessageEndpoint() : m_sender(kParamAllClients) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_messageMutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CParamMessageEndpoint::~CParamMessageEndpoint() {
  pthread_mutex_destroy(&m_messageMutex);
}

bool CParamMessageEndpoint::isSendersId(uint32_t id) const {
  return m_sender == kParamAllClients || CParamListenId::clientOf(id) == m_sender;
}

CError* CParamMessageEndpoint::runMessage(CObject& object, const uint8_t* data, int32_t size,
                                          int32_t position, uint32_t sender) {
  lockMessages();
  const uint32_t outerSender = m_sender;
  m_sender = sender;
  m_messageReader.point(data, size, position);
  CString name;
  CError* e = m_messageReader.readString(name);
  if (e) {
    e = ZUN_LOCATION(kPath, e, object.getFullName());
  } else if ((e = object.runEvent(name))) {
    e = ZUN_LOCATION(kPath, e, object.getFullName());
  }
  m_messageReader.point(nullptr, 0, 0);
  m_sender = outerSender;
  unlockMessages();
  return e;
}

}  // namespace zun
