#pragma once

// "ui:dynlist-value-list": a value list as a dynamic list. Each entry is a title and,
// after the list's last "separator-char", the item's value (the entry's position when
// there is none or it is no number). findList turns the name in a control's attribute
// into a dynamic list, wrapping a value list in one of these.

#include "CDynList.h"
#include "CTarget.h"

namespace zun {

class CValueList;

class CDynListValueList : public CDynListObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  virtual CError* onValuesChanged();
  void getItems(int32_t listId, CStringList& items) override;

  // Points target at the dynamic list named by owner's attribute attrName; a value list
  // named there gets a wrapper child "dynlist-value-list" under owner first. The owner's
  // handler handlerEvent follows the list's "dynamic-list-updated".
  static CError* findList(CObject& owner, CTarget<CDynListObject*>& target, const CString& attrName,
                          const CString& handlerEvent, bool required);

private:
  CTarget<CValueList*> m_valueList;
};

// "ui:dynlist-whats-new": the version history of the shared description.
class CDynListWhatsNew : public CDynListObject {
public:
  static CObject* create();
  void getItems(int32_t listId, CStringList& items) override;
};

}  // namespace zun
