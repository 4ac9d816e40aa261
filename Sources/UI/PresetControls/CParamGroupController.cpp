#include "CParamGroupController.h"

#include "CAudioInterfaceClient.h"
#include "CParamBridge.h"
#include "CParamGroupSelector.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CParamGroupController";
constexpr const char* kHeader = "Sources/UI/Controls/CParamGroupController";

template <CError* (CParamGroupController::*Method)(CAttrMap&)>
CError* withData(CObject* o, CAttrMap* data) {
  if (CError* e = (static_cast<CParamGroupController*>(o)->*Method)(*data))
    return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

}  // namespace

CParamGroupController::~CParamGroupController() {
  m_client.unlistenAll();
  m_groupSelector.unlistenAll();
  m_refs.setCapacity(0);
}

CObject* CParamGroupController::create() {
  return poolNew<CParamGroupController>();
}

void CParamGroupController::registerHandlers(CClassInfo* info) {
  // No base registration runs: the object's own event comes first by hand.
  CObject::registerHandlers(info);
  info->addDataHandler("copy-group-from", &withData<&CParamGroupController::onCopyGroupFrom>);
  info->addDataHandler("group-change", &withData<&CParamGroupController::onGroupChange>);
  info->addHandler("reset-group", [](CObject* o) -> CError* {
    if (CError* e = static_cast<CParamGroupController*>(o)->onResetGroup())
      return ZUN_LOCATION(kHeader, e, CString::empty());
    return nullptr;
  });
}

void CParamGroupController::addRef(CObject* owner, const CString& path) {
  auto* ref = poolNew<CBridgeRef>();
  ref->init(owner, path, CString(), nullptr, CString());
  m_refs.add(ref);
}

CError* CParamGroupController::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_client.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  m_groupSelector.init(this, CString(), CString(), nullptr, CString("group-selector"));
  m_groupSelector.reportMissing = true;
  for (CObject* child : getChildren()) {
    const CString& bridge = child->getAttrString("bridge");
    if (!bridge.isEmpty()) {
      addRef(child, bridge);
      continue;
    }
    const CString& object = child->getAttrString("object");
    if (object.isEmpty()) continue;
    auto* other = dynamic_cast<CParamGroupController*>(findObject(object));
    if (!other) continue;
    // Copies of what that controller holds now (this one's own list too: its present
    // references only).
    const int32_t count = other->m_refs.count();
    for (int32_t i = 0; i < count; ++i) addRef(other->m_refs[i]->owner(), other->m_refs[i]->getTargetName());
  }
  return nullptr;
}

void CParamGroupController::deinit() {
  m_refs.setCapacity(0);
  CObject::deinit();
}

template <typename Apply>
void CParamGroupController::inUndoRecord(CAudioInterfaceClient* client, const CString& title, Apply apply) {
  const uint32_t id = client->createUndoData(title, false, 0xFFFFFFFFu);
  for (int32_t i = 0; i < m_refs.count(); ++i)
    if (CParamBridge* bridge = m_refs[i]->resolve()) apply(bridge, id);
  if (id != CParamInterfaceClient::kNoUndoData) client->submitUndoData(id, CString());
}

CError* CParamGroupController::onCopyGroupFrom(CAttrMap& data) {
  CAttrMap::CNode* node = data.find(CString("text"));
  CString text = node ? node->value.getString() : CString();
  const int32_t semicolon = text.findLast(CString(";"));
  if (semicolon >= 0) text = text.substring(semicolon + 1, -1);
  const int32_t n = text.toInt(0);
  // Without its group selector or client the command does nothing, and opens no record.
  CParamGroupSelector* selector = m_groupSelector.get();
  CAudioInterfaceClient* client = m_client.get();
  if (!selector || !client) return nullptr;
  const int32_t cur = selector->getGroupIndex();
  if (n <= 0 || n - 1 == cur) return nullptr;
  const int32_t src = n - 1;
  CString title = CString("Group ") + client->getGroupName(src) + " to " + client->getGroupName(cur) + " copy";
  const CString& own = getAttrString("title");
  if (!own.isEmpty()) title = title + " (" + own + ")";
  inUndoRecord(client, title, [&](CParamBridge* bridge, uint32_t id) { bridge->copyGroupValues(src, cur, id); });
  return nullptr;
}

CError* CParamGroupController::onGroupChange(CAttrMap&) {
  return nullptr;
}

CError* CParamGroupController::onResetGroup() {
  CParamGroupSelector* selector = m_groupSelector.get();
  CAudioInterfaceClient* client = m_client.get();
  if (!selector || !client) return nullptr;
  const int32_t cur = selector->getGroupIndex();
  const CString& own = getAttrString("title");
  const CString name = client->getGroupName(cur);
  const CString title = own.isEmpty() ? CString("Group ") + name + " reset" : own + " (" + name + ") reset";
  inUndoRecord(client, title, [&](CParamBridge* bridge, uint32_t id) { bridge->resetParam(cur, -1, id, false, false); });
  return nullptr;
}

}  // namespace zun
