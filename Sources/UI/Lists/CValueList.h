#pragma once

// "ui:value-list-manual": an ordered list of entries for selectors, text views and the
// dynamic-list wrapper. Each entry is kept whole (items) and as shown (titles: cut
// before the last "separator-char"). rebuild puts the empty entry "---"
// ("add-empty-value"), the manual items ("is-add-manual-items") and what updateValues
// fills, cuts to "max-capacity" entries after the fixed ones, and sends "values-changed"
// only when something changed; setValues replaces both lists from code and always sends
// it. "value-list-ready" is sent once, after the first build. Editor thread only.

#include <cstdint>

#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CValueList : public CObject {
public:
  static constexpr const char* kEmptyValue = "---";

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;

  // --- Handlers and the fill step (in slot order) ---------------------------------------
  virtual CError* attrMaxCapacity(CAttrValue& value);
  virtual CError* onUpdateValues();
  // Appends this list's own entries to entries: here the manual items, unless rebuild
  // placed them already.
  virtual CError* updateValues(CStringList& entries);

  CError* rebuild();
  CError* setValues(const CStringList& values);

  const CStringList& titles() const { return m_titles; }
  const CStringList& items() const { return m_items; }
  const CString& separator() const { return m_separator; }
  int32_t fixedCount() const { return m_fixedCount; }
  int32_t maxCapacity() const { return m_maxCapacity; }

  // One string per manual paragraph among the children of object: "content" adds its
  // "value", "ui:textview-br" adds "[BR]", "ui:textview-p" adds its "content", ends the
  // item and contributes its own children as the next ones.
  static void collectManualItems(CObject* object, CStringList& out);
  // The title with "[N/A]" taken off (available) or put in front (unavailable); the rule
  // line and titles already marked stay as they are.
  static CString setTitleAvailable(const CString& title, bool available);
  static bool isTitleAvailable(const CString& title);

private:
  static void collectInto(CObject* object, CStringList& out, CString& pending);

  int32_t m_fixedCount = 0;
  bool m_addEmptyValue = false;
  bool m_addManualItems = false;
  int32_t m_maxCapacity = 0;
  CString m_separator;
  CStringList m_titles;
  CStringList m_items;
};

}  // namespace zun
