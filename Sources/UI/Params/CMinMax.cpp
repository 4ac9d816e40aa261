#include "CMinMax.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CMinMax";

double displayValue(CUIParam* p) {
  return p->normalizedToDisplay(0, p->getNormalizedValue(0, -1).v[0]);
}

}  // namespace

CObject* CMinMax::create() {
  return poolNew<CMinMax>();
}

void CMinMax::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CMinMax, kPath> r(info);
  r.setter<&CMinMax::attrMin>("min");
  r.setter<&CMinMax::attrMax>("max");
  r.setter<&CMinMax::attrScalePower>("scale-power");
}

bool CMinMax::isSame(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

CError* CMinMax::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_log = getAttrBool("is-log");
  return nullptr;
}

CError* CMinMax::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = sendEvent(CString("min-max-ready"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CMinMax::onUIParamAttach(CUIParam* param) {
  const CString name = param->getName();
  if (name == CString("ui-param-min"))
    m_minParam = param;
  else if (name == CString("ui-param-max"))
    m_maxParam = param;
  else if (name == CString("ui-param-param-min-max"))
    m_rangeParam = param;
}

void CMinMax::setActive(CUIParam* param, bool active) {
  if (param == m_minParam)
    m_minActive = active;
  else if (param == m_maxParam)
    m_maxActive = active;
  else if (param == m_rangeParam)
    m_rangeActive = active;
  else
    return;
  if (CError* e = updateMinMax()) {
    CError::log(e);
    CError::free(e);
  }
}

void CMinMax::onUIParamActivate(CUIParam* param) {
  setActive(param, true);
}

void CMinMax::onUIParamDeactivate(CUIParam* param) {
  setActive(param, false);
}

CError* CMinMax::onUIParamChange(CUIParam*, int32_t, int32_t) {
  if (CError* e = updateMinMax()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CMinMax::updateMinMax() {
  double lo = 0.0, hi = 0.0;
  if (m_rangeParam) {
    if (m_rangeActive)
      if (CParamBridge* b = m_rangeParam->bridge()) {
        lo = b->normalizedToDisplay(0, 0.0);
        hi = b->normalizedToDisplay(0, 1.0);
      }
  } else if (m_minParam && m_maxParam) {
    if (m_minActive && m_maxActive) {
      lo = displayValue(m_minParam);
      hi = displayValue(m_maxParam);
    }
  } else {
    return nullptr;
  }
  if (isSame(lo, m_min) && isSame(hi, m_max)) return nullptr;
  m_min = lo;
  m_max = hi;
  if (CError* e = sendEvent(CString("min-max-update"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CMinMax::setField(double& field, CAttrValue& value) {
  double v = value.getDouble();
  if (!std::isfinite(v)) v = 0.0;
  if (isSame(v, field)) return nullptr;
  field = v;
  if (CError* e = sendEvent(CString("min-max-update"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CMinMax::attrMin(CAttrValue& value) {
  return setField(m_min, value);
}

CError* CMinMax::attrMax(CAttrValue& value) {
  return setField(m_max, value);
}

CError* CMinMax::attrScalePower(CAttrValue& value) {
  return setField(m_scalePower, value);
}

}  // namespace zun
