#include "CButton.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CDynList.h"
#include "CDynListValueList.h"
#include "CGlobalSettings.h"
#include "CSharedAttribute.h"
#include "CUIParam.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CButton";
constexpr const char* kHeader = "Sources/UI/Controls/CButton";

int32_t alignment(const CString& text, const char* middle, const char* end) {
  if (text == CString(middle)) return 0;
  if (text == CString(end)) return 1;
  return -1;
}

}  // namespace

CButton::~CButton() = default;

CObject* CButton::create() {
  return poolNew<CButton>();
}

void CButton::registerHandlers(CClassInfo* info) {
  using C = CButton;
  CFrame::registerHandlers(info);
  CClassRegistration<C, kHeader> r(info);
  r.setter<&C::attrImageSetIndex>("image-set-index");
  r.setter<&C::attrIsActive>("is-active");
  r.setter<&C::attrIsItemListEmpty>("is-item-list-empty");
  r.setter<&C::attrIsTempPushed>("is-temp-pushed");
  r.setter<&C::attrSelectedItem>("selected-item");
  r.setter<&C::attrTitle>("title");
  r.setter<&C::attrUiStyleShadowHidden>("ui-style-shadow-hidden");
  r.handler<&C::onItemListUpdated>("item-list-updated");
  r.dataHandler<&C::onPopupToggleCheckPress>("popup-toggle-check-press");
  r.handler<&C::onPopupToggleCheckRelease>("popup-toggle-check-release");
  r.handler<&C::onSharedAttrToggle>("shared-attr-toggle");
}

CError* CButton::init() {
  if (CError* e = CFrame::init()) return ZUN_LOCATION(kPath, e, getFullName());
  // The looks are view states: those the attribute pass sets come before the state
  // children and must not be lost.
  ensureStateData();
  m_sharedAttribute.init(this, CString(), CString(), nullptr, CString("shared-attribute"));
  m_globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  m_globalSettings.reportMissing = true;
  m_activityIndex = registerUIParam(CString(".ui-param-activity"), true);
  m_wheelDisabled = getAttrBool("is-mouse-wheel-disabled");
  m_isPicture = getAttrBool("is-picture");
  m_xButtonAllowed = getAttrBool("is-x-button-allowed");
  if (m_isPicture) {
    m_alignH = alignment(getAttrString("pic-alignment-h"), "center", "right");
    m_alignV = alignment(getAttrString("pic-alignment-v"), "center", "bottom");
  }
  m_inverse = getAttrBool("is-inverse");
  m_checkbox = getAttrBool("is-checkbox");
  m_rightClickAllowed = getAttrBool("is-right-click-allowed");
  if (CError* e = CDynListValueList::findList(*this, m_itemList, CString("item-list"),
                                              CString("item-list-updated"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updateItemListState()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CUIParam* CButton::activityParam() const {
  if (!hasRegistrations() || !isAllActive()) return nullptr;
  return registeredParam(m_activityIndex);
}

CError* CButton::updateDisabledState(bool explicitDisabled) {
  bool off = explicitDisabled;
  if (!off) {
    if (CUIParam* param = activityParam())
      off = !param->updateActiveState();
    else
      off = getAttrBool("is-item-list-empty");
  }
  if (CError* e = setDisabled(off)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::attrIsDisabled(CAttrValue& value) {
  return updateDisabledState(value.getBool());
}

CError* CButton::attrIsItemListEmpty(CAttrValue&) {
  return updateDisabledState(getAttrBool("is-disabled"));
}

CError* CButton::setActive(bool active, bool writeParam) {
  if (active == m_active) return nullptr;
  m_active = active;
  if (CError* e = updateShadow(m_pushed)) return ZUN_LOCATION(kPath, e, getFullName());
  if (writeParam) {
    if (CUIParam* param = activityParam()) {
      CUIParam::CValueSet v;
      v.v[0] = active ? 1.0 : 0.0;
      param->beginChange(false, CUIParam::kNoMerge, nullptr, false);
      param->setValue(0, -1, v);
      param->endChange(false);
    }
  }
  CError* e = active != m_inverse ? setState(CString("active"), false)
                                  : unsetState(CString("active"), false);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e2 = sendEvent(CString("state-changed"), false)) return ZUN_LOCATION(kPath, e2, getFullName());
  return nullptr;
}

CError* CButton::attrIsActive(CAttrValue& value) {
  return setActive(value.getBool(), true);
}

CError* CButton::onUIParamUpdate(const CUIParamUpdate& update) {
  if (update.index != m_activityIndex || !update.param) return nullptr;
  const int32_t rounded = CUIParam::roundIndex(update.param->getValue(0, -1).v[0]);
  const bool on = rounded != 0;
  if (on == m_active) return nullptr;
  if (CError* e = setAttr(CString("is-active"), CString(on ? "true" : "false"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return setActive(on, false);
}

CError* CButton::updateShadow(bool pushed) {
  const bool hidden = getAttrBool("ui-style-shadow-hidden") || pushed || (m_active && !m_checkbox);
  if (CError* e = setAttrInt(CString("is-shadow-hidden"), hidden ? 1 : 0, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::attrUiStyleShadowHidden(CAttrValue&) {
  return updateShadow(m_pushed);
}

CError* CButton::attrIsTempPushed(CAttrValue& value) {
  const bool on = value.getBool();
  if (on == m_tempPushed) return nullptr;
  m_tempPushed = on;
  CError* e = on ? setState(CString("temp-pushed"), false) : unsetState(CString("temp-pushed"), false);
  return e ? ZUN_LOCATION(kPath, e, getFullName()) : nullptr;
}

CError* CButton::attrImageSetIndex(CAttrValue& value) {
  m_imageIndex = value.getInt();
  if (m_isPicture) invalidate();
  return nullptr;
}

CError* CButton::updatePushedLook(bool) {
  return nullptr;
}

// --- Mouse --------------------------------------------------------------------------------

CError* CButton::press(const char* eventName, CAttrMap* data) {
  m_pushed = true;
  if (CError* e = runCommand(CString(eventName), data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (!m_pushed) return nullptr;  // the commands released or cancelled the press
  if (CError* e = setState(CString("pushed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updatePushedLook(true)) return ZUN_LOCATION(kPath, e, getFullName());
  return updateShadow(true);
}

CError* CButton::release(const char* eventName, CAttrMap* data) {
  m_pushed = false;
  if (CError* e = runCommand(CString(eventName), data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = unsetState(CString("pushed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updatePushedLook(false)) return ZUN_LOCATION(kPath, e, getFullName());
  return updateShadow(false);
}

CError* CButton::onMousePress(CAttrMap& data) { return press("mouse-press", &data); }
CError* CButton::onMouseRelease(CAttrMap& data) { return release("mouse-release", &data); }
CError* CButton::onMouseCancel() { return release("mouse-cancel", nullptr); }

CError* CButton::onMousePressR(CAttrMap& data) {
  return m_rightClickAllowed ? press("mouse-press-r", &data) : nullptr;
}
CError* CButton::onMouseReleaseR(CAttrMap& data) {
  return m_rightClickAllowed ? release("mouse-release-r", &data) : nullptr;
}
CError* CButton::onMouseCancelR() {
  return m_rightClickAllowed ? release("mouse-cancel-r", nullptr) : nullptr;
}

CError* CButton::onMouseEnterTop() {
  if (isDisabled()) return nullptr;
  if (m_pushed) {
    if (CError* e = setState(CString("hover pushed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = updatePushedLook(true)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = updateShadow(true)) return e;
  } else if (CError* e = setState(CString("hover"), false)) {
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = runCommand(CString("mouse-enter"), nullptr)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::onMouseExitTop() {
  if (isDisabled()) return nullptr;
  if (m_pushed) {
    if (CError* e = unsetState(CString("hover pushed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = updatePushedLook(false)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CError* e = updateShadow(false)) return e;
  } else if (CError* e = unsetState(CString("hover"), false)) {
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = runCommand(CString("mouse-exit"), nullptr)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::onMouseWheel(CAttrMap& data) {
  if (m_wheelDisabled) return nullptr;
  CGlobalSettings* settings = m_globalSettings.resolve();
  if (!settings || !settings->isMouseWheelOnLists) return nullptr;
  double delta = 0.0;
  if (CAttrMap::CNode* n = data.find(CString("delta"))) {
    delta = n->value.getDouble();
    if (!std::isfinite(delta)) delta = 0.0;
  }
  CAttrMap step;
  step.findOrInsert(CString("xbutton"))->value.setInt(delta < 0 ? 1 : 2);
  return onMouseXButtonRelease(step);
}

CError* CButton::onMouseXButtonRelease(CAttrMap& data) {
  if (m_wheelDisabled) return nullptr;
  if (CError* e = runCommand(CString("mouse-xbutton-release"), &data))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (!m_xButtonAllowed) return nullptr;
  CAttrMap::CNode* n = data.find(CString("xbutton"));
  const int32_t button = n ? n->value.getInt() : 0;
  if (button == 2) return selectNextItem(-1, true);
  if (button == 1) return selectNextItem(1, true);
  return nullptr;
}

// --- Pop-ups and the shared attribute --------------------------------------------------

CError* CButton::onPopupToggle(CAttrMap& data) {
  if (CError* e = CView::onPopupToggle(data)) return ZUN_LOCATION(kPath, e, getFullName());
  const bool open = isPopupOpen || (!localPopupWindow.isEmpty() && findObject(localPopupWindow));
  if (!open) return nullptr;
  if (CError* e = setAttr(CString("is-active"), CString("true"), true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = unsetState(CString("pushed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updatePushedLook(false)) return ZUN_LOCATION(kPath, e, getFullName());
  return updateShadow(false);
}

CError* CButton::onPopupClosed() {
  if (CError* e = CView::onPopupClosed()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttr(CString("is-active"), CString("false"), true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CButton::onSharedAttrToggle() {
  CSharedAttribute* shared = m_sharedAttribute.resolve();
  if (!shared) return nullptr;
  const CString name = shared->getAttrString("attribute");
  CAttrMap::CNode* mirrored = name.isEmpty() ? nullptr : shared->attributes().find(name);
  const bool on = mirrored && mirrored->value.getBool();
  if (CError* e = shared->setValue(CString(on ? "false" : "true"))) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Picture mode ----------------------------------------------------------------------

bool CButton::prepare() {
  if (!m_isPicture) return CFrame::prepare();
  prepareImage(m_picture, m_imageIndex, true, 0, nullptr, 1.0);
  return true;
}

void CButton::draw(CRenderSector& sector) {
  if (!m_isPicture) {
    CFrame::draw(sector);
    return;
  }
  drawImage(sector, m_picture, m_picturePos[0], m_picturePos[1], 1, false, false);
}

CError* CButton::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CFrame::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  if (m_isPicture) getAlignedImageCoords(m_imageIndex, true, m_alignH, m_alignV, 1, m_picturePos);
  return nullptr;
}

CError* CButton::updateCompactSize() {
  if (!m_isPicture) return nullptr;
  double w = 0.0, h = 0.0;
  getImageSize(m_imageIndex, true, w, h, false);
  if (CError* e = setAttrDouble(CString("compact-width"), w, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setAttrDouble(CString("compact-height"), h, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
