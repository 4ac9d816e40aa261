#include "CNotifyServer.h"

#include "CError.h"
#include "CObject.h"
#include "CObjectEventBridge.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CNotifyServer";

void initRecursive(pthread_mutex_t& mutex) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

struct CServerRegistry {
  CServerRegistry() { initRecursive(mutex); }
  pthread_mutex_t mutex;
  uint32_t counter = 0;
  CMap<int32_t, CNotifyServer*> servers;
};

CServerRegistry& registry() {
  static CServerRegistry* r = new CServerRegistry();  // lives to the end of the process
  return *r;
}

}  // namespace

CNotifyServer::CSenderEntry::CSenderEntry() {
  initRecursive(mutex);
}

CNotifyServer::CSenderEntry::~CSenderEntry() {
  clearQueue();
  pthread_mutex_destroy(&mutex);
}

void CNotifyServer::CSenderEntry::clearQueue() {
  for (CDirectCall& call : queue) {
    if (call.data) poolDelete(call.data);
    call.data = nullptr;
  }
  queue.clear();
  readPosition = 0;
}

CNotifyServer::CNotifyServer() {
  initRecursive(m_senderMutex);
  CServerRegistry& r = registry();
  pthread_mutex_lock(&r.mutex);
  m_instanceId = ++r.counter;
  r.servers.findOrInsert(static_cast<int32_t>(m_instanceId))->value = this;
  pthread_mutex_unlock(&r.mutex);
}

CNotifyServer::~CNotifyServer() {
  CServerRegistry& r = registry();
  pthread_mutex_lock(&r.mutex);
  r.servers.remove(static_cast<int32_t>(m_instanceId));
  pthread_mutex_unlock(&r.mutex);
  m_senders.clear();
  pthread_mutex_destroy(&m_senderMutex);
}

int32_t CNotifyServer::takeObjectId() {
  while (!os_unfair_lock_trylock(&m_idLock)) {
  }
  const int32_t id = static_cast<int32_t>(m_nextObjectId++);
  os_unfair_lock_unlock(&m_idLock);
  return id;
}

CNotifyServer::CSenderEntry* CNotifyServer::acquire(const CString& senderFullName, bool create) {
  pthread_mutex_lock(&m_senderMutex);
  CSenderEntry* entry = nullptr;
  if (create) {
    entry = &m_senders.findOrInsert(senderFullName)->value;
  } else if (auto* node = m_senders.find(senderFullName)) {
    entry = &node->value;
  }
  if (entry) ++entry->useCount;
  pthread_mutex_unlock(&m_senderMutex);
  return entry;
}

void CNotifyServer::release(CSenderEntry* entry, const CString& senderFullName, int listenerDelta) {
  pthread_mutex_lock(&m_senderMutex);
  entry->useCount += static_cast<uint32_t>(listenerDelta);
  if (--entry->useCount == 0) m_senders.remove(senderFullName);
  pthread_mutex_unlock(&m_senderMutex);
}

void CNotifyServer::addListener(CObject* listener, const CString& handlerName,
                                const CString& senderFullName, const CString& eventName,
                                const CEventHandlerEntry& handler) {
  CSenderEntry* entry = acquire(senderFullName, true);
  pthread_mutex_lock(&entry->mutex);
  CEventEntry& event = entry->events.findOrInsert(eventName)->value;
  bool inserted = false;
  CListenerEntry& l = event.findOrInsert(listener, &inserted)->value;
  l.handler = handler.handler;
  l.dataHandler = handler.dataHandler;
  l.takesData = handler.takesData;
  l.handlerName = handlerName;
  pthread_mutex_unlock(&entry->mutex);
  release(entry, senderFullName, inserted ? 1 : 0);
}

void CNotifyServer::removeListener(CObject* listener, const CString& senderFullName,
                                   const CString& eventName) {
  CSenderEntry* entry = acquire(senderFullName, false);
  if (!entry) return;
  pthread_mutex_lock(&entry->mutex);
  auto* event = entry->events.find(eventName);
  auto* l = event ? event->value.find(listener) : nullptr;
  const bool removed = l != nullptr;
  if (removed) {
    uint32_t others = 0;
    for (int32_t i = static_cast<int32_t>(entry->readPosition); i < entry->queue.count(); ++i) {
      CDirectCall& call = entry->queue[i];
      if (call.listener == listener) {
        call.done = 1;
        if (call.data) poolDelete(call.data);
        call.data = nullptr;
      } else if (!call.done) {
        ++others;
      }
    }
    if (others == 0) entry->clearQueue();
    event->value.removeNode(l);
    if (event->value.isEmpty()) entry->events.removeNode(event);
  }
  pthread_mutex_unlock(&entry->mutex);
  release(entry, senderFullName, removed ? -1 : 0);
}

CError* CNotifyServer::sendEvent(const CString& senderFullName, const CString& eventName,
                                 CAttrMap& data, bool forceBridge) {
  CSenderEntry* entry = acquire(senderFullName, false);
  if (!entry) return nullptr;
  data.findOrInsert("sender")->value.setFromString(senderFullName);
  data.findOrInsert("event-name")->value.setFromString(eventName);
  const pthread_t self = pthread_self();
  CError* error = nullptr;
  pthread_mutex_lock(&entry->mutex);
  if (auto* event = entry->events.find(eventName)) {
    for (auto& l : event->value) {
      CObject* listener = l.key;
      pthread_t bridgeThread{};
      CObjectEventBridge* bridge = nullptr;
      if (!listener->findEventBridge(bridgeThread, bridge)) continue;
      if (!forceBridge && pthread_equal(bridgeThread, self)) {
        CDirectCall* call = entry->queue.add();
        *call = CDirectCall{
            listener, l.value.handler,        l.value.dataHandler, l.value.takesData, self,
            0,        poolNew<CAttrMap>(data)};
      } else {
        data.findOrInsert("listener")->value.setFromString(listener->getFullName());
        CAttrValue& id = data.findOrInsert("listener-id")->value;
        id.setInt(listener->getObjectId());
        data.findOrInsert("listener-proc")->value.setFromString(l.value.handlerName);
        error = bridge ? bridge->postEvent(data) : nullptr;
        if (error) break;
      }
    }
  }
  pthread_mutex_unlock(&entry->mutex);
  while (!error) {
    pthread_mutex_lock(&entry->mutex);
    CDirectCall run{};
    bool found = false;
    for (int32_t i = static_cast<int32_t>(entry->readPosition); i < entry->queue.count(); ++i) {
      CDirectCall& call = entry->queue[i];
      if (!call.done && pthread_equal(call.thread, self)) {
        run = call;
        call.done = 1;
        call.data = nullptr;  // the drain owns the copy now
        found = true;
        break;
      }
    }
    if (!found) {
      pthread_mutex_unlock(&entry->mutex);
      break;
    }
    while (static_cast<int32_t>(entry->readPosition) < entry->queue.count() &&
           entry->queue[entry->readPosition].done)
      ++entry->readPosition;
    error = run.takesData ? run.dataHandler(run.listener, run.data) : run.handler(run.listener);
    if (run.data) poolDelete(run.data);
    const bool cleared = static_cast<int32_t>(entry->readPosition) >= entry->queue.count();
    if (cleared) entry->clearQueue();
    pthread_mutex_unlock(&entry->mutex);
    if (cleared) break;
  }
  release(entry, senderFullName);
  return error;
}

CError* CNotifyServer::sendToServer(uint32_t instanceId, const CString& senderFullName,
                                    const CString& eventName, CAttrMap& data) {
  CServerRegistry& r = registry();
  pthread_mutex_lock(&r.mutex);
  CError* error = nullptr;
  if (auto* node = r.servers.find(static_cast<int32_t>(instanceId))) {
    error = node->value->sendEvent(senderFullName, eventName, data, true);
    if (error)
      error = CError::make(error, CString(kPath), __LINE__, CString::empty(), CString::empty());
  }
  pthread_mutex_unlock(&r.mutex);
  return error;
}

int32_t CNotifyServer::listenerCount(const CString& senderFullName, const CString& eventName) {
  pthread_mutex_lock(&m_senderMutex);
  int32_t n = 0;
  if (auto* node = m_senders.find(senderFullName)) {
    if (auto* event = node->value.events.find(eventName)) n = event->value.count();
  }
  pthread_mutex_unlock(&m_senderMutex);
  return n;
}

int32_t CNotifyServer::senderCount() {
  pthread_mutex_lock(&m_senderMutex);
  const int32_t n = m_senders.count();
  pthread_mutex_unlock(&m_senderMutex);
  return n;
}

}  // namespace zun
