#pragma once

// "core:attr-doubler": copies the text of its own attribute "value" into the attribute
// "attr" of every object that "target" names (blank-separated paths), each time "value"
// is set. The targets and the attribute name are fixed by init.

#include "CArray.h"
#include "CObject.h"

namespace zun {

class CAttrDoubler : public CObject {
public:
  CAttrDoubler() = default;
  ~CAttrDoubler() override = default;

  CError* init() override;
  // Copies the string form of "value" to the targets; stops at the first error.
  virtual CError* attrValue(CAttrValue* value);

  const CArray<CObject*, 8>& targets() const { return m_targets; }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

private:
  CArray<CObject*, 8> m_targets;
  // A copy taken by init: later changes of "attr" do not move the copies.
  CString m_attrName;
};

}  // namespace zun
