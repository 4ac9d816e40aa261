#include "CHistory.h"

#include "CAudioInterfaceClient.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CHistory";
constexpr const char* kHeader = "Sources/UI/Controls/CHistory";

template <CError* (CHistory::*Method)()>
CError* plain(CObject* o) {
  if (CError* e = (static_cast<CHistory*>(o)->*Method)()) return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

}  // namespace

CHistory::~CHistory() {
  m_client.unlistenAll();
}

CObject* CHistory::create() {
  return poolNew<CHistory>();
}

void CHistory::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  info->addHandler("history-change", &plain<&CHistory::onHistoryChange>);
  info->addHandler("redo-clicked", &plain<&CHistory::onRedoClicked>);
  info->addHandler("undo-clicked", &plain<&CHistory::onUndoClicked>);
}

CError* CHistory::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked<CObject>(&m_redoButton, CString(".button-redo")))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked<CObject>(&m_undoButton, CString(".button-undo")))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked<CValueList>(&m_historyList, CString(".history-list")))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (getAttrBool("is-log-enabled"))
    if (CError* e = findObjectChecked<CObject>(&m_selectButton, CString(".button-select")))
      return ZUN_LOCATION(kPath, e, getFullName());
  // Binding runs "history-change" once, so the children show the client's copy at once.
  m_client.init(this, CString(), CString("history-change"), nullptr, CString("interface-client"));
  m_client.reportMissing = true;
  m_client.listen(CString("undo-history-changed"), CString("history-change"));
  return nullptr;
}

CError* CHistory::onHistoryChange() {
  // Before initChilds found the children there is nothing to fill.
  if (!m_historyList || !m_undoButton || !m_redoButton) return nullptr;
  CAudioInterfaceClient* client = m_client.get();
  if (!client) return nullptr;
  const uint32_t p = client->undoPosition();
  if (CError* e = m_historyList->setValues(client->undoLabels())) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_selectButton)
    if (CError* e = m_selectButton->setAttrInt(CString("selected-item"), int32_t(p), true))
      return ZUN_LOCATION(kPath, e, getFullName());
  const uint32_t n = uint32_t(m_historyList->items().count());
  const bool none = n == 0 || p == kNoPosition;
  const CString disabled("is-disabled");
  if (CError* e = m_redoButton->setAttrInt(disabled, none || p == n - 1 ? 1 : 0, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = m_undoButton->setAttrInt(disabled, none || p == 0 ? 1 : 0, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CHistory::requestPos(uint32_t position) {
  if (CAudioInterfaceClient* client = m_client.get()) client->setUndoHistoryPos(position);
}

void CHistory::moveHistoryPos(int32_t step) {
  CAudioInterfaceClient* client = m_client.get();
  if (!client) return;
  client->setUndoHistoryPos(client->undoPosition() + uint32_t(step));
}

CError* CHistory::onRedoClicked() {
  moveHistoryPos(1);
  return nullptr;
}

CError* CHistory::onUndoClicked() {
  // At position 0 this asks for 0xFFFFFFFF, which the audio side ignores.
  moveHistoryPos(-1);
  return nullptr;
}

CError* CHistory::onPopupResult(CAttrMap& data) {
  CAttrMap::CNode* index = data.find(CString("index"));
  requestPos(uint32_t(index ? index->value.getInt() : 0));
  return nullptr;
}

}  // namespace zun
