#include "CViewBaseCtlEvents.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewBaseCtlEvents";
constexpr const char* kHeader = "Sources/UI/CViewBaseCtlEvents";

CError* ctlLocated(CError* e, const CString& context) {
  return e ? ZUN_LOCATION(kPath, e, context) : nullptr;
}

template <CError* (CViewBaseCtlEvents::*Handler)()>
CError* ctlPlain(CObject* o) {
  if (CError* e = (static_cast<CViewBaseCtlEvents*>(o)->*Handler)())
    return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

template <CError* (CViewBaseCtlEvents::*Handler)(CAttrMap&)>
CError* ctlWithData(CObject* o, CAttrMap* data) {
  if (CError* e = (static_cast<CViewBaseCtlEvents*>(o)->*Handler)(*data))
    return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

CError* clickThroughThunk(CObject* o, CAttrValue* v) {
  if (CError* e = static_cast<CViewBaseCtlEvents*>(o)->attrIsClickThrough(*v))
    return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

}  // namespace

void CViewBaseCtlEvents::registerHandlers(CClassInfo* info) {
  using C = CViewBaseCtlEvents;
  CViewBaseState::registerHandlers(info);
  info->addSetter("is-click-through", &clickThroughThunk);
  info->addHandler("blur", &ctlPlain<&C::onBlur>);
  info->addDataHandler("focus", &ctlWithData<&C::onFocus>);
  info->addDataHandler("key-press", &ctlWithData<&C::onKeyPress>);
  info->addDataHandler("key-release", &ctlWithData<&C::onKeyRelease>);
  info->addHandler("mouse-cancel", &ctlPlain<&C::onMouseCancel>);
  info->addHandler("mouse-cancel-r", &ctlPlain<&C::onMouseCancelR>);
  info->addHandler("mouse-enter", &ctlPlain<&C::onMouseEnter>);
  info->addHandler("mouse-enter-top", &ctlPlain<&C::onMouseEnterTop>);
  info->addHandler("mouse-exit", &ctlPlain<&C::onMouseExit>);
  info->addHandler("mouse-exit-top", &ctlPlain<&C::onMouseExitTop>);
  info->addHandler("mouse-top-exit", &ctlPlain<&C::onMouseTopExit>);
  info->addDataHandler("mouse-move", &ctlWithData<&C::onMouseMove>);
  info->addDataHandler("mouse-press", &ctlWithData<&C::onMousePress>);
  info->addDataHandler("mouse-press-r", &ctlWithData<&C::onMousePressR>);
  info->addDataHandler("mouse-release", &ctlWithData<&C::onMouseRelease>);
  info->addDataHandler("mouse-release-r", &ctlWithData<&C::onMouseReleaseR>);
  info->addDataHandler("mouse-wheel", &ctlWithData<&C::onMouseWheel>);
  info->addDataHandler("mouse-xbutton-press", &ctlWithData<&C::onMouseXButtonPress>);
  info->addDataHandler("mouse-xbutton-release", &ctlWithData<&C::onMouseXButtonRelease>);
}

CError* CViewBaseCtlEvents::init() {
  if (CError* e = CViewBaseState::init()) return ctlLocated(e, getFullName());
  clickThrough = getAttrBool("is-click-through");
  focusable = getAttrBool("is-focusable");
  intercepting = getAttrBool("is-intercepting");
  interceptingAllowChilds = getAttrBool("is-intercepting-allow-childs");
  interceptingHoverOther = getAttrBool("is-intercepting-hover-other");
  return nullptr;
}

CError* CViewBaseCtlEvents::attrIsClickThrough(CAttrValue& value) {
  clickThrough = value.getBool();
  return nullptr;
}

CError* CViewBaseCtlEvents::commands(const char* eventName, CAttrMap* data) {
  return ctlLocated(runCommand(CString(eventName), data), getFullName());
}

CError* CViewBaseCtlEvents::onBlur() { return nullptr; }
CError* CViewBaseCtlEvents::onFocus(CAttrMap&) { return nullptr; }
CError* CViewBaseCtlEvents::onKeyPress(CAttrMap&) { return nullptr; }
CError* CViewBaseCtlEvents::onKeyRelease(CAttrMap&) { return nullptr; }
CError* CViewBaseCtlEvents::onMouseCancel() { return commands("mouse-cancel", nullptr); }
CError* CViewBaseCtlEvents::onMouseCancelR() { return commands("mouse-cancel-r", nullptr); }
CError* CViewBaseCtlEvents::onMouseEnterTop() { return nullptr; }
CError* CViewBaseCtlEvents::onMouseExitTop() { return nullptr; }
CError* CViewBaseCtlEvents::onMouseTopExit() { return nullptr; }
CError* CViewBaseCtlEvents::onMouseMove(CAttrMap& d) { return commands("mouse-move", &d); }
CError* CViewBaseCtlEvents::onMousePress(CAttrMap& d) { return commands("mouse-press", &d); }
CError* CViewBaseCtlEvents::onMousePressR(CAttrMap& d) { return commands("mouse-press-r", &d); }
CError* CViewBaseCtlEvents::onMouseRelease(CAttrMap& d) { return commands("mouse-release", &d); }
CError* CViewBaseCtlEvents::onMouseReleaseR(CAttrMap& d) {
  return commands("mouse-release-r", &d);
}
CError* CViewBaseCtlEvents::onMouseWheel(CAttrMap&) { return nullptr; }
CError* CViewBaseCtlEvents::onMouseXButtonPress(CAttrMap&) { return nullptr; }
CError* CViewBaseCtlEvents::onMouseXButtonRelease(CAttrMap&) { return nullptr; }

CError* CViewBaseCtlEvents::onMouseEnter() {
  if (CError* e = commands("mouse-enter", nullptr)) return e;
  return ctlLocated(setState(CString("hover"), false), getFullName());
}

CError* CViewBaseCtlEvents::onMouseExit() {
  if (CError* e = commands("mouse-exit", nullptr)) return e;
  return ctlLocated(unsetState(CString("hover"), false), getFullName());
}

CError* CViewBaseCtlEvents::releaseKeyFocus() {
  CObject* window = findWindowObject();
  if (!window) return nullptr;
  return ctlLocated(window->runEvent(CString("focus-lost")), getFullName());
}

}  // namespace zun
