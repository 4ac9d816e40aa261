#include "CMouseMoveNotifier.h"

#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CMouseMoveNotifier";

constexpr const char* kIncoming[CMouseMoveNotifier::kEventCount] = {
    "mouse-cancel", "mouse-cancel-r", "mouse-enter", "mouse-enter-top", "mouse-exit",
    "mouse-exit-top", "mouse-top-exit", "mouse-move", "mouse-press", "mouse-press-r",
    "mouse-release", "mouse-release-r", "mouse-wheel", "mouse-xbutton-press",
    "mouse-xbutton-release"};

}  // namespace

CMouseMoveNotifier::~CMouseMoveNotifier() = default;

CObject* CMouseMoveNotifier::create() {
  return poolNew<CMouseMoveNotifier>();
}

CError* CMouseMoveNotifier::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_parent = getAttrBool("is-send-to-parent") ? parentCView : nullptr;
  for (int32_t i = 0; i < kEventCount; ++i)
    m_names[i] = getAttrString(CString(kIncoming[i]) + CString("-event"));
  m_target.init(this, CString(), CString(), nullptr, CString("target-view"));
  return nullptr;
}

CError* CMouseMoveNotifier::forward(EEvent event, CAttrMap* data) {
  // Sending to itself would come straight back here, without end.
  if (m_parent && m_parent != this) {
    CError* e = data ? m_parent->runEvent(CString(kIncoming[event]), *data)
                     : m_parent->runEvent(CString(kIncoming[event]));
    if (e) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (m_names[event].isEmpty()) return nullptr;
  CView* target = m_target.resolve();
  if (!target || target == this) return nullptr;
  CError* e = data ? target->runEvent(m_names[event], *data) : target->runEvent(m_names[event]);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CMouseMoveNotifier::forwardEvent(EEvent event) { return forward(event, nullptr); }
CError* CMouseMoveNotifier::forwardEventWithData(EEvent event, CAttrMap& data) {
  return forward(event, &data);
}

CError* CMouseMoveNotifier::onMouseCancel() { return forwardEvent(kCancel); }
CError* CMouseMoveNotifier::onMouseCancelR() { return forwardEvent(kCancelR); }
CError* CMouseMoveNotifier::onMouseEnter() { return forwardEvent(kEnter); }
CError* CMouseMoveNotifier::onMouseEnterTop() { return forwardEvent(kEnterTop); }
CError* CMouseMoveNotifier::onMouseExit() { return forwardEvent(kExit); }
CError* CMouseMoveNotifier::onMouseExitTop() { return forwardEvent(kExitTop); }
CError* CMouseMoveNotifier::onMouseTopExit() { return forwardEvent(kTopExit); }
CError* CMouseMoveNotifier::onMouseMove(CAttrMap& d) { return forwardEventWithData(kMove, d); }
CError* CMouseMoveNotifier::onMousePress(CAttrMap& d) { return forwardEventWithData(kPress, d); }
CError* CMouseMoveNotifier::onMousePressR(CAttrMap& d) { return forwardEventWithData(kPressR, d); }
CError* CMouseMoveNotifier::onMouseRelease(CAttrMap& d) { return forwardEventWithData(kRelease, d); }
CError* CMouseMoveNotifier::onMouseReleaseR(CAttrMap& d) {
  return forwardEventWithData(kReleaseR, d);
}
CError* CMouseMoveNotifier::onMouseWheel(CAttrMap& d) { return forwardEventWithData(kWheel, d); }
CError* CMouseMoveNotifier::onMouseXButtonPress(CAttrMap& d) {
  return forwardEventWithData(kXButtonPress, d);
}
CError* CMouseMoveNotifier::onMouseXButtonRelease(CAttrMap& d) {
  return forwardEventWithData(kXButtonRelease, d);
}

}  // namespace zun
