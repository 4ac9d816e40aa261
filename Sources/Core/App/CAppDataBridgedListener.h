#pragma once

// An app-data listener that runs a handler of its owner object on the owner's thread.
// Store notifications may come from any thread: the update is posted through the event
// bridge above the owner, with the owner's name and id taken when it attaches (nothing of
// the tree is read on the notifying thread).

#include <cstdint>

#include "CAppData.h"
#include "CObject.h"
#include "CObjectEventBridge.h"

namespace zun {

class CAppDataBridgedListener : public CUpdateListener {
public:
  CAppDataBridgedListener(CObject* owner, const char* handler) : m_owner(owner), m_handler(handler) {}
  ~CAppDataBridgedListener() override { detach(); }

  // Listens to one item of a store (a null store only detaches).
  void attachTo(CAppData* store, const CString& itemName);
  void onUpdate(const void* updateData) override;

private:
  CObject* m_owner;
  CString m_handler;
  CString m_item;
  CString m_ownerName;
  int32_t m_ownerId = 0;
  CObjectEventBridge* m_bridge = nullptr;
};

}  // namespace zun
