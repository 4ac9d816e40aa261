#include "CParamInterfaceBaseConnector.h"

#include "CError.h"
#include "CLog.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "CZunMemAllocator.h"
#include "ClockNsec.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Other/CParamInterfaceBaseConnector";

uint64_t monotonicNsec() {
  return clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
}
}  // namespace

CParamInterfaceBaseConnector::CParamInterfaceBaseConnector() : m_clock(&monotonicNsec) {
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
  forgetDroppedClients();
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
  bool inserted = false;
  CClientQueue& queue = m_queues.findOrInsert(int32_t(clientId), &inserted)->value;
  if (inserted) {
    queue.lastFetch = m_clock();
  } else if (queue.messages.count() >= kMaxQueuedMessages ||
             uint64_t{queue.bytes} + message.size() > kMaxQueuedBytes) {
    message.clear();
    dropLocked(int32_t(clientId), "its queue is full");
    return;
  } else if (m_clock() - queue.lastFetch > kStaleNsec) {
    message.clear();
    dropLocked(int32_t(clientId), "it has not fetched its updates");
    return;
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
    if (!node) return false;
    CClientQueue& queue = node->value;
    queue.lastFetch = m_clock();
    if (queue.messages.isEmpty()) return false;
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
  if (!node) return 0;
  node->value.lastFetch = m_clock();
  if (node->value.messages.isEmpty()) return 0;
  return node->value.messages[0]->size();
}

int32_t CParamInterfaceBaseConnector::queuedCount(uint32_t clientId) {
  CSpinLockGuard guard(m_lock);
  auto* node = m_queues.find(int32_t(clientId));
  return node ? node->value.messages.count() : 0;
}

void CParamInterfaceBaseConnector::dropLocked(int32_t id, const char* why) {
  m_queues.remove(id);
  if (!m_activeIds.find(id)) return;
  m_activeIds.remove(id);
  m_droppedIds.findOrInsert(id);
  m_unloggedDrops.add(CDrop{id, why});
}

void CParamInterfaceBaseConnector::dropStaleLocked(uint64_t now) {
  CArray<int32_t> stale;
  for (auto* node = m_queues.first(); node; node = CMap<int32_t, CClientQueue>::next(node))
    if (now - node->value.lastFetch > kStaleNsec) stale.add(node->key);
  for (int32_t id : stale) dropLocked(id, "it has not fetched its updates");
}

void CParamInterfaceBaseConnector::logDrops() {
  CArray<CDrop> drops;
  {
    CSpinLockGuard guard(m_lock);
    for (const CDrop& d : m_unloggedDrops) drops.add(d);
    m_unloggedDrops.clear();
  }
  for (const CDrop& d : drops)
    CConsole::printLine("Editor client %d dropped: %s.", int(d.id), d.why);
}

void CParamInterfaceBaseConnector::forgetDroppedClients() {
  logDrops();
  {
    CSpinLockGuard guard(m_lock);
    if (m_droppedIds.isEmpty()) return;
  }
  pthread_mutex_lock(&m_mutex);
  CArray<int32_t> dropped;
  {
    CSpinLockGuard guard(m_lock);
    for (auto* node = m_droppedIds.first(); node; node = CMap<int32_t, uint8_t>::next(node))
      dropped.add(node->key);
  }
  for (int32_t id : dropped) {
    if (m_endpoint) m_endpoint->onClientReleased(uint32_t(id));
    CSpinLockGuard guard(m_lock);
    m_droppedIds.remove(id);
  }
  pthread_mutex_unlock(&m_mutex);
}

void CParamInterfaceBaseConnector::setClock(CClock clock) {
  CSpinLockGuard guard(m_lock);
  m_clock = clock ? clock : &monotonicNsec;
}

int32_t CParamInterfaceBaseConnector::allocClientId() {
  forgetDroppedClients();
  int32_t id = -1;
  {
    CSpinLockGuard guard(m_lock);
    if (m_activeIds.count() >= kMaxClients) dropStaleLocked(m_clock());
    int32_t candidate = m_lastClientId;
    for (int32_t tries = 0; tries < kClientIdCount && m_activeIds.count() < kMaxClients;
         ++tries) {
      candidate = candidate >= kClientIdCount - 1 || candidate < 0 ? 0 : candidate + 1;
      if (m_droppedIds.find(candidate)) continue;
      bool inserted = false;
      m_activeIds.findOrInsert(candidate, &inserted);
      if (inserted) {
        m_lastClientId = candidate;
        m_queues.findOrInsert(candidate)->value.lastFetch = m_clock();
        id = candidate;
        break;
      }
    }
  }
  // A stale client dropped above goes before its id could be handed out again.
  forgetDroppedClients();
  return id;
}

void CParamInterfaceBaseConnector::releaseClientId(int32_t id) {
  pthread_mutex_lock(&m_mutex);
  bool active = false;
  {
    CSpinLockGuard guard(m_lock);
    active = m_activeIds.find(id) != nullptr;
    m_activeIds.remove(id);
    m_queues.remove(id);
    // Not handed out again before the audio side has forgotten it.
    if (active) m_droppedIds.findOrInsert(id);
  }
  forgetDroppedClients();
  pthread_mutex_unlock(&m_mutex);
}

bool CParamInterfaceBaseConnector::isClientActive(int32_t id) {
  CSpinLockGuard guard(m_lock);
  return m_activeIds.find(id) != nullptr;
}

int32_t CParamInterfaceBaseConnector::activeClientCount() {
  CSpinLockGuard guard(m_lock);
  return m_activeIds.count();
}

void CParamInterfaceBaseConnector::queueForActiveClients(uint32_t clientId, CByteBuffer& message) {
  {
    CSpinLockGuard guard(m_lock);
    if (clientId != kParamAllClients) {
      if (m_activeIds.find(int32_t(clientId))) pushClientPacket(clientId, message);
    } else {
      CArray<int32_t> ids;
      for (auto* node = m_activeIds.first(); node; node = CMap<int32_t, uint8_t>::next(node))
        ids.add(node->key);
      for (int32_t i = 0; i < ids.count(); ++i) {
        if (i + 1 < ids.count()) {
          CByteBuffer copy(message);
          pushClientPacket(uint32_t(ids[i]), copy);
        } else {
          pushClientPacket(uint32_t(ids[i]), message);
        }
      }
    }
  }
  // Updates may be sent inside parameter locks: the drop is only logged here, and the
  // audio side forgets the client at the next call of the transport.
  logDrops();
}

}  // namespace zun
