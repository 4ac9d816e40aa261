#include "CDynListValueList.h"
#include "CClassRegistration.h"
#include "CListTexts.h"

#include "CValueList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CDynListValueList";

}  // namespace

CObject* CDynListValueList::create() {
  return poolNew<CDynListValueList>();
}

void CDynListValueList::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CDynListValueList, kPath> r(info);
  r.handler<&CDynListValueList::onValuesChanged>("values-changed");
}

CError* CDynListValueList::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_valueList.init(this, CString(), CString("values-changed"), nullptr, CString("value-list"));
  m_valueList.reportMissing = true;
  m_valueList.listen(CString("values-changed"), CString("values-changed"));
  return nullptr;
}

CError* CDynListValueList::onValuesChanged() {
  if (CError* e = notifyListUpdated()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CDynListValueList::getItems(int32_t listId, CStringList& items) {
  CValueList* list = m_valueList.resolve();
  if (!list) return;
  const CString& separator = list->separator();
  const CStringList& entries = list->items();
  for (int32_t i = 0; i < entries.count(); ++i) {
    const CString& entry = entries.at(i);
    const int32_t at = separator.isEmpty() ? -1 : entry.findLast(separator);
    int32_t value = i;
    if (at >= 0) {
      bool ok = false;
      const int32_t parsed = entry.substring(at + separator.length(), -1).toInt(i, &ok);
      if (ok) value = parsed;
      items.add(entry.substring(0, at));
    } else {
      items.add(entry);
    }
    item(listId, i).value = value;
  }
}

CError* CDynListValueList::findList(CObject& owner, CTarget<CDynListObject*>& target,
                                    const CString& attrName, const CString& handlerEvent,
                                    bool required) {
  const CString listName = owner.getAttrString(attrName);
  CObject* found = listName.isEmpty() ? nullptr : owner.findObject(listName);
  if (auto* valueList = dynamic_cast<CValueList*>(found)) {
    CAttrMap params;
    params.findOrInsert("value-list")->value.setFromString(valueList->getFullName());
    CDynListObject* wrapper = nullptr;
    if (CError* e = owner.createChild(&wrapper, owner.getAttrString("dynlist-value-list-tag"),
                                      CString("dynlist-value-list"), true, &params, nullptr))
      return ZUN_LOCATION(kPath, e, owner.getFullName());
    target.init(&owner, wrapper->getFullName(), handlerEvent, nullptr, CString());
  } else {
    target.init(&owner, CString(), handlerEvent, nullptr, attrName);
  }
  target.reportMissing = required;
  if (target.resolve() || !required) {
    if (!handlerEvent.isEmpty()) target.listen(CString("dynamic-list-updated"), handlerEvent);
    return nullptr;
  }
  return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                      CString("@zunstr_CControlArray_init_NoTag Name attribute '%1' refers to "
                              "invalid dynamic/value list '%2' (in '%3')."),
                      attrName, listName, owner.getFullName());
}

// --- What's new ---------------------------------------------------------------------------------

CObject* CDynListWhatsNew::create() {
  return poolNew<CDynListWhatsNew>();
}

void CDynListWhatsNew::getItems(int32_t, CStringList& items) {
  items.clear();
  CObject* shared = CObject::sharedObject();
  if (!shared) return;
  bool first = true;
  for (CObject* entry : shared->getChildren()) {
    if (!entry->getName().matchMask("whatsnew*")) continue;
    if (!first) items.add(CListTexts::ruleLine());
    first = false;
    items.add(CString("[B]Version ") + entry->getAttrString("version") + ", " +
              entry->getAttrString("date") + "[/B]");
    for (CObject* c : entry->getChildren())
      for (CObject* g : c->getChildren())
        items.add(CString("[IMG=is.button#DynListCircle:ListItemMarker] ") +
                  g->getAttrString("value"));
  }
}

}  // namespace zun
