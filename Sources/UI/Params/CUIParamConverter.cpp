#include "CUIParamConverter.h"

#include <cstdint>

#include "CAudioParamChange.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CUIParamConverter";
}  // namespace

CObject* CUIParamConverter::create() {
  return poolNew<CUIParamConverter>();
}

CError* CUIParamConverter::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_ignoreNegative = getAttrBool("is-ignore-negative");
  m_integer = getAttrBool("is-integer");
  return nullptr;
}

CError* CUIParamConverter::onUIParamChange(CUIParam* param, int32_t first, int32_t) {
  CObject* target = nullptr;
  if (CError* e = findObjectByAttr<CObject>(&target, CString("target"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  const double value = param->getValue(first, -1).v[0];
  const CString attr = getAttrString("attr");
  CError* e = nullptr;
  if (m_integer) {
    // Kept within 32 bits before and after the increment.
    int64_t n = paramRound(value);
    n = n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : n);
    n += getAttrInt("incr");
    if (m_ignoreNegative && n < 0) return nullptr;
    n = n < INT32_MIN ? INT32_MIN : (n > INT32_MAX ? INT32_MAX : n);
    e = target->setAttrInt(attr, int32_t(n), true);
  } else {
    e = target->setAttrDouble(attr, value + getAttrDouble("incr"), true);
  }
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
