#include "CWinDrag.h"

#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CWinDrag";

}  // namespace

CWinDrag::~CWinDrag() = default;

CObject* CWinDrag::create() {
  return poolNew<CWinDrag>();
}

CError* CWinDrag::init() {
  if (CError* e = CFrame::init()) return ZUN_LOCATION(kPath, e, getFullName());
  CObject* owner = rootCView ? static_cast<CObject*>(rootCView) : this;
  m_window.init(owner, CString(), CString(), nullptr, CString("window"));
  m_window.reportMissing = true;
  m_draggable = rootCView && rootCView->windowDraggable;
  return nullptr;
}

CError* CWinDrag::onMousePress(CAttrMap& data) {
  if (CError* e = runCommand(CString("mouse-press"), &data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (!m_draggable) return nullptr;
  CObject* window = m_window.resolve();
  if (!window) return nullptr;
  // "actual-x"/"actual-y" are written only when the window origin is refreshed with its
  // attributes; without this the start would be wherever the window was last refreshed
  // (the screen corner for a pop-up never refreshed) and the window would jump there. As
  // for the view's cursor moves, the refresh only informs: its error is logged.
  if (CError* e = window->runEvent(CString("update-window-origin"))) CError::log(e), CError::free(e);
  m_dragging = true;
  m_startX = window->getAttrDouble("actual-x");
  m_startY = window->getAttrDouble("actual-y");
  m_pressX = sharedData ? sharedData->hid.pointerX : 0.0;
  m_pressY = sharedData ? sharedData->hid.pointerY : 0.0;
  return nullptr;
}

CError* CWinDrag::onMouseMove(CAttrMap& data) {
  if (!m_dragging || !m_draggable) return nullptr;
  if (CError* e = runCommand(CString("mouse-move"), &data)) return ZUN_LOCATION(kPath, e, getFullName());
  CObject* window = m_window.resolve();
  if (!window || !sharedData) return nullptr;
  const double dx = sharedData->hid.pointerX - m_pressX;
  const double dy = sharedData->hid.pointerY - m_pressY;
  if (CError* e = window->setAttrDouble(CString("x"), m_startX + dx, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = window->setAttrDouble(CString("y"), m_startY + dy, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CWinDrag::onMouseRelease(CAttrMap& data) {
  if (CError* e = runCommand(CString("mouse-release"), &data)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = endGesture(false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CWinDrag::endGesture(bool right) {
  if (right || !m_draggable) return nullptr;
  m_dragging = false;
  if (CObject* window = m_window.resolve())
    if (CError* e = window->runEvent(CString("constrain-window"))) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
