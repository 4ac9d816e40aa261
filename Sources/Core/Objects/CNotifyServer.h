#pragma once

// The event hub of one tree: subscriptions by sender full name and event name, object
// ids, and delivery of events either as direct calls on the subscriber's bridge thread
// or as copies posted through its event bridge.

#include <pthread.h>

#include <cstdint>

#include "CArray.h"
#include "CAttrValue.h"
#include "CClassInfo.h"
#include "CMap.h"
#include "CString.h"
#include "os_lock.h"

namespace zun {

class CObject;
class CError;

class CNotifyServer {
public:
  struct CListenerEntry {
    CError* (*handler)(CObject*) = nullptr;
    CError* (*dataHandler)(CObject*, CAttrMap*) = nullptr;
    uint8_t takesData = 0;
    CString handlerName;
  };
  using CEventEntry = CMap<CObject*, CListenerEntry>;

  // A call waiting to run on the thread that queued it. It carries its own copy of the
  // event data, so a call left over from one send never sees another send's data.
  struct CDirectCall {
    CObject* listener;
    CError* (*handler)(CObject*);
    CError* (*dataHandler)(CObject*, CAttrMap*);
    uint8_t takesData;
    pthread_t thread;
    uint8_t done;
    CAttrMap* data;
  };

  struct CSenderEntry {
    CSenderEntry();
    ~CSenderEntry();
    CSenderEntry(const CSenderEntry&) = delete;
    CSenderEntry& operator=(const CSenderEntry&) = delete;
    void clearQueue();

    pthread_mutex_t mutex;
    // Holds of callers plus one per listener; changed only under the server's sender mutex.
    uint32_t useCount = 0;
    CMap<CString, CEventEntry> events;
    CArray<CDirectCall, 1> queue;
    uint32_t readPosition = 0;
  };

  CNotifyServer();
  ~CNotifyServer();
  CNotifyServer(const CNotifyServer&) = delete;
  CNotifyServer& operator=(const CNotifyServer&) = delete;

  uint32_t instanceId() const { return m_instanceId; }
  // The next object id (under the id lock).
  int32_t takeObjectId();

  void addListener(CObject* listener, const CString& handlerName, const CString& senderFullName,
                   const CString& eventName, const CEventHandlerEntry& handler);
  void removeListener(CObject* listener, const CString& senderFullName, const CString& eventName);
  CError* sendEvent(const CString& senderFullName, const CString& eventName, CAttrMap& data,
                    bool forceBridge);
  static CError* sendToServer(uint32_t instanceId, const CString& senderFullName,
                              const CString& eventName, CAttrMap& data);

  // Listener count of (sender, event), for inspection.
  int32_t listenerCount(const CString& senderFullName, const CString& eventName);
  int32_t senderCount();

private:
  CSenderEntry* acquire(const CString& senderFullName, bool create);
  // Drops the caller's hold; listenerDelta first counts listeners the caller added (+1) or
  // removed (-1) while it held the entry.
  void release(CSenderEntry* entry, const CString& senderFullName, int listenerDelta = 0);

  uint32_t m_instanceId;
  os_unfair_lock m_idLock = OS_UNFAIR_LOCK_INIT;
  uint32_t m_nextObjectId = 0;
  pthread_mutex_t m_senderMutex;
  CMap<CString, CSenderEntry> m_senders;
};

}  // namespace zun
