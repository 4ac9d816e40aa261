#include "CParamInterfaceClientConnector.h"

#include "CClassInfo.h"
#include "CError.h"
#include "CLog.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Other/CParamInterfaceClientConnector";

CError* processBaseDataThunk(CObject* object) {
  auto* self = static_cast<CParamInterfaceClientConnector*>(object);
  if (CError* e = self->onProcessBaseData()) return ZUN_LOCATION(kPath, e, self->getFullName());
  return nullptr;
}

}  // namespace

CParamInterfaceClientConnector::CParamInterfaceClientConnector() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CParamInterfaceClientConnector::~CParamInterfaceClientConnector() {
  poolDelete(m_pending);
  pthread_mutex_destroy(&m_mutex);
}

void CParamInterfaceClientConnector::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addHandler("process-base-data", &processBaseDataThunk);
}

CError* CParamInterfaceClientConnector::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  listenObject(getFullName(), CString("process-base-data-proxy"), CString("process-base-data"));
  return nullptr;
}

int32_t CParamInterfaceClientConnector::setClient(CObject* client) {
  pthread_mutex_lock(&m_mutex);
  m_endpoint = dynamic_cast<CParamMessageEndpoint*>(client);
  m_client = m_endpoint ? client : nullptr;
  const int32_t id = m_clientId;
  pthread_mutex_unlock(&m_mutex);
  return id;
}

void CParamInterfaceClientConnector::clearClient() {
  pthread_mutex_lock(&m_mutex);
  m_client = nullptr;
  m_endpoint = nullptr;
  pthread_mutex_unlock(&m_mutex);
}

void CParamInterfaceClientConnector::queueBaseData(CByteBuffer& message) {
  auto* copy = poolNew<CByteBuffer>(message);
  message.clear();
  CSpinLockGuard guard(m_pendingLock);
  if (!m_pending) m_pending = poolNew<CPtrList<CByteBuffer>>();
  m_pending->add(copy);
}

void CParamInterfaceClientConnector::postBaseData(CByteBuffer& message) {
  queueBaseData(message);
  if (CError* e = sendEvent(CString("process-base-data-proxy"), false)) {
    CError::log(e);
    CError::free(e);
  }
}

int32_t CParamInterfaceClientConnector::pendingCount() {
  CSpinLockGuard guard(m_pendingLock);
  return m_pending ? m_pending->count() : 0;
}

CError* CParamInterfaceClientConnector::onProcessBaseData() {
  CPtrList<CByteBuffer>* batch = nullptr;
  {
    CSpinLockGuard guard(m_pendingLock);
    batch = m_pending;
    m_pending = nullptr;
  }
  if (!batch) return nullptr;
  CError* e = nullptr;
  pthread_mutex_lock(&m_mutex);
  if (!m_client) {
    e = CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                     CString("@zunstr_CParamInterfaceClientConnector_onProcessBaseData_"
                             "NoClientObject No client object defined."));
  } else {
    m_endpoint->lockMessages();
    for (CByteBuffer* message : *batch) {
      if ((e = m_endpoint->runMessage(*m_client, message->data(), int32_t(message->size()), 0,
                                      kParamAllClients))) {
        e = ZUN_LOCATION(kPath, e, getFullName());
        break;
      }
    }
    m_endpoint->unlockMessages();
  }
  pthread_mutex_unlock(&m_mutex);
  poolDelete(batch);
  return e;
}

}  // namespace zun
