// The editor's windows: the list, the main and pop-up windows, blocking behind modal
// windows, the close queue and the hit test across windows.

#include "CLog.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CWindowCloser.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CWindowSharedData";

bool insideTree(const CString& name, const CString& root) {
  return name == root || name.substring(0, root.length() + 1) == root + ".";
}

}  // namespace

CError* CWindowSharedData::addWindow(CWindowRenderer* window) {
  windows.add(window->getFullName());
  if (CError* e = updateBlockedWindows()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CWindowSharedData::removeWindow(CWindowRenderer* window) {
  const CString& name = window->getFullName();
  for (int32_t i = 0; i < windows.count(); ++i) {
    if (*windows[i] == name) {
      poolDelete(windows[i]);
      windows.removeAt(i);
      break;
    }
  }
  if (CError* e = updateBlockedWindows()) return ZUN_LOCATION(kPath, e, getFullName());
  if (resolveWindow(mainWindowPath) == window) {
    mainWindowPath = CString();
    // Ending the application here would end the host of a plug-in: only note it.
    if (!window->hosted) CConsole::print("The main window of a stand-alone editor closed.", true);
  }
  return nullptr;
}

void CWindowSharedData::setMainWindow(CWindowRenderer* window) {
  mainWindowPath = window ? window->getFullName() : CString();
}

void CWindowSharedData::setLastPressWindow(CWindowRenderer* window) {
  lastPressWindowPath = window ? window->getFullName() : CString();
}

CWindowRenderer* CWindowSharedData::getLastPressWindow() {
  return resolveWindow(lastPressWindowPath);
}

CWindowRenderer* CWindowSharedData::getMainWindow() {
  return resolveWindow(mainWindowPath);
}

void CWindowSharedData::setActivePopup(CObject* opener, CWindowRenderer* popup) {
  activePopupOpenerPath = opener ? opener->getFullName() : CString();
  activePopupWindowPath = popup ? popup->getFullName() : CString();
}

CWindowRenderer* CWindowSharedData::getPopupWindow() {
  return resolveWindow(activePopupWindowPath);
}

CView* CWindowSharedData::getPopupRootView() {
  CWindowRenderer* popup = getPopupWindow();
  return popup ? resolveView(popup->rootViewPath) : nullptr;
}

CError* CWindowSharedData::updateBlockedWindows() {
  CArray<CWindowRenderer*, 8> list;
  for (int32_t i = 0; i < windows.count(); ++i) {
    CWindowRenderer* w = nullptr;
    if (CError* e = findObjectChecked(&w, *windows[i])) return e;
    list.add(w);
  }
  CView* modalRoot = nullptr;
  for (CWindowRenderer* w : list) {
    CView* root = resolveView(w->rootViewPath);
    if (root && root->getAttrBool("is-modal-window")) modalRoot = root;
  }
  for (CWindowRenderer* w : list) {
    CView* root = resolveView(w->rootViewPath);
    if (!root) continue;
    const bool blocked = modalRoot && !insideTree(root->getFullName(), modalRoot->getFullName());
    if (CError* e = root->setAttrInt(CString("is-blocked"), blocked ? 1 : 0, true)) return e;
  }
  if (!modalRoot) return nullptr;
  if (CError* e = setHintView(nullptr, nullptr)) return e;
  return updateTopHover(nullptr);
}

CView* CWindowSharedData::findViewAt(CWindowRenderer* window, int mode, bool skipClickThrough) {
  const double x = hid.pointerX, y = hid.pointerY;
  CWindowRenderer* used = nullptr;
  if (CWindowRenderer* popup = getPopupWindow()) {
    CError::free(popup->updateActualRect(true));
    if (x >= popup->screenX && y >= popup->screenY && x < popup->screenX + popup->screenWidth &&
        y < popup->screenY + popup->screenHeight)
      used = popup;
  }
  if (!used) {
    if (!window) return nullptr;
    CView* root = resolveView(window->rootViewPath);
    if (root && root->getAttrBool("is-blocked")) return nullptr;
    used = window;
  }
  CView* root = resolveView(used->rootViewPath);
  if (!root || !root->getArea() || !root->sectorMap) return nullptr;
  const CViewArea* area = root->getArea();
  const double p = area->scaleRecord ? area->scaleRecord->pixelRatio : 1.0;
  const double left = area->var(CViewArea::kInnerBorderLeft) / p;
  const double top = area->var(CViewArea::kInnerBorderTop) / p;
  const double right = area->var(CViewArea::kInnerBorderRight) / p;
  const double bottom = area->var(CViewArea::kInnerBorderBottom) / p;
  if (!(x > used->screenX + left && y > used->screenY + top &&
        x < used->screenX + used->screenWidth - right &&
        y < used->screenY + used->screenHeight - bottom))
    return nullptr;
  return dynamic_cast<CView*>(root->sectorMap->findViewAt(
      mode, skipClickThrough, (x - used->screenX) * p, (y - used->screenY) * p));
}

CError* CWindowSharedData::closeWindow(CWindowRenderer* window) {
  auto* closer = dynamic_cast<CWindowCloser*>(findChild(CString("window-closer")));
  if (!closer) return nullptr;  // no closer in this editor: nothing can confirm
  const uint32_t id = closer->createQueue(window->getFullName());
  const CString& closingRoot = window->rootViewPath;
  CArray<CView*, 8> modal, plain;
  for (int32_t i = windows.count() - 1; i >= 0; --i) {
    CWindowRenderer* w = nullptr;
    if (CError* e = findObjectChecked(&w, *windows[i])) return ZUN_LOCATION(kPath, e, getFullName());
    CView* root = resolveView(w->rootViewPath);
    if (!root || closingRoot.isEmpty() || !insideTree(root->getFullName(), closingRoot)) continue;
    (root->getAttrBool("is-modal-window") ? modal : plain).add(root);
  }
  for (CView* root : modal) closer->addQueueView(id, root->getFullName());
  for (CView* root : plain) closer->addQueueView(id, root->getFullName());
  if (CError* e = closer->requestClose(id)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CWindowSharedData::openPopupWindow(const CString& ownerPath, const CString& tag,
                                           const CString& name, CAttrMap* parameters,
                                           const CString& waitForPath, bool showError) {
  auto* opener = dynamic_cast<CWindowOpener*>(findChild(CString("window-opener")));
  if (!opener) return nullptr;
  if (CError* e = opener->openWindow(ownerPath, tag, name, parameters, waitForPath, showError))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
