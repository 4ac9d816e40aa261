#pragma once

// "ui:selector-fps": a selector whose button titles are numbers; a released button's
// title is stored in the shared attribute "shared-attribute", and "value" (usually a live
// reference to that stored value) selects the button whose title reads as that number,
// without writing.

#include "CSelector.h"

namespace zun {

class CSharedAttribute;

class CSelectorFPS : public CSelector {
public:
  CSelectorFPS() = default;
  ~CSelectorFPS() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* initChilds() override;
  CError* selectButton(int32_t index, bool byUser) override;

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* attrValue(CAttrValue& value);

  CError* updateFromValue();

private:
  CTarget<CSharedAttribute*> m_shared;
};

}  // namespace zun
