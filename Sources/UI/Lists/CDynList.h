#pragma once

// Dynamic lists: the item source of pop-up lists, selectors, buttons and text views.
// Lists are addressed by a 32-bit id; the list shown first is the sub-list of id -1; an
// item may open a sub-list. Providers name the current item, the parameters that choosing
// an item adds to the pop-up result, and per item an integer value and an unavailable
// flag (the item cache, filled while the titles are produced). A consumer that rebuilds a
// list erases that list's cache entry first, then asks for the titles.

#include <cstdint>

#include "CCheckedObject.h"
#include "CError.h"
#include "CMap.h"
#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CDynList : public CCheckedObject {
public:
  struct CItem {
    int32_t value = -1;
    bool unavailable = false;
  };
  using CItems = CMap<int32_t, CItem>;

  virtual ~CDynList() = default;

  // --- Provider operations (in slot order) -------------------------------------------------
  // Index of the current item of the list; -1 when none.
  virtual int32_t getActiveItem(int32_t listId) {
    (void)listId;
    return -1;
  }
  // The parameters that choosing the item adds to the pop-up result.
  virtual CError* getItemParams(int32_t listId, int32_t itemIndex, CStringMap& params) {
    (void)listId, (void)itemIndex;
    params.clear();
    return nullptr;
  }
  // The list the item opens, -1 for a leaf; list -1 names the list shown first.
  virtual int32_t getSubListId(int32_t listId, int32_t itemIndex) {
    (void)itemIndex;
    return listId == -1 ? 0 : -1;
  }
  // Appends the titles of the list's items, in display order.
  virtual void getItems(int32_t listId, CStringList& items) = 0;
  // Fills the item cache of the list.
  virtual void prepareItems(int32_t listId) {
    CStringList scratch;
    getItems(listId, scratch);
  }

  // --- Item cache ------------------------------------------------------------------------
  // The unavailable flag of an item (the list is prepared first when it has no entry).
  bool getItemFlag(int32_t listId, int32_t itemIndex);
  // The value of an item, -1 when the list or the item is missing.
  int32_t getItemValue(int32_t listId, int32_t itemIndex);
  // The first item whose value is value, -1 when none.
  int32_t findItemIndex(int32_t listId, int32_t value);
  // Title of an item, empty outside the list.
  CString getItemTitle(int32_t listId, int32_t itemIndex);
  void clearItems(int32_t listId) { m_items.remove(listId); }
  void clearAllItems() { m_items.clear(); }
  // The record of an item, made when missing (providers write while producing items).
  CItem& item(int32_t listId, int32_t itemIndex) {
    return m_items.findOrInsert(listId)->value.findOrInsert(itemIndex)->value;
  }
  const CMap<int32_t, CItems>& itemCache() const { return m_items; }

private:
  void ensurePrepared(int32_t listId);

  CMap<int32_t, CItems> m_items;
};

// A dynamic list in the object tree.
class CDynListObject : public CObject, public CDynList {
public:
  // Empties the item cache and sends "dynamic-list-updated".
  CError* notifyListUpdated();
};

}  // namespace zun
