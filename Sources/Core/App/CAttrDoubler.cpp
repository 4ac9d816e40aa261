#include "CAttrDoubler.h"

#include "CClassRegistration.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CAttrDoubler";

}  // namespace

CObject* CAttrDoubler::create() {
  return poolNew<CAttrDoubler>();
}

void CAttrDoubler::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CAttrDoubler, kPath> r(info);
  r.setter<&CAttrDoubler::attrValue>("value");
}

CError* CAttrDoubler::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  CStringList names;
  CString(getAttrString("target")).split(names, ' ', true, true);
  if (names.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAttrDoubler_init_NoTargets No target objects "
                                "specified."));
  for (CString* name : names) {
    CObject* found = findObject(*name);
    if (!found)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CAttrDoubler_init_TargetNotFound Target object '%1' "
                                  "not found."),
                          *name);
    m_targets.add(found);
  }
  m_attrName = getAttrString("attr");
  return nullptr;
}

CError* CAttrDoubler::attrValue(CAttrValue* /*value*/) {
  if (m_targets.isEmpty()) return nullptr;
  // The text is taken once: a target's setter may change this object's attributes.
  const CString text = getAttrString("value");
  const CString attr = m_attrName;
  for (CObject* target : m_targets) {
    if (CError* e = target->setAttr(attr, text, true)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

}  // namespace zun
