#include "CViewBaseCtlEvents.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewBaseCtlEvents";
constexpr const char* kHeader = "Sources/UI/CViewBaseCtlEvents.h";

CError* located(CError* e, const CString& context) {
  return e ? ZUN_LOCATION(kPath, e, context) : nullptr;
}

template <CError* (CViewBaseCtlEvents::*Handler)()>
CError* plain(CObject* o) {
  if (CError* e = (static_cast<CViewBaseCtlEvents*>(o)->*Handler)())
    return ZUN_LOCATION(kHeader, e, CString::empty());
  return nullptr;
}

template <CError* (CViewBaseCtlEvents::*Handler)(CAttrMap&)>
CError* withData(CObject* o, CAttrMap* data) {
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
  info->addHandler("blur", &plain<&C::onBlur>);
  info->addDataHandler("focus", &withData<&C::onFocus>);
  info->addDataHandler("key-press", &withData<&C::onKeyPress>);
  info->addDataHandler("key-release", &withData<&C::onKeyRelease>);
  info->addHandler("mouse-cancel", &plain<&C::onMouseCancel>);
  info->addHandler("mouse-cancel-r", &plain<&C::onMouseCancelR>);
  info->addHandler("mouse-enter", &plain<&C::onMouseEnter>);
  info->addHandler("mouse-enter-top", &plain<&C::onMouseEnterTop>);
  info->addHandler("mouse-exit", &plain<&C::onMouseExit>);
  info->addHandler("mouse-exit-top", &plain<&C::onMouseExitTop>);
  info->addHandler("mouse-top-exit", &plain<&C::onMouseTopExit>);
  info->addDataHandler("mouse-move", &withData<&C::onMouseMove>);
  info->addDataHandler("mouse-press", &withData<&C::onMousePress>);
  info->addDataHandler("mouse-press-r", &withData<&C::onMousePressR>);
  info->addDataHandler("mouse-release", &withData<&C::onMouseRelease>);
  info->addDataHandler("mouse-release-r", &withData<&C::onMouseReleaseR>);
  info->addDataHandler("mouse-wheel", &withData<&C::onMouseWheel>);
  info->addDataHandler("mouse-xbutton-press", &withData<&C::onMouseXButtonPress>);
  info->addDataHandler("mouse-xbutton-release", &withData<&C::onMouseXButtonRelease>);
}

CError* CViewBaseCtlEvents::init() {
  if (CError* e = CViewBaseState::init()) return located(e, getFullName());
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
  return located(runCommand(CString(eventName), data), getFullName());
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
  return located(setState(CString("hover"), false), getFullName());
}

CError* CViewBaseCtlEvents::onMouseExit() {
  if (CError* e = commands("mouse-exit", nullptr)) return e;
  return located(unsetState(CString("hover"), false), getFullName());
}

CError* CViewBaseCtlEvents::releaseKeyFocus() {
  if (!rootView || rootView->getAttrString("window").isEmpty()) return nullptr;
  CObject* window = findObject(rootView->getAttrString("window"));
  if (!window) return nullptr;
  return located(window->runEvent(CString("focus-lost")), getFullName());
}

}  // namespace zun
