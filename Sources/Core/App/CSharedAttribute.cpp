#include "CSharedAttribute.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Core/CSharedAttribute";

bool numberOf(const CString& text, double& v) {
  bool ok = false;
  v = text.isWide() ? CString::parseDouble(text.wideData(), &ok) : CString::parseDouble(text.narrowData(), &ok);
  return ok && std::isfinite(v);
}

}  // namespace

CSharedAttribute::CSharedAttribute() : m_listener(this, "update") {}

CSharedAttribute::~CSharedAttribute() {
  m_listener.detach();
}

CObject* CSharedAttribute::create() {
  return poolNew<CSharedAttribute>();
}

void CSharedAttribute::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CSharedAttribute, kPath, CRegErrors::kPassed> r(info);
  r.handler<&CSharedAttribute::loadValue>("update");
}

CError* CSharedAttribute::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString type = getAttrString("storage-type");
  if (type == CString("local"))
    m_store = CAppData::local();
  else if (type == CString("group"))
    m_store = CAppData::group();
  else if (type == CString("global"))
    m_store = CAppData::global();
  else
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CSharedAttribute_init_InvalidStorageType Invalid "
                                "storage type \"%1\" specified."),
                        type);
  m_attributeName = getAttrString("attribute");
  if (m_attributeName.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CSharedAttribute_init_NoAttribute No attached "
                                "attribute name specified."));
  m_dataName = getAttrString("data-name");
  if (m_dataName.isEmpty()) m_dataName = getName();
  m_defaultValue = getAttrString("def-value");
  m_listener.attachTo(m_store, m_dataName);
  if (CError* e = loadValue()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CSharedAttribute::deinit() {
  m_listener.detach();
  CObject::deinit();
}

CError* CSharedAttribute::loadValue() {
  // A value stored out of range (by hand, or by an older build) reads as its bound.
  const CString text = held(CAppData::readString(m_store, m_dataName, m_defaultValue));
  if (CError* e = setAttr(m_attributeName, text, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CSharedAttribute::setValue(const CString& value) {
  CAppData::writeString(m_store, m_dataName, held(value), this);
  return nullptr;
}

bool CSharedAttribute::range(double& lo, double& hi) {
  return numberOf(getAttrString("min-value"), lo) && numberOf(getAttrString("max-value"), hi) && lo <= hi;
}

CString CSharedAttribute::held(const CString& value) {
  double lo = 0.0, hi = 0.0, v = 0.0;
  if (!range(lo, hi)) return value;
  if (!numberOf(value, v)) return m_defaultValue;
  if (v < lo) return getAttrString("min-value");
  if (v > hi) return getAttrString("max-value");
  return value;
}

}  // namespace zun
