#include "CAppDataBridgedListener.h"

#include "CError.h"

namespace zun {

void CAppDataBridgedListener::attachTo(CAppData* store, const CString& itemName) {
  detach();
  if (!store) return;
  pthread_t thread{};
  m_bridge = nullptr;
  if (!m_owner->findEventBridge(thread, m_bridge)) m_bridge = nullptr;
  m_ownerName = m_owner->getFullName();
  m_ownerId = m_owner->getObjectId();
  m_item = itemName;
  attach(store, &m_item);
}

void CAppDataBridgedListener::onUpdate(const void*) {
  // Without a bridge there is no thread to deliver to.
  if (!m_bridge) return;
  CAttrMap data;
  data.findOrInsert("sender")->value.setFromString(m_ownerName);
  data.findOrInsert("listener")->value.setFromString(m_ownerName);
  data.findOrInsert("listener-id")->value.setInt(m_ownerId);
  data.findOrInsert("listener-proc")->value.setFromString(m_handler);
  if (CError* e = m_bridge->postEvent(data)) {
    CError::log(e);
    CError::free(e);
  }
}

}  // namespace zun
