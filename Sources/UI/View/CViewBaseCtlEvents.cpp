#include "CViewBaseCtlEvents.h"

#include "CClassRegistration.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CViewBaseCtlEvents";
constexpr const char* kHeader = "Sources/UI/CViewBaseCtlEvents";

CError* ctlLocated(CError* e, const CString& context) {
  return e ? ZUN_LOCATION(kPath, e, context) : nullptr;
}

}  // namespace

void CViewBaseCtlEvents::registerHandlers(CClassInfo* info) {
  using C = CViewBaseCtlEvents;
  CViewBaseState::registerHandlers(info);
  CClassRegistration<C, kHeader> r(info);
  r.setter<&C::attrIsClickThrough>("is-click-through");
  r.handler<&C::onBlur>("blur");
  r.dataHandler<&C::onFocus>("focus");
  r.dataHandler<&C::onKeyPress>("key-press");
  r.dataHandler<&C::onKeyRelease>("key-release");
  r.handler<&C::onMouseCancel>("mouse-cancel");
  r.handler<&C::onMouseCancelR>("mouse-cancel-r");
  r.handler<&C::onMouseEnter>("mouse-enter");
  r.handler<&C::onMouseEnterTop>("mouse-enter-top");
  r.handler<&C::onMouseExit>("mouse-exit");
  r.handler<&C::onMouseExitTop>("mouse-exit-top");
  r.handler<&C::onMouseTopExit>("mouse-top-exit");
  r.dataHandler<&C::onMouseMove>("mouse-move");
  r.dataHandler<&C::onMousePress>("mouse-press");
  r.dataHandler<&C::onMousePressR>("mouse-press-r");
  r.dataHandler<&C::onMouseRelease>("mouse-release");
  r.dataHandler<&C::onMouseReleaseR>("mouse-release-r");
  r.dataHandler<&C::onMouseWheel>("mouse-wheel");
  r.dataHandler<&C::onMouseXButtonPress>("mouse-xbutton-press");
  r.dataHandler<&C::onMouseXButtonRelease>("mouse-xbutton-release");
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
CError* CViewBaseCtlEvents::endGesture(bool) { return nullptr; }

CError* CViewBaseCtlEvents::onMouseCancel() {
  if (CError* e = endGesture(false)) return ctlLocated(e, getFullName());
  return commands("mouse-cancel", nullptr);
}

CError* CViewBaseCtlEvents::onMouseCancelR() {
  if (CError* e = endGesture(true)) return ctlLocated(e, getFullName());
  return commands("mouse-cancel-r", nullptr);
}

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
