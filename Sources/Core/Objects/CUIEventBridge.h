#pragma once

// The editor's event bridge: posted events wait in a process-wide registry under
// numeric ids until the bridge's thread runs them through its handler.

#include <pthread.h>

#include "CObjectEventBridge.h"

namespace zun {

class CUIEventBridge : public CObjectEventBridge {
public:
  // Bound to the calling thread; handler runs the delivered events.
  explicit CUIEventBridge(CObjectEventBridgeHandler* handler);
  ~CUIEventBridge() override;

  // Copies data and posts its id to the bridge's thread. An error when the bridge is no
  // longer registered or its thread has no run loop; the copy is then freed.
  CError* postEvent(CAttrMap& data) override;
  // On the bridge's thread: runs the pending event of this id, if it is still pending.
  // The bridge may have been destroyed meanwhile: its address is only a registry key
  // until the registry shows it is still there.
  static CError* deliverEvent(CUIEventBridge* bridge, int32_t id);
  // Frees every event not yet delivered and unregisters the bridge.
  void dropPendingEvents();
  int32_t pendingCount();
  pthread_t thread() const { return m_thread; }

  // Start-up: the empty registry. Without a start-up the first bridge makes it (and the
  // process's exit frees it).
  static void makeRegistry();
  // Unload: frees the registry with every pending event.
  static void freeRegistryTree();

private:
  static void postedEvent(void* bridge, int32_t id);

  CObjectEventBridgeHandler* m_handler;
  pthread_t m_thread;
};

}  // namespace zun
