// The window events besides input: showing the window when its content is ready,
// keeping it on its screen, closing (deferred while a modal loop runs), the pop-up
// bookkeeping, key focus, drops, the window's screen position, pixel size and scale,
// and the stored position written when the window goes.

#include <cmath>

#include "CAppData.h"
#include "CAttrMapValues.h"
#include "CIntervalTimer.h"
#include "CKeyFocusHolder.h"
#include "CLog.h"
#include "CSectorMap.h"
#include "CUpdateTimer.h"
#include "CView.h"
#include "CWindowCocoaContent.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSWindow.h"

namespace zun {

namespace {

bool equalish(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

}  // namespace

// --- Showing ------------------------------------------------------------------------------

CError* CWindowRenderer::showWindow() {
  if (!m_childsReady || !m_rootView || !m_rootView->getArea()) return nullptr;
  const CViewRect& clip = m_rootView->getArea()->clipRect;
  if (clip.width < 1.0 || clip.height < 1.0) return nullptr;
  if (shown) return updateWindowGeometry();
  CWindowSharedData* data = shared();
  if (isPopupWindow && data) {
    if (CError* e = data->setKeyFocus(nullptr, false)) return located(e, __LINE__);
  }
  if (CError* e = createWindow()) return located(e, __LINE__);
  if (CError* e = restoreWindowPosition()) return located(e, __LINE__);
  if (m_sectorMap) m_sectorMap->resize(m_rootView, clip.width, clip.height, scaleRecord()->pixelRatio);
  appliedFrame = getNativeFrameRect();
  if (CError* e = openNativeWindow()) return located(e, __LINE__);
  // A host's view sits at the origin of its parent: the position the window would have
  // had on its own is not its frame.
  if (hosted) appliedFrame = getNativeFrameRect();
  const struct {
    CObject* timer;
    const char* handler;
  } kTimers[] = {{autoClickTimer, "auto-click-timer"},
                 {deactivateTimer, "deactivate-timer"},
                 {renderTimer, "render-timer"},
                 {updateActualPosTimer, "update-actual-pos-timer"}};
  for (const auto& t : kTimers)
    if (t.timer) listenObject(t.timer->getFullName(), CString("tick"), CString(t.handler));
  shown = true;
  return nullptr;
}

CError* CWindowRenderer::onContentReady() {
  if (CError* e = showWindow()) return located(e, __LINE__);
  if (!hosted && m_nativeWindow) m_nativeWindow->orderFront(nullptr);
  if (CError* e = fitOpeningWindow()) return located(e, __LINE__);
  if (CError* e = constrainWindow()) return located(e, __LINE__);
  CWindowSharedData* data = shared();
  CAttrMap move;
  move.findOrInsert(CString("x"))->value.setDouble(data ? data->hid.pointerX : 0.0);
  move.findOrInsert(CString("y"))->value.setDouble(data ? data->hid.pointerY : 0.0);
  if (CError* e = onMouseMove(move)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onConstrainWindow() {
  return constrainWindow();
}

CError* CWindowRenderer::constrainWindow() {
  if (hosted) return nullptr;
  CScreenRect s, w;
  if (!getScreenRects(s, w)) return nullptr;
  double x = w.x, y = w.y;
  if (!CWindowPlacement::constrainToScreen(s, w, x, y)) return nullptr;
  if (equalish(x, w.x) && equalish(y, w.y)) return nullptr;
  windowX = x;
  windowY = y;
  return setPositionAttrs(true, true, true);
}

// --- Closing --------------------------------------------------------------------------------------

CError* CWindowRenderer::onCloseWindow() {
  CWindowSharedData* data = shared();
  if (!data) return nullptr;
  if (CError* e = data->closeWindow(this)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onCloseApp() {
  CWindowSharedData* data = shared();
  CWindowRenderer* main = data ? data->getMainWindow() : nullptr;
  if (!main || main->hosted || !main->m_rootView) return nullptr;
  if (CError* e = main->m_rootView->runEvent(CString("close-window"))) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onMinimizeWindow() {
  if (m_nativeWindow) m_nativeWindow->miniaturize(nullptr);
  return nullptr;
}

CError* CWindowRenderer::onPerformCloseWindow() {
  if (shown && !hosted && m_nativeWindow) m_nativeWindow->orderOut(nullptr);
  CWindowSharedData* data = shared();
  if (data && data->pumping) {
    closePending = true;
    CAttrMap none;
    runEventBridged(getFullName(), CString("perform-close-window"), none);
    return nullptr;
  }
  if (isPopupWindow && data) {
    if (CView* opener = popupOpener()) {
      if (CError* e = opener->runEvent(CString("popup-closed"))) return located(e, __LINE__);
    }
    data->setActivePopup(nullptr, nullptr);
  }
  closeNativeWindow(true);
  if (m_rootView) m_rootView->releaseBridged();
  return nullptr;
}

void CWindowRenderer::closeNativeWindow(bool stopTimers) {
  if (!shown) return;
  if (CWindowSharedData* data = shared()) data->showCursorForced();
  if (m_contentView) m_contentView->setDontNeedDestroyZunWindow();
  if (stopTimers) {
    for (CObject** timer : {reinterpret_cast<CObject**>(&autoClickTimer),
                            reinterpret_cast<CObject**>(&deactivateTimer),
                            reinterpret_cast<CObject**>(&renderTimer)}) {
      if (*timer) unlistenObject((*timer)->getFullName(), CString("tick"));
    }
    autoClickTimer = deactivateTimer = renderTimer = nullptr;
  }
  if (!isHelperWindow) CKeyFocusHolder::instance().clearFocus(this);
  if (m_nativeWindow) {
    m_nativeWindow->close();
  } else if (m_hostParentView && m_contentView) {
    m_contentView->removeFromSuperview();
    objc_release(m_contentView);
  }
  m_hostParentView = nullptr;
  shown = false;
  nativeFramePending = false;
  paintCount = 0;
  m_nativeWindow = nullptr;
  m_contentView = nullptr;
}

void CWindowRenderer::detach() {
  storeWindowPosition();
  releaseWindowId(windowId);
  if (m_rootView) {
    const CString& tag = m_rootView->getAttrString("window-tag");
    if (!tag.isEmpty()) {
      if (CView* top = m_rootView->getTopRootView()) top->popupWindows.remove(tag);
    }
  }
  if (CWindowSharedData* data = sharedData.resolve()) {
    if (CError* e = data->removeWindow(this)) CError::log(e), CError::free(e);
  }
  closeNativeWindow(false);
  CObject::detach();
}

// --- Pop-ups ----------------------------------------------------------------------------------------

CError* CWindowRenderer::onDeactivateWindow() {
  CWindowSharedData* data = shared();
  if (!data || data->getPopupWindow() != this) return nullptr;
  if (CError* e = setAttrInt(CString("popup-deactivated"), 1, true)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onActivateWindow() {
  CWindowSharedData* data = shared();
  CWindowRenderer* popup = data ? data->getPopupWindow() : nullptr;
  CView* popupRoot = data ? data->getPopupRootView() : nullptr;
  if (!popup || !popupRoot || !m_rootView) return nullptr;
  if (!m_rootView->isSelfOrDescendantOf(popupRoot->getFullName())) return nullptr;
  if (CError* e = popup->setAttrInt(CString("popup-deactivated"), 0, true)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onDeactivateTimer() {
  if (!getAttrBool("popup-deactivated")) return nullptr;
  if (CError* e = runEvent(CString("close-window"))) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onPopupChanged(CAttrMap& data) {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  const CString openerPath = attrString(data, "opener");
  const CString popupPath = attrString(data, "popup");
  CObject* opener = openerPath.isEmpty() ? nullptr : findObject(openerPath);
  CWindowRenderer* popup = nullptr;
  if (!popupPath.isEmpty()) {
    if (CObject* object = findObject(popupPath)) {
      const CString& windowPath = object->getAttrString("window");
      if (!windowPath.isEmpty()) popup = dynamic_cast<CWindowRenderer*>(object->findObject(windowPath));
    }
  }
  sd->setActivePopup(opener, popup);
  return nullptr;
}

CError* CWindowRenderer::onPopupClosed() {
  CWindowSharedData* data = shared();
  CWindowRenderer* popup = data ? data->getPopupWindow() : nullptr;
  if (!popup) return nullptr;
  if (CError* e = popup->runEvent(CString("close-window"))) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onPopupPositionTimer() {
  CObject* anchorObject = nullptr;
  if (isPopupWindow)
    anchorObject = popupOpener();
  else if (isHelperWindow && m_rootView)
    anchorObject = m_rootView->getParent();
  auto* anchor = dynamic_cast<CView*>(anchorObject);
  if (!anchor) return nullptr;
  CWindowRenderer* w = anchor->getWindow();
  if (!w || !w->shown || !w->m_contentView || !w->m_contentView->window()) return nullptr;
  const NSRect frame = w->m_contentView->window()->frame();
  const double x = frame.origin.x;
  const double y = CWindowPlacement::mainDisplayHeight() - (frame.origin.y + frame.size.height);
  if (anchorX == 0.0 && anchorY == 0.0) {
    anchorX = x;
    anchorY = y;
  }
  if (x == anchorX && y == anchorY) return nullptr;
  if (isHelperWindow) {
    if (CError* e = w->runEvent(CString("focus-lost"))) return located(e, __LINE__);
  }
  if (CError* e = runEvent(CString("close-window"))) return located(e, __LINE__);
  return nullptr;
}

// --- Focus and drops ---------------------------------------------------------------------------------

CError* CWindowRenderer::onChangeKeyFocus(CAttrMap& data) {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  const CString name = attrString(data, "key-focus-view");
  CView* view = name.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(name));
  if (CError* e = sd->setKeyFocus(view, attrBool(data, "is-tab"))) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onFocusLost() {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  // A focus kept for a moment (a control that hands it on) survives until then.
  if (sd->frameTime < focusKeepTime) return nullptr;
  if (CError* e = sd->setKeyFocus(nullptr, false)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onDropFiles(CAttrMap& data) {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  sd->hid.readEventParams(data, true);
  if (CError* e = updateActualRect(false)) return located(e, __LINE__);
  CView* view = sd->findViewAt(this, 0, false);
  while (view && !view->getAttrBool("is-drop-files-enabled")) view = view->parentCView;
  if (!view) return nullptr;
  if (CError* e = view->runEvent(CString("drop-files"), data)) return located(e, __LINE__);
  return nullptr;
}

// --- Position, pixel size, bounds and scale ------------------------------------------------------------

CError* CWindowRenderer::onUpdateActualPosTimer() {
  return updateActualRect(true);
}

CError* CWindowRenderer::onUpdateWindowOrigin() {
  return updateActualRect(false);
}

CError* CWindowRenderer::onUpdatePixelSize() {
  layerSetupPending = true;
  return updateScale(false);
}

CError* CWindowRenderer::onUpdateWindowBounds(CAttrMap& data) {
  if (CError* e = updateWindowGeometry()) return located(e, __LINE__);
  if (attrBool(data, "is-winsize")) {
    if (CError* e = constrainWindow()) return located(e, __LINE__);
  }
  return nullptr;
}

CError* CWindowRenderer::onUpdateWindowScale(CAttrMap& data) {
  switch (attrInt(data, "mode")) {
    case 1:
      storeWindowPosition();
      return nullptr;
    case 2:
      return updateScale(false);
    default:
      return fail(__LINE__, "@zunstr_CWindowRenderer_onUpdateWindowScale_InvalidMode Invalid mode.");
  }
}

void CWindowRenderer::storeWindowPosition() {
  if (!positionStored || !mouseMoved || !m_rootView) return;
  CWindowRenderer* owner = getParentWindow();
  CView* ownerRoot = owner ? owner->getRootView() : nullptr;
  const CString ownerId = ownerRoot ? ownerRoot->getAttrString("window-position-id") : CString();
  const CString name = CWindowPlacement::storedPositionName(
      owner != nullptr, ownerId, m_rootView->getAttrString("window-position-id"));
  if (CError* e = updateActualRect(true)) CError::log(e), CError::free(e);
  double x = screenX, y = screenY;
  if (owner) {
    if (CError* e = owner->updateActualRect(true)) CError::log(e), CError::free(e);
    const CViewAreaScale* s = owner->scaleRecord();
    const double factor = s ? s->pixelRatio * (1.0 / s->scale) : 1.0;
    x = (x - owner->screenX) * factor;
    y = (y - owner->screenY) * factor;
  }
  CAppData::writeString(positionStoredGlobally ? CAppData::global() : CAppData::local(), name,
                        CWindowPlacement::formatStoredPosition(x, y), this);
}

bool CWindowRenderer::getScreenVisibleFrameAt(double x, double y, CScreenRect& out, bool fullMonitor) {
  if (fullMonitor) CConsole::printNamed("!!! IsFullMonitorRect is not implemented on Mac.", getFullName());
  return CWindowPlacement::getScreenVisibleFrameAt(x, y, out);
}

}  // namespace zun
