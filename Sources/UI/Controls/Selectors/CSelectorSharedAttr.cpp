#include "CSelectorSharedAttr.h"

#include "CClassRegistration.h"
#include "CSharedAttribute.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSelectorSharedAttr";
constexpr const char* kHeader = "Sources/UI/Controls/CSelectorSharedAttr";

}  // namespace

CSelectorSharedAttr::~CSelectorSharedAttr() = default;

CObject* CSelectorSharedAttr::create() {
  return poolNew<CSelectorSharedAttr>();
}

void CSelectorSharedAttr::registerHandlers(CClassInfo* info) {
  CSelector::registerHandlers(info);
  CClassRegistration<CSelectorSharedAttr, kHeader> r(info);
  r.setter<&CSelectorSharedAttr::attrValue>("value");
}

CError* CSelectorSharedAttr::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_increment = getAttrInt("value-incr");
  return nullptr;
}

CError* CSelectorSharedAttr::initChilds() {
  if (CError* e = CSelector::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_shared.init(this, CString(), CString(), nullptr, CString("shared-attribute"));
  if (CError* e = setAttrInt(CString("active-button"), getAttrInt("value") - m_increment, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorSharedAttr::attrValue(CAttrValue& value) {
  if (CError* e = setAttrInt(CString("active-button"), value.getInt() - m_increment, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorSharedAttr::selectButton(int32_t index, bool byUser) {
  const int32_t before = m_activeIndex;
  if (CError* e = CSelector::selectButton(index, byUser)) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_activeIndex == before || !byUser) return nullptr;
  CSharedAttribute* shared = m_shared.resolve();
  if (!shared || index < 0 || index >= buttonCount()) return nullptr;
  if (CError* e = shared->setValue(CString::fromInt(index + m_increment))) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
