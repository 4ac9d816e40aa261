#include "CUIParamUndoGroup.h"

#include "CAudioInterfaceClient.h"
#include "CParamBridge.h"
#include "CUIParam.h"

namespace zun {

CUIParamUndoGroup::~CUIParamUndoGroup() {
  if (m_client && m_undoId != kNone) m_client->removeUndoData(m_undoId);
}

uint32_t CUIParamUndoGroup::createRecord(bool mergeable) {
  return m_client ? m_client->createUndoData(CString(), mergeable, kNone) : kNone;
}

void CUIParamUndoGroup::init(CAudioInterfaceClient* client) {
  m_client = client;
  m_undoId = createRecord(false);
}

void CUIParamUndoGroup::addParam(CUIParam* param) {
  CParamBridge* bridge = param ? param->bridge() : nullptr;
  if (!bridge || !bridge->info()) return;
  for (CUIParam* p : m_params)
    if (p == param) return;
  m_params.add(param);
  if (!bridge->isSingleGroup()) m_allSingleGroup = false;
  bridge->setUndoId(m_undoId);
}

void CUIParamUndoGroup::detachAll() {
  for (CUIParam* p : m_params)
    if (CParamBridge* bridge = p->bridge()) bridge->setUndoId(kNone);
  m_params.clear();
  m_allSingleGroup = true;
}

void CUIParamUndoGroup::endAction(const CString& title, bool gather, bool nextMergeable) {
  m_namesByGroup.clear();
  if (m_undoId != kNone) {
    if (gather && m_client)
      for (CUIParam* p : m_params) {
        CParamBridge* bridge = p->bridge();
        if (!bridge || !bridge->isChanged() || !bridge->info()) continue;
        CStringList& names = m_namesByGroup.findOrInsert(m_client->getGroupName(p->group()))->value;
        if (names.indexOf(bridge->info()->shownName()) < 0) names.add(bridge->info()->shownName());
      }
    submit(title);
    m_undoId = kNone;
  }
  detachAll();
  m_undoId = createRecord(nextMergeable);
}

void CUIParamUndoGroup::collect(const CString& title) {
  endAction(title, true, false);
}

void CUIParamUndoGroup::restart() {
  // One new record, created mergeable: opening a plain one first would leave it open.
  endAction(CString(), true, true);
}

void CUIParamUndoGroup::finish() {
  endAction(CString(), false, false);
}

void CUIParamUndoGroup::clear() {
  detachAll();
}

uint32_t CUIParamUndoGroup::setUndoId(bool mergeable) {
  if (m_client && m_undoId != kNone) m_client->removeUndoData(m_undoId);
  m_undoId = createRecord(mergeable);
  return m_undoId;
}

void CUIParamUndoGroup::submit(const CString& title) {
  if (!m_client) return;
  // An action that changed nothing leaves no undo entry.
  if (m_namesByGroup.isEmpty())
    m_client->removeUndoData(m_undoId);
  else
    m_client->submitUndoData(m_undoId, buildTitle(title));
}

CString CUIParamUndoGroup::buildTitle(const CString& title) const {
  auto* first = m_namesByGroup.first();
  if (!first || first->value.count() == 0) return title;
  CString result =
      first->value.count() == 1 || title.isEmpty() ? first->value.at(0) + " change" : title;
  if (m_allSingleGroup) return result;
  for (auto& entry : m_namesByGroup) result = result + " (" + entry.key + ")";
  return result;
}

}  // namespace zun
