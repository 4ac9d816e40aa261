#include "CSelectorFPS.h"

#include "CButton.h"
#include "CClassRegistration.h"
#include "CSharedAttribute.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSelectorFPS";
constexpr const char* kHeader = "Sources/UI/Controls/CSelectorFPS";

}  // namespace

CSelectorFPS::~CSelectorFPS() = default;

CObject* CSelectorFPS::create() {
  return poolNew<CSelectorFPS>();
}

void CSelectorFPS::registerHandlers(CClassInfo* info) {
  CSelector::registerHandlers(info);
  CClassRegistration<CSelectorFPS, kHeader> r(info);
  r.setter<&CSelectorFPS::attrValue>("value");
}

CError* CSelectorFPS::initChilds() {
  if (CError* e = CSelector::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_shared.init(this, CString(), CString(), nullptr, CString("shared-attribute"));
  if (CError* e = updateFromValue()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorFPS::attrValue(CAttrValue&) {
  return updateFromValue();
}

CError* CSelectorFPS::updateFromValue() {
  const int32_t value = getAttrInt("value");
  int32_t found = -1;
  for (int32_t i = 0; i < buttonCount() && found < 0; ++i)
    if (button(i)->getAttrString("title").toInt(0) == value) found = i;
  if (CError* e = setAttrInt(CString("active-button"), found, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSelectorFPS::selectButton(int32_t index, bool byUser) {
  const int32_t before = m_activeIndex;
  if (CError* e = CSelector::selectButton(index, byUser)) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_activeIndex == before || !byUser) return nullptr;
  CSharedAttribute* shared = m_shared.resolve();
  if (!shared || index < 0 || index >= buttonCount()) return nullptr;
  if (CError* e = shared->setValue(button(index)->getAttrString("title"))) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
