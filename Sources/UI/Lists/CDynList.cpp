#include "CDynList.h"

namespace zun {

namespace {
constexpr const char* kObjectPath = "Sources/UI/CDynListObject";
}  // namespace

void CDynList::ensurePrepared(int32_t listId) {
  if (!m_items.find(listId)) prepareItems(listId);
}

bool CDynList::getItemFlag(int32_t listId, int32_t itemIndex) {
  ensurePrepared(listId);
  auto* list = m_items.find(listId);
  auto* entry = list ? list->value.find(itemIndex) : nullptr;
  return entry && entry->value.unavailable;
}

int32_t CDynList::getItemValue(int32_t listId, int32_t itemIndex) {
  ensurePrepared(listId);
  auto* list = m_items.find(listId);
  auto* entry = list ? list->value.find(itemIndex) : nullptr;
  return entry ? entry->value.value : -1;
}

int32_t CDynList::findItemIndex(int32_t listId, int32_t value) {
  ensurePrepared(listId);
  auto* list = m_items.find(listId);
  if (!list) return -1;
  for (auto& entry : list->value)
    if (entry.value.value == value) return entry.key;
  return -1;
}

CString CDynList::getItemTitle(int32_t listId, int32_t itemIndex) {
  CStringList items;
  getItems(listId, items);
  return itemIndex >= 0 && itemIndex < items.count() ? items.at(itemIndex) : CString();
}

CError* CDynListObject::notifyListUpdated() {
  clearAllItems();
  if (CError* e = sendEvent(CString("dynamic-list-updated"), false))
    return ZUN_LOCATION(kObjectPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
