#include "CReadOut.h"

#include "CClassRegistration.h"
#include "CParamBridge.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CReadOut";
constexpr const char* kHeader = "Sources/UI/Controls/CReadOut";

void logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

CReadOut::~CReadOut() = default;

CObject* CReadOut::create() {
  return poolNew<CReadOut>();
}

void CReadOut::registerHandlers(CClassInfo* info) {
  CTextView::registerHandlers(info);
  CClassRegistration<CReadOut, kHeader> r(info);
  r.setter<&CReadOut::attrElement>("element");
}

CError* CReadOut::init() {
  if (CError* e = CTextView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_element = -1;
  const CString bridge = getAttrString("bridge");
  const CString bridgeDef = getAttrString("bridge-def");
  const CString groupSelector = getAttrString("group-selector");
  const CString shared = getAttrString("shared-attribute");
  m_dragDisabled = getAttrBool("is-ui-param-controller-drag-disabled");
  m_unitShown = getAttrBool("is-unit-shown");
  m_sharedMode = !shared.isEmpty();
  const CString tag = getAttrString("ui-param-tag");

  if (!bridge.isEmpty() || !shared.isEmpty()) {
    CAttrMap params;
    params.findOrInsert("bridge")->value.setFromString(bridge);
    params.findOrInsert("group-selector")->value.setFromString(groupSelector);
    params.findOrInsert("shared-attribute")->value.setFromString(shared);
    const CString& sharedName = getAttrString("shared-attribute-name");
    if (!sharedName.isEmpty())
      params.findOrInsert("shared-attribute-value")
          ->value.setFromString(CString("{*/") + shared + " " + sharedName + "}");
    CUIParam* param = nullptr;
    if (CError* e = createChild(&param, tag, CString("ui-param"), true, &params, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());

    if (getAttrBool("needs-ui-param-controller")) {
      CAttrMap controllerParams;
      controllerParams.findOrInsert("is-vertical")->value.setInt(getAttrBool("is-vertical-controller") ? 1 : 0);
      controllerParams.findOrInsert("ui-param")->value.setLiteralString(param->getFullName());
      controllerParams.findOrInsert("update-fps")->value.setDouble(getAttrDouble("update-fps"));
      // The path every control's drag engine takes its active groups from: the list of
      // the owner's multi-change display, whose all-groups flag would otherwise spread
      // nothing.
      controllerParams.findOrInsert("active-audio-groups")
          ->value.setFromString(CString("^multichange-display.active-audio-groups"));
      CObject* made = nullptr;
      if (CError* e = createChild(&made, getAttrString("ui-param-controller-tag"),
                                  CString("ui-param-controller"), true, &controllerParams, nullptr))
        return ZUN_LOCATION(kPath, e, getFullName());
      m_controller = dynamic_cast<CUIParamController*>(made);
    }
  }

  if (!bridgeDef.isEmpty()) {
    CAttrMap params;
    params.findOrInsert("bridge")->value.setFromString(bridgeDef);
    params.findOrInsert("group-selector")->value.setFromString(groupSelector);
    CUIParam* param = nullptr;
    if (CError* e = createChild(&param, tag, CString("ui-param-def"), true, &params, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CReadOut::initChilds() {
  if (CError* e = CTextView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setElement(getAttrInt("element"))) return ZUN_LOCATION(kPath, e, getFullName());
  // Without a value param setElement does nothing: the readout shows its default text, and
  // is disabled unless it takes the key focus (a field to type into).
  if (!m_valueParam) {
    if (CError* e = updateDisabledState()) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = onUIParamChange(nullptr, 0, 0)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

void CReadOut::onUIParamAttach(CUIParam* param) {
  const CString name = param->getName();
  if (name == CString("ui-param"))
    m_valueParam = param;
  else if (name == CString("ui-param-def"))
    m_defaultParam = param;
}

void CReadOut::onUIParamActivate(CUIParam* param) {
  if (param == m_valueParam) logAndFree(updateDisabledState());
}

void CReadOut::onUIParamDeactivate(CUIParam* param) {
  if (param == m_valueParam) logAndFree(updateDisabledState());
}

CError* CReadOut::updateDisabledState() {
  // A readout with no parameter that takes the key focus is a field to type into (what is
  // typed becomes its title): it is not disabled for want of an element.
  const bool field = !m_valueParam && !m_sharedMode && focusable;
  const bool disabled =
      !field && (m_element < 0 || (m_valueParam && !m_valueParam->updateActiveState()));
  if (CError* e = setDisabled(disabled)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::setElement(int32_t element) {
  if (!m_valueParam || element == m_element) return nullptr;
  m_element = element;
  if (CError* e = updateDisabledState()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = onUIParamChange(m_valueParam, 0, 0)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::attrElement(CAttrValue& value) {
  return setElement(value.getInt());
}

CString CReadOut::currentText() {
  if (!m_valueParam || m_element == -1) return CString();
  CString text = m_valueParam->getValueText(m_element, -1, -1, 0);
  // The converter reads a number followed by its unit back, so the shown text is also the
  // text a commit compares with.
  if (m_unitShown && !text.isEmpty() && m_valueParam->bridge()) {
    const CString unit = m_valueParam->bridge()->unitLabel(0);
    if (!unit.isEmpty()) text = text + " " + unit;
  }
  return text;
}

CString CReadOut::defaultParamText() {
  if (!m_defaultParam || m_element == -1) return CString();
  return m_defaultParam->getValueText(m_element, -1, -1, 0);
}

CError* CReadOut::onUIParamChange(CUIParam*, int32_t, int32_t) {
  CString text = currentText();
  if (text.isEmpty()) text = getAttrString("default-value");
  if (text.isEmpty()) text = defaultParamText();
  m_valueText = text;
  if (CError* e = setAttrLiteral(CString("title"), text, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::onTextChanged() {
  const CString firstParagraph = wrapper ? wrapper->paragraph(0).text : CString();
  if (m_valueParam) {
    CString current = currentText();
    CString typed = firstParagraph.isEmpty() ? CString(getAttrString("default-value")) : firstParagraph;
    const CString shown = m_defaultParam && current.isEmpty() ? defaultParamText() : current;
    if (CError* e = setAttrLiteral(CString("title"), shown, true)) return ZUN_LOCATION(kPath, e, getFullName());
    if (!(typed == current)) {
      m_valueParam->beginChange(false, CUIParam::kNoMerge, nullptr, false);
      m_valueParam->setValueText(m_element, typed, 0);
      m_valueParam->endChange(false);
    }
  } else if (!m_sharedMode) {
    if (CError* e = setAttrLiteral(CString("title"), firstParagraph, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = CTextView::onTextChanged()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseMove(CAttrMap& data) {
  if (m_controller && !m_dragDisabled)
    m_controller->drag(textcontrol::flag(data, "is-shift"), false, true);
  if (CError* e = CTextView::onMouseMove(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::onMousePress(CAttrMap& data) {
  if (m_controller && !m_dragDisabled) m_controller->beginDrag(1, m_element, 1);
  if (CError* e = CTextView::onMousePress(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseRelease(CAttrMap& data) {
  if (m_controller && !m_dragDisabled) m_controller->endDrag();
  if (CError* e = CTextView::onMouseRelease(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::endGesture(bool right) {
  if (!right && m_controller && !m_dragDisabled) m_controller->endDrag();
  if (CError* e = CTextView::endGesture(right)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOut::onMouseWheel(CAttrMap& data) {
  if (m_controller)
    m_controller->onWheel(m_element, 1, textcontrol::flag(data, "is-shift"),
                          textcontrol::number(data, "delta"));
  if (CError* e = CTextView::onMouseWheel(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
