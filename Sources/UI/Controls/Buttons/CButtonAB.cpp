#include "CButtonAB.h"

#include "CClassRegistration.h"
#include "CPluginControl.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CButtonAB";
constexpr const char* kHeader = "Sources/UI/Controls/CButtonAB";

}  // namespace

CButtonAB::~CButtonAB() = default;

CObject* CButtonAB::create() {
  return poolNew<CButtonAB>();
}

void CButtonAB::registerHandlers(CClassInfo* info) {
  CButton::registerHandlers(info);
  CClassRegistration<CButtonAB, kHeader> r(info);
  r.handler<&CButtonAB::onCopyButtonReady>("copy-button-ready");
}

CError* CButtonAB::init() {
  if (CError* e = CButton::init()) return ZUN_LOCATION(kPath, e, getFullName());
  tolerateAbsent = true;
  m_abIndex = registerUIParam(CString(".ui-param-ab-state"), true);
  m_copyButton.init(this, CString(), CString(), nullptr, CString("copy-button-path"));
  if (!m_copyButton.resolve()) {
    const CString& path = getAttrString("copy-button-path");
    if (!path.isEmpty())
      listenObject(resolvePathName(path), CString("view-ready"), CString("copy-button-ready"));
  }
  if (CError* e = findObjectChecked(&m_pluginControl, CString("ui.plugin-control")))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButtonAB::initChilds() {
  if (CError* e = CButton::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked(&m_labels, CString(".labels"))) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked(&m_labelA, CString(".labels.a"))) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectChecked(&m_labelB, CString(".labels.b"))) return ZUN_LOCATION(kPath, e, getFullName());
  return setABState(m_isA, false);
}

CError* CButtonAB::onCopyButtonReady() {
  return setABState(m_isA, false);
}

CError* CButtonAB::setABState(bool isA, bool notify) {
  if (isA != m_isA) {
    const bool wasA = m_isA;
    m_isA = isA;
    if (notify) {
      CUIParam* param = hasRegistrations() && isAllActive() ? registeredParam(m_abIndex) : nullptr;
      CUIParam::CValueSet before;
      if (param) {
        before = param->getValue(0, -1);
        CUIParam::CValueSet v;
        v.v[0] = isA ? 0.0 : 1.0;
        param->setValue(0, -1, v);
      }
      if (CError* e = m_pluginControl ? m_pluginControl->runEvent(CString("on-ab")) : nullptr) {
        // The exchange did not happen: take the state and the parameter back.
        m_isA = wasA;
        if (param) param->setValue(0, -1, before);
        return ZUN_LOCATION(kPath, e, getFullName());
      }
    }
  }
  if (CError* e = applyLook()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButtonAB::applyLook() {
  const CString state("b-state");
  CButton* copy = m_copyButton.resolve();
  if (m_isA) {
    if (CError* e = unsetState(state, true)) return e;
    if (copy)
      if (CError* e = copy->unsetState(state, true)) return e;
  } else {
    if (CError* e = setState(state, true)) return e;
    if (copy)
      if (CError* e = copy->setState(state, true)) return e;
  }
  if (m_labelA && m_labelB) {
    if (CError* e = m_labelA->setAttr(CString("color"), CString(m_isA ? "Selection" : "ButtonAB"), true))
      return e;
    if (CError* e = m_labelB->setAttr(CString("color"), CString(m_isA ? "ButtonAB" : "Selection"), true))
      return e;
  }
  return nullptr;
}

CError* CButtonAB::onMouseRelease(CAttrMap& data) {
  if (CError* e = setABState(!m_isA, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = CButton::onMouseRelease(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButtonAB::onUIParamUpdate(const CUIParamUpdate& update) {
  if (CError* e = CButton::onUIParamUpdate(update)) return ZUN_LOCATION(kPath, e, getFullName());
  if (update.index != m_abIndex || !update.param) return nullptr;
  const int32_t rounded = CUIParam::roundIndex(update.param->getValue(0, -1).v[0]);
  return setABState(rounded == 0, false);
}

CError* CButtonAB::updatePushedLook(bool pushed) {
  if (!m_labels) return nullptr;
  const CString border(pushed ? "LT1 BR-1" : "");
  for (CView* label : {m_labelA, m_labelB})
    if (label)
      if (CError* e = label->setAttr(CString("outer-border"), border, true))
        return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
