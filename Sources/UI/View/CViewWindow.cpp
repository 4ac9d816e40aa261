// The window as a view sees it: the mouse relative to the view, cursor moves and
// hiding, the window's screen position, the top window's root view, the wheel handed to
// a scroller, the error message pop-up, and the debug dump of the tree below a view.

#include <cstdio>

#include "CLog.h"
#include "CView.h"
#include "CWindowCocoaContent.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CView";

CError* viewWindowLocated(CError* e, const CString& context) {
  return e ? CError::make(e, CString(kPath), __LINE__, context, CString::empty()) : nullptr;
}

void logDropped(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

const CViewAreaScale* viewScaleOf(CView* view) {
  CView* root = view ? view->rootCView : nullptr;
  const CViewArea* a = root ? root->getArea() : nullptr;
  return a ? a->scaleRecord : nullptr;
}

void printIndented(const char* format, const CString& indent, const CString& a, const CString& b) {
  const CString in = CString::copyAsNarrow(indent);
  const CString na = CString::copyAsNarrow(a);
  const CString nb = CString::copyAsNarrow(b);
  CConsole::printLine(format, in.narrowData(), na.narrowData(), nb.narrowData());
}

}  // namespace

CHIDInfo* CView::getHIDInfo() {
  return sharedData ? &sharedData->hid : nullptr;
}

bool CView::getMousePosition(double& x, double& y, bool useClip, bool relative) {
  CWindowRenderer* window = getWindow();
  if (!window || !window->contentView() || !sharedData) {
    x = y = -1.0;
    return false;
  }
  logDropped(window->updateActualRect(true));
  const CViewAreaScale* s = viewScaleOf(this);
  const double p = s ? s->pixelRatio : 1.0;
  x = p * (sharedData->hid.pointerX - window->screenX);
  y = p * (sharedData->hid.pointerY - window->screenY);
  if (!relative) return window->mouseInside;
  if (!area) return false;
  const CViewRect& r = useClip ? area->clipRect : area->totalRect;
  x -= r.x;
  y -= r.y;
  return -0.01 < x && -0.01 < y && x < r.width + 0.01 && y < r.height + 0.01;
}

void CView::moveMouseCursor(double x, double y) {
  CWindowRenderer* window = getWindow();
  if (!window) return;
  logDropped(window->runEvent(CString("update-window-origin")));
  const CViewAreaScale* s = viewScaleOf(this);
  const double k = s ? s->inversePixelRatio : 1.0;
  CAttrMap data;
  data.findOrInsert(CString("x"))->value.setDouble(k * x + window->getAttrDouble("actual-x"));
  data.findOrInsert(CString("y"))->value.setDouble(k * y + window->getAttrDouble("actual-y"));
  logDropped(window->runEvent(CString("move-mouse-cursor"), data));
}

void CView::moveMouseCursorLocal(double x, double y) {
  const double ox = area ? area->totalRect.x : 0.0, oy = area ? area->totalRect.y : 0.0;
  moveMouseCursor(x + ox, y + oy);
}

void CView::showCursor(bool show) {
  if (sharedData) sharedData->showCursor(show);
}

CError* CView::sendUpdateScroller() {
  return viewWindowLocated(sendEvent(CString("update-scroller"), false), getFullName());
}

void CView::listenWindowRender(const CString& handler) {
  if (CWindowRenderer* window = getWindow()) listenObject(window->getFullName(), CString("render"), handler);
}

CView* CView::getTopRootView() {
  CWindowRenderer* window = getWindow();
  CWindowRenderer* top = window ? window->getRootWindow() : nullptr;
  return top ? top->getRootView() : nullptr;
}

void CView::getWindowScreenPos(double& x, double& y) {
  x = y = 0.0;
  CWindowRenderer* window = getWindow();
  if (!window || !window->contentView()) return;
  logDropped(window->updateActualRect(true));
  x = window->screenX;
  y = window->screenY;
}

CError* CView::forwardMouseWheel(CAttrMap& data) {
  CView* scroller = getScrollerBar();
  if (!scroller) return nullptr;
  return viewWindowLocated(scroller->runEvent(CString("mouse-wheel"), data), getFullName());
}

bool CView::showErrorMessage(CError* error, const CString& title, bool allowCopy) {
  CString text;
  if (!CError::takeText(error, text, false)) return false;
  CAttrMap data;
  data.findOrInsert(CString("do-showerror"))->value.setInt(0);
  data.findOrInsert(CString("is-popup-toggle-always-create"))->value.setInt(1);
  data.findOrInsert(CString("popup-tag"))->value.setFromString(getAttrString("win-error-message-tag"));
  if (!title.isEmpty()) data.findOrInsert(CString("title"))->value.setFromString(title);
  data.findOrInsert(CString("is-copy-to-clipboard-hidden"))->value.setInt(allowCopy ? 0 : 1);
  data.findOrInsert(CString("title-message"))->value.setFromString(text);
  data.findOrInsert(CString("owner-window"))
      ->value.setFromString(rootView ? rootView->getFullName() : getFullName());
  logDropped(runEvent(CString("popup-toggle"), data));
  return true;
}

CError* CView::dump(CObject* object, int32_t level, const CStringList* extraLines) {
  CObject* o = object ? object : this;
  if (level == 0) printIndented("<%s%s> // %s", CString(), o->getTypeTag(), o->getFullName());
  CString indent;
  for (int32_t i = 0; i <= level; ++i) indent = indent + CString("    ");
  if (extraLines) {
    for (int32_t i = 0; i < extraLines->count(); ++i)
      printIndented("%s%s%s", indent, *(*extraLines)[i], CString());
  }
  if (auto* view = dynamic_cast<CView*>(o)) {
    if (view->getArea()) view->getArea()->dumpArea(indent);
  }
  for (auto it = o->attributes().begin(); it != o->attributes().end(); ++it) {
    const CString value = (*it).value.getString();
    printIndented("%s%s=\"%s\"", indent, (*it).key, value);
  }
  for (CObject* child : o->getChildren()) {
    printIndented("%s<%s>    %s", indent, child->getTypeTag(), CString());
    auto* childView = dynamic_cast<CView*>(child);
    CError* e = childView ? childView->dump(nullptr, level + 1, nullptr) : dump(child, level + 1, nullptr);
    if (e) return viewWindowLocated(e, getFullName());
    printIndented("%s</%s>    %s", indent, child->getTypeTag(), CString());
  }
  if (level == 0) printIndented("</%s>%s%s", o->getTypeTag(), CString(), CString());
  return nullptr;
}

}  // namespace zun
