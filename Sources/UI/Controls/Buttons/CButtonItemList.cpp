// The button's item list: whether its value is undefined, the pop-up on press for long
// lists, cycling on release for short ones, and stepping to the next usable item. Every
// query reads the list anew, so a list that changed between two events is read as it is.

#include "CButton.h"
#include "CDynList.h"
#include "CValueList.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CButton";

}  // namespace

int32_t CButton::itemCount() {
  CDynListObject* list = m_itemList.resolve();
  if (!list) return -1;
  CStringList items;
  list->getItems(0, items);
  return items.count();
}

bool CButton::isUsable(CDynListObject* list, int32_t index, CString* title) {
  const CString text = list->getItemTitle(0, index);
  if (title) *title = text;
  return !list->getItemFlag(0, index) && CValueList::isTitleAvailable(text);
}

CError* CButton::updateItemListState() {
  bool empty = false;
  if (CDynListObject* list = m_itemList.resolve()) {
    CStringList items;
    list->getItems(0, items);
    if (items.count() == 0)
      empty = true;
    else if (items.count() == 1)
      empty = items.at(0) == CString("---");
  }
  const CString& title = getAttrString("title");
  const bool undefined = empty || title == CString("---") || title == CString("?");
  if (CError* e = setAttrInt(CString("is-value-undefined"), undefined ? 1 : 0, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttrInt(CString("is-item-list-empty"), empty ? 1 : 0, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::attrSelectedItem(CAttrValue&) {
  return updateItemListState();
}

CError* CButton::attrTitle(CAttrValue&) {
  return updateItemListState();
}

CError* CButton::onItemListUpdated() {
  return updateItemListState();
}

CError* CButton::onPopupToggleCheckPress(CAttrMap& data) {
  const int32_t count = itemCount();
  if (count >= 0 && count < 3) return nullptr;
  if (!localPopupWindow.isEmpty() && findObject(localPopupWindow)) return nullptr;
  if (CError* e = runEvent(CString("popup-toggle"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::onPopupToggleCheckRelease() {
  CDynListObject* list = m_itemList.resolve();
  const int32_t count = itemCount();
  if (!list || count > 2 || count <= 0) return nullptr;
  int32_t next = getAttrInt("selected-item") + 1;
  if (next >= count || next < 0) next = 0;
  if (!CValueList::isTitleAvailable(list->getItemTitle(0, next))) return nullptr;
  CAttrMap data;
  data.findOrInsert(CString("index"))->value.setInt(next);
  if (CError* e = runEvent(CString("popup-result"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::selectNextItem(int32_t step, bool combineChanges) {
  CDynListObject* list = m_itemList.resolve();
  if (!list) return nullptr;
  const int32_t count = itemCount();
  const int32_t start = getAttrInt("selected-item");
  int32_t current = start;
  CString title;
  bool found = false;
  for (int32_t remaining = count; remaining >= 1 && !found; --remaining) {
    current += step;
    if (current < 0) current = count - 1;
    if (current >= count) current = 0;
    found = isUsable(list, current, &title);
  }
  if (!found || current == start) return nullptr;
  CAttrMap data;
  data.findOrInsert(CString("combine-changes"))->value.setInt(combineChanges ? 1 : 0);
  data.findOrInsert(CString("index"))->value.setInt(current);
  data.findOrInsert(CString("text"))->value.setFromString(title);
  if (CError* e = runEvent(CString("popup-result"), data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
