#include "CParamGroupSelector.h"

#include <cmath>

#include "CAudioInterfaceClient.h"
#include "CClassRegistration.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CParamGroupSelector";

}  // namespace

CParamGroupSelector::CParamGroupSelector() = default;
CParamGroupSelector::~CParamGroupSelector() = default;

CObject* CParamGroupSelector::create() {
  return poolNew<CParamGroupSelector>();
}

void CParamGroupSelector::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CParamGroupSelector, kPath> r(info);
  r.setter<&CParamGroupSelector::attrGroupIndex>("group-index");
  r.handler<&CParamGroupSelector::onUpdateGroupCount>("update-group-count");
}

CError* CParamGroupSelector::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  // The selector is no view: nothing to disable while its parameter is unusable.
  disableIfAbsent = false;
  disableIfInactive = false;
  m_groupParamIndex = registerUIParam(CString(".ui-param-group"), true);
  m_appliedIndex = -1;
  m_manualIndex = -1;
  m_interfaceClient.init(this, CString(), CString(), nullptr, CString("interface-client"));
  m_interfaceClient.reportMissing = true;
  m_interfaceClient.listen(CString("update-group-count"), CString("update-group-count"));
  m_activeGroupsList.init(this, CString(), CString("update-group-count"), nullptr,
                          CString("active-groups-list"));
  m_activeGroupsList.listen(CString("values-changed"), CString("update-group-count"));
  return nullptr;
}

CError* CParamGroupSelector::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_activeGroupsList.resolve();
  if (CError* e = sendEvent(CString("group-selector-ready"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::attrGroupIndex(CAttrValue& value) {
  if (CError* e = selectIndex(value.getInt())) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::onUpdateGroupCount() {
  if (CError* e = applyIndex()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::onUIParamUpdate(const CUIParamUpdate&) {
  if (CError* e = applyIndex()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CUIParam* CParamGroupSelector::usableGroupParam() {
  if (!hasRegistrations() || !isAllActive()) return nullptr;
  return registeredParam(m_groupParamIndex);
}

int32_t CParamGroupSelector::getGroupIndex() {
  int32_t index = m_manualIndex;
  if (CUIParam* p = usableGroupParam()) index = CUIParam::roundIndex(p->getValue(0, -1).v[0]);
  if (index < 0) return index;
  CValueList* list = m_activeGroupsList.resolve();
  if (!list || list->titles().count() == 0) return index;
  int32_t first = -1;
  for (int32_t i = 0; i < list->titles().count(); ++i) {
    const int32_t g = parseGroupIndex(list->titles().at(i));
    if (g < 0) continue;
    if (first < 0) first = g;
    if (g == index) return index;
  }
  return first < 0 ? 0 : first;
}

void CParamGroupSelector::getActiveGroups(CArray<int32_t>& out) {
  out.clear();
  CValueList* list = m_activeGroupsList.resolve();
  if (!list) return;
  for (int32_t i = 0; i < list->titles().count(); ++i) {
    const int32_t g = parseGroupIndex(list->titles().at(i));
    if (g < 0) continue;
    bool seen = false;
    for (int32_t k = 0; k < out.count() && !seen; ++k) seen = out[k] == g;
    if (!seen) out.add(g);
  }
}

CError* CParamGroupSelector::selectIndex(int32_t index) {
  if (CUIParam* p = usableGroupParam()) {
    CUIParam::CValueSet set;
    set.v[0] = double(index);
    p->setValue(0, -1, set);
    return nullptr;
  }
  m_manualIndex = index;
  if (CError* e = applyIndex()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::applyIndex() {
  const int32_t g = getGroupIndex();
  if (g == m_appliedIndex) return nullptr;
  m_appliedIndex = g;
  if (CError* e = sendGroupChange(g)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamGroupSelector::sendGroupChange(int32_t index) {
  CAttrMap data;
  data.findOrInsert("index")->value.setInt(index);
  if (CError* e = sendEvent(CString("group-change"), data, false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

int32_t CParamGroupSelector::parseGroupIndex(const CString& entry) {
  const int32_t at = entry.findLast(CString(";"));
  if (at < 0) return 0;
  bool ok = false;
  const int32_t n = entry.substring(at + 1, -1).toInt(0, &ok);
  return ok ? n - 1 : -1;
}

CString CParamGroupSelector::stripGroupIndex(const CString& entry) {
  const int32_t at = entry.findLast(CString(";"));
  return at < 0 ? entry : entry.substring(0, at);
}

}  // namespace zun
