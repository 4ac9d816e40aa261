// Events of tree objects: subscriptions, sending, running handlers and bridged runs.

#include <cstdio>

#include "CClassRegistration.h"
#include "CLog.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CObjectEventBridge.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/CObject";
}

void CObject::listenObject(const CString& senderFullName, const CString& eventName,
                           const CString& handlerName) {
  auto* handler = m_eventHandlers ? m_eventHandlers->find(handlerName) : nullptr;
  if (!handler) {
    const CString name = CString::copyAsNarrow(handlerName);
    char line[1024];
    snprintf(line, sizeof line, "Event handler '%s' not found in listenObject().",
             name.narrowData());
    const CString& full = getFullName();
    if (full.isEmpty()) {
      CConsole::print(line, true);
    } else {
      const CString f = CString::copyAsNarrow(full);
      char withName[1280];
      snprintf(withName, sizeof withName, "%s // %s", line, f.narrowData());
      CConsole::print(withName, true);
    }
    return;
  }
  auto& events = m_subscriptions.findOrInsert(senderFullName)->value;
  bool inserted = false;
  auto* node = events.findOrInsert(eventName, &inserted);
  if (!inserted) return;
  node->value = handler->value;
  if (m_notifyServer)
    m_notifyServer->addListener(this, handlerName, senderFullName, eventName, handler->value);
}

void CObject::unlistenObject(const CString& senderFullName, const CString& eventName) {
  auto* sender = m_subscriptions.find(senderFullName);
  if (!sender) return;
  auto* event = sender->value.find(eventName);
  if (!event) return;
  sender->value.removeNode(event);
  if (sender->value.isEmpty()) m_subscriptions.removeNode(sender);
  if (m_notifyServer) m_notifyServer->removeListener(this, senderFullName, eventName);
}

CError* CObject::sendEvent(const CString& eventName, CAttrMap& data, bool forceBridge) {
  if (!m_notifyServer) return nullptr;
  if (CError* e = m_notifyServer->sendEvent(getFullName(), eventName, data, forceBridge))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::sendEvent(const CString& eventName, bool forceBridge) {
  CAttrMap data;
  return sendEvent(eventName, data, forceBridge);
}

CError* CObject::runEvent(const CString& eventName, CAttrMap& data) {
  auto* node = m_eventHandlers ? m_eventHandlers->find(eventName) : nullptr;
  if (!node)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CObject_runEvent_UnknownEvent Unknown event '%1'."),
                        eventName);
  const CEventHandlerEntry& h = node->value;
  CError* e = h.takesData ? h.dataHandler(this, &data) : h.handler(this);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CObject::runEvent(const CString& eventName) {
  CAttrMap data;
  return runEvent(eventName, data);
}

CObject* CObject::findEventBridge(pthread_t& bridgeThread, CObjectEventBridge*& bridge) {
  CObject* o = this;
  while (o && o->m_noOwnBridge) o = o->m_parent;
  if (!o) return nullptr;
  bridgeThread = o->m_bridgeThread;
  bridge = o->m_eventBridge;
  return o;
}

void CObject::setOwnEventBridge(CObjectEventBridge* bridge, pthread_t thread) {
  m_eventBridge = bridge;
  m_bridgeThread = thread;
  m_noOwnBridge = bridge ? 0 : 1;
}

void CObject::runEventBridged(const CString& senderName, const CString& handlerName,
                              CAttrMap& data) {
  pthread_t thread{};
  CObjectEventBridge* bridge = nullptr;
  if (!findEventBridge(thread, bridge) || !bridge) return;
  data.findOrInsert("sender")->value.setFromString(senderName);
  data.findOrInsert("listener")->value.setFromString(getFullName());
  data.findOrInsert("listener-id")->value.setInt(m_objectId);
  data.findOrInsert("listener-proc")->value.setFromString(handlerName);
  if (CError* e = bridge->postEvent(data)) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CObjectEventBridgeHandler::runBridgedEvent(CAttrMap& data) {
  CString name;
  if (auto* node = data.find("listener")) name = node->value.getString();
  CObject* target = findObject(name);
  if (!target) return nullptr;
  int32_t id = 0;
  if (auto* node = data.find("listener-id")) id = node->value.getInt();
  if (target->getObjectId() != id) return nullptr;
  CString proc;
  if (auto* node = data.find("listener-proc")) proc = node->value.getString();
  if (CError* e = target->runEvent(proc, data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CObject::registerHandlers(CClassInfo* info) {
  CClassRegistration<CObject, kPath> r(info);
  r.dataHandler<&CObject::onReleaseChildBridged>("release-child-bridged");
}

CError* CObject::registerCreator(const CString& typeId, CObject* (*create)(), CClassInfo* info) {
  return CTypeRegistry::registerCreator(typeId, create, info);
}

}  // namespace zun
