#pragma once

// "ui:selector-shared-attr": a selector that stores the released button's index plus
// "value-incr" in the shared attribute "shared-attribute"; "value" minus the increment
// selects a button without writing.

#include "CSelector.h"

namespace zun {

class CSharedAttribute;

class CSelectorSharedAttr : public CSelector {
public:
  CSelectorSharedAttr() = default;
  ~CSelectorSharedAttr() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  CError* selectButton(int32_t index, bool byUser) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* attrValue(CAttrValue& value);

private:
  CTarget<CSharedAttribute*> m_shared;
  int32_t m_increment = 0;
};

}  // namespace zun
