// The quick preset selector's stored lists, their entries, choosing and stepping.

#include "CAudioInterfaceClient.h"
#include "CListTexts.h"
#include "CDynListPresets.h"
#include "CParamBridge.h"
#include "CQuickPresetSelector.h"
#include "CUIParam.h"
#include "CValueList.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CQuickPresetSelector";

const char* const kListNames[2] = {"preset-list", "preset-list-user"};

// An integer of the event data; def when absent or not a number.
int32_t intOf(CAttrMap& data, const char* key, int32_t def) {
  CAttrMap::CNode* node = data.find(CString(key));
  if (!node) return def;
  CAttrValue& v = node->value;
  if (v.kind() == CAttrValue::kInt || v.kind() == CAttrValue::kBool) return v.getInt();
  return v.getString().toInt(def);
}

void appendAll(CStringList& to, const CStringList& from) {
  for (int32_t i = 0; i < from.count(); ++i) to.add(from.at(i));
}

}  // namespace

CError* CQuickPresetSelector::loadBankList(const CString& itemName, EList which, bool reload) {
  // The banks and their titles change only when the whole item reads, so old titles never
  // stand for another list's presets.
  bool taken = false;
  if (CError* e = CDynListPresets::readStoredBanks(store(), itemName, reload, m_banks[which], &taken))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (!taken) return nullptr;
  if (CError* e = rebuildItemTitles(which)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::rebuildItemTitles(EList which) {
  CStringList& titles = m_titles[which];
  titles.clear();
  // A list stored with no bank offers nothing (its former titles would choose nothing).
  if (m_banks[which].count() > 0) {
    const CAudioPresetBank& first = *m_banks[which][0];
    for (int32_t i = 0; i < first.count(); ++i) titles.add(CDynListPresets::displayTitle(first.at(i)->name));
  }
  clearAllItems();
  if (CError* e = sendEvent(CString("dynamic-list-updated"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CQuickPresetSelector::onSharedBanksUpdate() {
  for (CError* e : {loadBankList(getAttrString("store-name"), kShared, false),
                    loadBankList(getAttrString("store-name-user"), kUser, false)}) {
    CError::log(e);
    CError::free(e);
  }
  return nullptr;
}

void CQuickPresetSelector::getItems(int32_t listId, CStringList& items) {
  if (listId != 0) return;
  appendAll(items, m_titles[kShared]);
  if (m_titles[kUser].count() == 0) return;
  items.add(CListTexts::ruleLine());
  appendAll(items, m_titles[kUser]);
}

CError* CQuickPresetSelector::getItemParams(int32_t listId, int32_t index, CStringMap& params) {
  params.clear();
  if (listId != 0 || index < 0) return nullptr;
  const int32_t n = m_titles[kShared].count();
  const bool user = index >= n;
  params.findOrInsert(CString("selected-list"))->value = CString(kListNames[user ? kUser : kShared]);
  // The rule line takes position n.
  params.findOrInsert(CString("selected-index"))->value = CString::fromInt(user ? index - n - 1 : index);
  return nullptr;
}

CError* CQuickPresetSelector::activate(EList which, int32_t index) {
  const CPtrList<CAudioPresetBank>& banks = m_banks[which];
  if (m_listenId == kNoListen || banks.count() == 0) return nullptr;
  const CAudioPresetBank& first = *banks[0];
  if (index < 0 || index >= first.count()) return nullptr;
  CUIParam* param = titleParam();
  uint32_t group = CParamInterfaceClient::kAllPresetGroups;
  if (!(param->bridge() && param->isActive() && param->bridge()->isSingleGroup())) group = uint32_t(param->group());
  if (CAudioInterfaceClient* client = m_client.get()) client->activatePreset(m_listenId, *first.at(index), group);
  return nullptr;
}

CError* CQuickPresetSelector::onPopupResult(CAttrMap& data) {
  if (CError* e = CButton::onPopupResult(data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (!titleParam())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CQuickPresetSelector_onPopupResult_NoParam No 'title' parameter."));
  CAttrMap::CNode* list = data.find(CString("selected-list"));
  const bool user = list && list->value.getString() == CString(kListNames[kUser]);
  return activate(user ? kUser : kShared, intOf(data, "selected-index", -1));
}

CError* CQuickPresetSelector::selectNextItem(int32_t step, bool combineChanges) {
  CStringList combined(m_titles[kShared]);
  appendAll(combined, m_titles[kUser]);
  CUIParam* param = titleParam();
  if (!param)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CQuickPresetSelector_selectNextItem_NoParam No 'title' parameter."));
  const CString text = param->getValueText(0, 0, -1, 0);
  const int32_t count = combined.count();
  int32_t p = m_stepPosition;
  // The remembered position stays while its title is the one shown, so equal titles are
  // stepped past.
  if (!(p >= 0 && p < count && combined.at(p) == text)) {
    p = combined.indexOf(text);
    if (p < 0) p = 0;
  }
  p += step;
  if (p < 0) p = count - 1;
  if (p >= count) p = 0;
  m_stepPosition = p;
  CAttrMap data;
  data.findOrInsert(CString("index"))->value.setInt(p);
  data.findOrInsert(CString("combine-changes"))->value.setInt(combineChanges ? 1 : 0);
  const int32_t n = m_titles[kShared].count();
  data.findOrInsert(CString("selected-list"))->value.setLiteralString(CString(kListNames[p < n ? kShared : kUser]));
  data.findOrInsert(CString("selected-index"))->value.setInt(p < n ? p : p - n);
  if (CError* e = runEvent(CString("popup-result"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
