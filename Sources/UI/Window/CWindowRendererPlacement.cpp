// Where a window goes: "window-alignment" relative to its opener or the cursor, the
// pop-up that moves above its opener, the centred own main window, and the stored
// position restored into the visible frame. The geometry itself is CWindowPlacement's.

#include "CAppData.h"
#include "CLog.h"
#include "CView.h"
#include "CWindowCocoaContent.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSWindow.h"

namespace zun {

namespace {

CScreenRect totalOf(const CView* view) {
  const CViewArea* a = view ? view->getArea() : nullptr;
  if (!a) return CScreenRect{};
  return CScreenRect{a->totalRect.x, a->totalRect.y, a->totalRect.width, a->totalRect.height};
}

double scaleOf(CWindowRenderer* window) {
  const CViewAreaScale* s = window ? window->scaleRecord() : nullptr;
  return s ? s->scale : 1.0;
}

CAppData* storeFor(bool global) {
  return global ? CAppData::global() : CAppData::local();
}

}  // namespace

CError* CWindowRenderer::createWindow() {
  if (!m_rootView || !m_rootView->getArea()) return nullptr;
  const CViewRect& clip = m_rootView->getArea()->clipRect;
  if (clip.width < 1.0 || clip.height < 1.0) return nullptr;
  const CString& a = m_rootView->getAttrString("window-alignment");
  if (!CWindowPlacement::isValidAlignment(a)) {
    const CString message = CString("@zunstr_CWindow_createWindow_InvalidWinAlign Invalid window alignment '") +
                            a + CString("'");
    return CError::make(nullptr, CString("Sources/UI/CWindowRenderer"), __LINE__, getFullName(), message);
  }
  windowX = baseX;
  windowY = baseY;
  if (a == CString("cursor")) {
    CWindowSharedData* data = shared();
    windowX = (data ? data->hid.pointerX : 0.0) + 5.0;
    windowY = (data ? data->hid.pointerY : 0.0) + 3.0;
    return setPositionAttrs(true, true, false);
  }
  if (a != CString("bottom")) {
    const CString& openerPath = m_rootView->getAttrString("opener");
    auto* opener = openerPath.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(openerPath));
    if (opener) {
      CWindowRenderer* ow = opener->getWindow();
      const CWindowPlacement::Offsets o = CWindowPlacement::alignmentOffsets(
          a, totalOf(opener), totalOf(dynamic_cast<CView*>(opener->rootView)), totalOf(m_rootView));
      const double ratio = scaleOf(this) / scaleOf(ow);
      const double inverse = scaleRecord()->inversePixelRatio;
      const double X = o.dx * ratio + o.ox;
      if (X != 0.0) {
        windowX = baseX + X * inverse;
        if (CError* e = setPositionAttrs(true, false, false)) return e;
      }
      const double Y = o.dy * ratio + o.oy;
      if (Y != 0.0) {
        windowY = baseY + Y * inverse;
        if (CError* e = setPositionAttrs(false, true, false)) return e;
      }
    }
  }
  if (CError* e = placePopupAboveIfNeeded()) return e;
  if (isMainWindow && !hosted) {
    const CScreenRect v = CWindowPlacement::getMainScreenVisibleFrame();
    windowX = v.x + (v.width - widthInPoints()) * 0.5;
    windowY = v.y + (v.height - heightInPoints()) * 0.5;
    if (CError* e = setPositionAttrs(true, true, false)) return e;
  }
  return nullptr;
}

CError* CWindowRenderer::placePopupAboveIfNeeded() {
  if (!isPopupWindow || !m_rootView) return nullptr;
  const CString& a = m_rootView->getAttrString("window-alignment");
  if (a != CString("bottom") && a != CString("bottom-local-center")) return nullptr;
  const double w = widthInPoints(), h = heightInPoints();
  if (w < 1.0 || h < 1.0) return nullptr;
  const CString& openerPath = m_rootView->getAttrString("opener");
  auto* opener = openerPath.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(openerPath));
  CWindowRenderer* ow = opener ? opener->getWindow() : nullptr;
  if (!ow) return nullptr;
  CWindowPlacement::PopupFlip in;
  if (!ow->getScreenRects(in.screen, in.openerWindow)) return nullptr;
  in.manualCoords = m_rootView->getAttrBool("is-manual-coords");
  in.baseY = baseY;
  in.windowY = windowY;
  in.height = h;
  in.opener = totalOf(opener);
  in.openerRoot = totalOf(dynamic_cast<CView*>(opener->rootView));
  in.k = scaleRecord()->inversePixelRatio * scaleRecord()->scale;
  in.openerScale = scaleOf(ow);
  double y = 0.0;
  if (!CWindowPlacement::popupAboveY(in, y)) return nullptr;
  windowY = y;
  return setPositionAttrs(false, true, false);
}

CError* CWindowRenderer::restoreWindowPosition() {
  if (!positionStored || !m_rootView || !m_rootView->getAttrBool("is-window-position-storing-enabled"))
    return nullptr;
  CWindowRenderer* owner = getParentWindow();
  CString ownerId;
  if (owner) {
    CView* ownerRoot = owner->getRootView();
    ownerId = ownerRoot ? ownerRoot->getAttrString("window-position-id") : CString();
    if (ownerId.isEmpty()) {
      CConsole::printNamed("Parent window position ID is empty.", getFullName());
      return nullptr;
    }
  }
  const CString& id = m_rootView->getAttrString("window-position-id");
  if (id.isEmpty())
    return fail(__LINE__, "@zunstr_CWindowRenderer_restoreWindowPosition_NoWinPosId Window position ID is empty.");
  const CString name = CWindowPlacement::storedPositionName(owner != nullptr, ownerId, id);
  const CString value = CAppData::readString(storeFor(positionStoredGlobally), name, CString());
  if (value.isEmpty()) return nullptr;
  double x = 0, y = 0;
  const double w = widthInPoints(), h = heightInPoints();
  if (owner) {
    if (CError* e = owner->updateActualRect(true)) CError::log(e), CError::free(e);
    const CViewAreaScale* s = owner->scaleRecord();
    const double factor = s ? s->inversePixelRatio * s->scale : 1.0;
    if (!CWindowPlacement::restoreOwnedWindow(value, owner->screenX, owner->screenY, factor, w, h, x, y))
      return nullptr;
  } else if (!CWindowPlacement::restoreTopWindow(value, w, h, x, y)) {
    return nullptr;
  }
  windowX = x;
  windowY = y;
  return setPositionAttrs(true, true, true);
}

CError* CWindowRenderer::fitOpeningWindow() {
  if (hosted || !m_rootView) return nullptr;
  CScreenRect s, w;
  if (!getScreenRects(s, w)) return nullptr;
  const CString& openerPath = m_rootView->getAttrString("opener");
  auto* opener = openerPath.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(openerPath));
  CWindowRenderer* ow = opener ? opener->getWindow() : nullptr;
  CScreenRect os, o;
  if (!ow || ow == this || !ow->getScreenRects(os, o)) o = CScreenRect{};
  // Off every screen, a window has no visible frame of its own: its opener's screen holds
  // it, else the main one.
  if (s.width < 1 || s.height < 1) s = os;
  if (s.width < 1 || s.height < 1) s = CWindowPlacement::getMainScreenVisibleFrame();
  double x = 0, y = 0;
  if (!CWindowPlacement::fitOnScreen(s, w, m_rootView->getAttrString("window-alignment"), o, x, y))
    return nullptr;
  windowX = x;
  windowY = y;
  return setPositionAttrs(true, true, true);
}

bool CWindowRenderer::getScreenRects(CScreenRect& screen, CScreenRect& view) {
  CWindowCocoaContent_k4tzrw0e* content = contentView();
  if (!content) return false;
  NSWindow* window = content->window();
  NSScreen* s = window ? window->screen() : nullptr;
  screen = s ? CWindowPlacement::flip(s->visibleFrame()) : CWindowPlacement::flip(NSRect{{0, 0}, {0, 0}});
  NSRect r = content->convertRectToView(content->bounds(), nullptr);
  if (window) {
    r.origin.x += window->frame().origin.x;
    r.origin.y += window->frame().origin.y;
  } else {
    r = NSRect{{0, 0}, {0, 0}};
  }
  view = CWindowPlacement::flip(r);
  return true;
}

}  // namespace zun
