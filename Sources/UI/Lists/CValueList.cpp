#include "CValueList.h"
#include "CClassRegistration.h"
#include "CListTexts.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CValueList";
constexpr const char* kHeader = "Sources/UI/CValueList";

}  // namespace

CObject* CValueList::create() {
  return poolNew<CValueList>();
}

void CValueList::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CValueList, kHeader, CRegErrors::kLocatedNamed> r(info);
  r.setter<&CValueList::attrMaxCapacity>("max-capacity");
  r.handler<&CValueList::onUpdateValues>("update-values");
}

CError* CValueList::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_addEmptyValue = getAttrBool("add-empty-value");
  m_addManualItems = getAttrBool("is-add-manual-items");
  m_separator = getAttrString("separator-char");
  return nullptr;
}

CError* CValueList::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = rebuild()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = sendEvent(CString("value-list-ready"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CValueList::attrMaxCapacity(CAttrValue& value) {
  const int32_t capacity = value.getInt();
  if (capacity == m_maxCapacity) return nullptr;
  m_maxCapacity = capacity;
  return rebuild();
}

CError* CValueList::onUpdateValues() {
  return rebuild();
}

CError* CValueList::updateValues(CStringList& entries) {
  if (!m_addManualItems) collectManualItems(this, entries);
  return nullptr;
}

CError* CValueList::rebuild() {
  CStringList working;
  if (m_addEmptyValue) working.add(CString(kEmptyValue));
  if (m_addManualItems) collectManualItems(this, working);
  m_fixedCount = working.count();
  if (CError* e = updateValues(working)) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_maxCapacity > 0 && working.count() > m_maxCapacity + m_fixedCount)
    working.setCount(m_maxCapacity + m_fixedCount);
  CStringList items(working);
  if (!m_separator.isEmpty())
    for (int32_t i = 0; i < working.count(); ++i) {
      const int32_t at = working.at(i).findLast(m_separator);
      if (at >= 0) working.at(i) = working.at(i).substring(0, at);
    }
  bool same = m_titles.count() == working.count() && m_items.count() == items.count();
  for (int32_t i = 0; same && i < working.count(); ++i)
    same = m_titles.at(i) == working.at(i) && m_items.at(i) == items.at(i);
  if (same) return nullptr;
  m_titles = working;
  m_items = items;
  if (CError* e = sendEvent(CString("values-changed"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CValueList::setValues(const CStringList& values) {
  m_titles = values;
  m_items = values;
  if (CError* e = sendEvent(CString("values-changed"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CValueList::collectInto(CObject* object, CStringList& out, CString& pending) {
  for (CObject* child : object->getChildren()) {
    const CString& tag = child->getTypeTag();
    if (tag == CString("content")) {
      pending.append(child->getAttrString("value"));
    } else if (tag == CString("ui:textview-br")) {
      pending.append(CString("[BR]"));
    } else if (tag == CString("ui:textview-p")) {
      pending.append(child->getAttrString("content"));
      if (!pending.isEmpty()) {
        out.add(pending);
        pending = CString();
      }
      // The paragraph's own children form the next item.
      collectManualItems(child, out);
    }
  }
}

void CValueList::collectManualItems(CObject* object, CStringList& out) {
  CString pending;
  collectInto(object, out, pending);
  if (!pending.isEmpty()) out.add(pending);
}

// The rule line of lists and menus is never marked unavailable.
bool CValueList::isTitleAvailable(const CString& title) {
  return !(title == CListTexts::ruleLine()) && !CListTexts::isMarkedUnavailable(title);
}

CString CValueList::setTitleAvailable(const CString& title, bool available) {
  const bool marked = CListTexts::isMarkedUnavailable(title);
  if (available && marked) return title.substring(CListTexts::unavailable().length(), -1);
  if (!available && !marked && !(title == CListTexts::ruleLine())) return CListTexts::unavailable() + title;
  return title;
}

}  // namespace zun
