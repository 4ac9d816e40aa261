#include "CUIEventBridge.h"

#include <cstdlib>

#include "CError.h"
#include "CRunLoop.h"
#include "CStdEventBridge.h"
#include "CWorkerThreadPool.h"
#include "os_lock.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CUIEventBridge";

using CPending = CMap<int32_t, CAttrMap*>;

struct CBridgeEntry {
  CPending events;
};

struct CBridgeRegistry {
  os_unfair_lock lock = OS_UNFAIR_LOCK_INIT;
  uint32_t counter = 1;
  CMap<CUIEventBridge*, CBridgeEntry>* bridges = nullptr;
};

CBridgeRegistry g_registry;

void lockRegistry() {
  while (!os_unfair_lock_trylock(&g_registry.lock)) {
  }
}
void unlockRegistry() {
  os_unfair_lock_unlock(&g_registry.lock);
}

CMap<CUIEventBridge*, CBridgeEntry>& bridges() {
  // Made under the lock by the start-up, or else by the first bridge.
  if (!g_registry.bridges) {
    g_registry.bridges = poolNew<CMap<CUIEventBridge*, CBridgeEntry>>();
    static const bool freedAtExit = [] { return atexit(&CUIEventBridge::freeRegistryTree) == 0; }();
    (void)freedAtExit;
  }
  return *g_registry.bridges;
}

}  // namespace

CUIEventBridge::CUIEventBridge(CObjectEventBridgeHandler* handler)
    : m_handler(handler), m_thread(pthread_self()) {
  CRunLoop::current();  // the thread that made the bridge runs its events
  lockRegistry();
  bridges().findOrInsert(this);
  unlockRegistry();
}

CUIEventBridge::~CUIEventBridge() {
  dropPendingEvents();
  // The editor is going away: its paint workers are not needed until another one
  // paints, which makes new threads on demand.
  CWorkerThreadPool::releaseIdleThreads();
}

CError* CUIEventBridge::postEvent(CAttrMap& data) {
  CAttrMap* copy = poolNew<CAttrMap>(data);
  lockRegistry();
  auto* entry = g_registry.bridges ? g_registry.bridges->find(this) : nullptr;
  if (!entry) {
    unlockRegistry();
    poolDelete(copy);
    // A late post to a closed editor is expected, not a fault: dropped without a word.
    return nullptr;
  }
  const int32_t id = static_cast<int32_t>(g_registry.counter++);
  bool inserted = false;
  auto* slot = entry->value.events.findOrInsert(id, &inserted);
  CAttrMap* old = inserted ? nullptr : slot->value;
  slot->value = copy;
  unlockRegistry();
  if (old) poolDelete(old);
  if (!CRunLoop::performOnThread(m_thread, &CUIEventBridge::postedEvent, this, id)) {
    // The bridge's thread has ended: nothing would ever run the copy.
    lockRegistry();
    CAttrMap* taken = nullptr;
    if (auto* e = g_registry.bridges ? g_registry.bridges->find(this) : nullptr) {
      if (auto* node = e->value.events.find(id)) {
        taken = node->value;
        e->value.events.removeNode(node);
      }
    }
    unlockRegistry();
    if (taken) poolDelete(taken);
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_CUIEventBridge_postEvent_NoThread The thread of the "
                                "event bridge is gone; the event was dropped."));
  }
  return nullptr;
}

void CUIEventBridge::postedEvent(void* bridge, int32_t id) {
  // The bridge may be gone: deliverEvent only uses its address as a key until it finds
  // the bridge still registered.
  CError* e = deliverEvent(static_cast<CUIEventBridge*>(bridge), id);
  if (e) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CUIEventBridge::deliverEvent(CUIEventBridge* bridge, int32_t id) {
  lockRegistry();
  CAttrMap* event = nullptr;
  CObjectEventBridgeHandler* handler = nullptr;
  if (auto* entry = g_registry.bridges ? g_registry.bridges->find(bridge) : nullptr) {
    if (auto* node = entry->value.events.find(id)) {
      event = node->value;
      entry->value.events.removeNode(node);
      handler = bridge->m_handler;
    }
  }
  unlockRegistry();
  if (!event) return nullptr;
  CError* e = handler ? handler->runBridgedEvent(*event) : nullptr;
  poolDelete(event);
  if (e) return CError::make(e, CString(kPath), __LINE__, CString::empty(), CString::empty());
  return nullptr;
}

void CUIEventBridge::dropPendingEvents() {
  CPending taken;
  lockRegistry();
  if (auto* entry = g_registry.bridges ? g_registry.bridges->find(this) : nullptr) {
    // Moved out node by node, so nothing is freed under the spin lock.
    while (auto* node = entry->value.events.first()) {
      taken.findOrInsert(node->key)->value = node->value;
      entry->value.events.removeNode(node);
    }
    g_registry.bridges->removeNode(entry);
  }
  unlockRegistry();
  for (auto& node : taken) poolDelete(node.value);
}

int32_t CUIEventBridge::pendingCount() {
  lockRegistry();
  int32_t n = 0;
  if (auto* entry = g_registry.bridges ? g_registry.bridges->find(this) : nullptr)
    n = entry->value.events.count();
  unlockRegistry();
  return n;
}

void CUIEventBridge::makeRegistry() {
  lockRegistry();
  if (!g_registry.bridges) g_registry.bridges = poolNew<CMap<CUIEventBridge*, CBridgeEntry>>();
  unlockRegistry();
}

void CUIEventBridge::freeRegistryTree() {
  lockRegistry();
  CMap<CUIEventBridge*, CBridgeEntry>* all = g_registry.bridges;
  g_registry.bridges = nullptr;
  unlockRegistry();
  if (!all) return;
  for (auto& bridge : *all)
    for (auto& event : bridge.value.events) poolDelete(event.value);
  poolDelete(all);
}

CStdEventBridge::CStdEventBridge() : m_bridge(poolNew<CUIEventBridge>(this)) {
  setOwnEventBridge(m_bridge, pthread_self());
}

CStdEventBridge::~CStdEventBridge() {
  setOwnEventBridge(nullptr, pthread_t{});
  poolDelete(m_bridge);
}

void CStdEventBridge::deinit() {
  m_bridge->dropPendingEvents();
  CObject::deinit();
}

CObject* CStdEventBridge::create() {
  return poolNew<CStdEventBridge>();
}

}  // namespace zun
