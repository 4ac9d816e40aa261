#include "CParamInterfaceBaseConnector.h"

#include "CError.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Other/Protocol/CParamInterfaceBaseConnector";
}

CParamInterfaceBaseConnector::CParamInterfaceBaseConnector() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CParamInterfaceBaseConnector::~CParamInterfaceBaseConnector() {
  m_queues.clear();
  pthread_mutex_destroy(&m_mutex);
}

void CParamInterfaceBaseConnector::setBase(CObject* base) {
  pthread_mutex_lock(&m_mutex);
  m_base = base;
  m_endpoint = dynamic_cast<CParamMessageEndpoint*>(base);
  if (!m_endpoint) m_base = nullptr;
  pthread_mutex_unlock(&m_mutex);
}

CError* CParamInterfaceBaseConnector::processClientData(const uint8_t* data, int32_t size,
                                                        int32_t position, uint32_t sender) {
  pthread_mutex_lock(&m_mutex);
  CError* e = nullptr;
  if (!m_base) {
    e = CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                     CString("@zunstr_CParamInterfaceBaseConnector_processClientData_NoBaseObject "
                             "No base object defined."));
  } else if ((e = m_endpoint->runMessage(*m_base, data, size, position, sender))) {
    e = ZUN_LOCATION(kPath, e, getFullName());
  }
  pthread_mutex_unlock(&m_mutex);
  return e;
}

void CParamInterfaceBaseConnector::pushClientPacket(uint32_t clientId, CByteBuffer& message) {
  if (message.size() == 0) return;
  CClientQueue& queue = m_queues.findOrInsert(int32_t(clientId))->value;
  // The oldest updates give way, so a client that stopped fetching keeps the newest.
  while (!queue.messages.isEmpty() && (queue.messages.count() >= kMaxQueuedMessages ||
                                       uint64_t{queue.bytes} + message.size() > kMaxQueuedBytes)) {
    queue.bytes -= queue.messages[0]->size();
    poolDelete(queue.messages[0]);
    queue.messages.removeAt(0);
  }
  auto* copy = poolNew<CByteBuffer>(message);
  message.clear();
  queue.messages.add(copy);
  queue.bytes += copy->size();
}

bool CParamInterfaceBaseConnector::popClientPacket(uint32_t clientId, CByteBuffer& out) {
  out.clear();
  CByteBuffer* taken = nullptr;
  {
    CSpinLockGuard guard(m_lock);
    auto* node = m_queues.find(int32_t(clientId));
    if (!node || node->value.messages.isEmpty()) return false;
    CClientQueue& queue = node->value;
    taken = queue.messages[0];
    queue.messages.removeAt(0);
    queue.bytes -= taken->size();
  }
  out = *taken;
  poolDelete(taken);
  return true;
}

uint32_t CParamInterfaceBaseConnector::getClientPacketSize(uint32_t clientId) {
  CSpinLockGuard guard(m_lock);
  auto* node = m_queues.find(int32_t(clientId));
  if (!node || node->value.messages.isEmpty()) return 0;
  return node->value.messages[0]->size();
}

int32_t CParamInterfaceBaseConnector::queuedCount(uint32_t clientId) {
  CSpinLockGuard guard(m_lock);
  auto* node = m_queues.find(int32_t(clientId));
  return node ? node->value.messages.count() : 0;
}

int32_t CParamInterfaceBaseConnector::allocClientId() {
  CSpinLockGuard guard(m_lock);
  int32_t candidate = m_lastClientId;
  for (int32_t tries = 0; tries < kClientIdCount; ++tries) {
    candidate = candidate >= kClientIdCount - 1 || candidate < 0 ? 0 : candidate + 1;
    bool inserted = false;
    m_activeIds.findOrInsert(candidate, &inserted);
    if (inserted) {
      m_lastClientId = candidate;
      return candidate;
    }
  }
  return -1;
}

void CParamInterfaceBaseConnector::releaseClientId(int32_t id) {
  CSpinLockGuard guard(m_lock);
  m_activeIds.remove(id);
  m_queues.remove(id);
}

bool CParamInterfaceBaseConnector::isClientActive(int32_t id) {
  CSpinLockGuard guard(m_lock);
  return m_activeIds.find(id) != nullptr;
}

void CParamInterfaceBaseConnector::queueForActiveClients(uint32_t clientId, CByteBuffer& message) {
  CSpinLockGuard guard(m_lock);
  if (clientId != kParamAllClients) {
    if (m_activeIds.find(int32_t(clientId))) pushClientPacket(clientId, message);
    return;
  }
  for (auto* node = m_activeIds.first(); node;) {
    auto* next = CMap<int32_t, uint8_t>::next(node);
    if (next) {
      CByteBuffer copy(message);
      pushClientPacket(uint32_t(node->key), copy);
    } else {
      pushClientPacket(uint32_t(node->key), message);
    }
    node = next;
  }
}

}  // namespace zun
