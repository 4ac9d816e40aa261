// Which view has the keys, which views lie under the mouse, which hint a status line
// shows and whether the cursor is hidden: state of the whole editor, kept by name.

#include <string>

#include "AppKit.h"
#include "CKeyFocusHolder.h"
#include "CLog.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CWindowSharedData";

bool isDisabledChain(CView* view) {
  for (CViewBasePlacement* v = view; v; v = v->parentView)
    if (v->disabled) return true;
  return false;
}

int32_t nameIndexOf(const CStringList& list, const CString& name) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (*list[i] == name) return i;
  return -1;
}

void printWithName(const char* line, const CString& name) {
  CConsole::printNamed(line, name);
}

}  // namespace

CView* CWindowSharedData::resolveView(const CString& path) {
  return path.isEmpty() ? nullptr : dynamic_cast<CView*>(findObject(path));
}

CWindowRenderer* CWindowSharedData::resolveWindow(const CString& path) {
  return path.isEmpty() ? nullptr : dynamic_cast<CWindowRenderer*>(findObject(path));
}

CError* CWindowSharedData::setKeyFocus(CView* view, bool isTab) {
  CView* old = resolveView(keyFocusViewPath);
  if (old == view) return nullptr;
  CWindowRenderer* newWindow = view ? view->getWindow() : nullptr;
  bool sendBlur = false;
  if (!keyFocusWindowPath.isEmpty() && nameIndexOf(windows, keyFocusWindowPath) >= 0 && old) {
    sendBlur = !isDisabledChain(old);
    if (CWindowRenderer* oldWindow = old->getWindow()) CKeyFocusHolder::instance().clearFocus(oldWindow);
  }
  const bool focus = view && view->focusable && !isDisabledChain(view);
  if (focus) {
    keyFocusViewPath = view->getFullName();
    // The native view of the window with the focus becomes the first responder.
    if (newWindow) CKeyFocusHolder::instance().setFocus(newWindow);
    keyFocusWindowPath = newWindow ? newWindow->getFullName() : CString();
  } else {
    keyFocusViewPath = CString();
    keyFocusWindowPath = newWindow ? newWindow->getFullName() : CString();
  }
  if (sendBlur) {
    if (CError* e = old->runEvent(CString("blur"))) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (focus) {
    CAttrMap data;
    data.findOrInsert(CString("is-tab"))->value.setInt(isTab ? 1 : 0);
    if (CError* e = view->runEvent(CString("focus"), data))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CWindowSharedData::setHintView(CView* view, CWindowRenderer* window) {
  CView* current = resolveView(hintViewPath);
  if (current == view) return nullptr;
  hintViewPath = view ? view->getFullName() : CString();
  CWindowRenderer* w = window;
  if (!w && view) w = view->getWindow();
  if (!w) w = resolveWindow(hintWindowPath);
  if (!w) return nullptr;
  hintWindowPath = w->getFullName();
  return setHintView();
}

CError* CWindowSharedData::setHintView() {
  CWindowRenderer* w = resolveWindow(hintWindowPath);
  if (!w) return nullptr;
  CObject* status = nullptr;
  if (CView* root = resolveView(w->rootViewPath)) {
    const CString& statusPath = root->getAttrString("window-status-path");
    // A window that names no status line (a pop-up list, a dialog) has nowhere to show a
    // hint; only a status line that is named and missing is an error.
    if (statusPath.isEmpty()) return nullptr;
    status = root->findObject(CString(".") + statusPath);
  }
  if (!status)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CWindowSharedData_setHintView_NoWinStatus Unable to find "
                                "window status object."));
  CString text;
  for (CViewBasePlacement* v = resolveView(hintViewPath); v; v = v->parentView) {
    const CString& hint = v->getAttrString("hint");
    if (!hint.isEmpty()) {
      text = hint;
      break;
    }
  }
  if (CError* e = status->setAttr(CString("title"), text, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CWindowSharedData::updateTopHover(CView* view) {
  if (hoverBusy) {
    hoverPending = true;
    pendingHoverViewPath = view ? view->getFullName() : CString();
    return nullptr;
  }
  if (!view && topHoverChain.count() == 0) return nullptr;
  if (topHoverChain.count() > 0 && resolveView(*topHoverChain[0]) == view) return nullptr;
  hoverBusy = true;
  CView* oldTop = topHoverChain.count() > 0 ? resolveView(*topHoverChain[0]) : nullptr;
  CStringList chain;
  CArray<CView*, 8> entered;
  CArray<CView*, 8> exited;
  for (CView* v = view; v; v = v->parentCView) {
    chain.add(v->getFullName());
    const int32_t i = nameIndexOf(topHoverChain, v->getFullName());
    if (i >= 0) {
      poolDelete(topHoverChain[i]);
      topHoverChain.removeAt(i);
    } else if (!isDisabledChain(v)) {
      entered.add(v);
    }
  }
  for (int32_t i = 0; i < topHoverChain.count(); ++i) {
    CView* left = resolveView(*topHoverChain[i]);
    if (!left) continue;
    bool wasEntered = false;
    for (int32_t k = 0; k < entered.count(); ++k) {
      if (entered[k] == left) {
        entered.removeAt(k);
        wasEntered = true;
        break;
      }
    }
    if (!wasEntered) exited.add(left);
  }
  topHoverChain = chain;
  CError* error = nullptr;
  // Runs one event; the first error ends the update.
  auto run = [&](CObject* target, const char* event) {
    if (!error && target) error = target->runEvent(CString(event));
  };
  for (CView* v : exited) run(v, "mouse-exit");
  for (CView* v : entered) run(v, "mouse-enter");
  for (int32_t i = 0; i < chain.count() && !error; ++i) {
    CObject* member = findObject(*chain[i]);
    if (member && member != view) run(member, "mouse-top-exit");
  }
  if (oldTop != view) {
    run(oldTop, "mouse-exit-top");
    run(view, "mouse-enter-top");
  }
  // Cleared on every path, so a failing handler cannot leave hover stuck; the pending
  // update runs even then.
  hoverBusy = false;
  if (hoverPending) {
    hoverPending = false;
    CError* pending = updateTopHover(resolveView(pendingHoverViewPath));
    if (!error)
      error = pending;
    else
      CError::free(pending);
  }
  return error ? ZUN_LOCATION(kPath, error, getFullName()) : nullptr;
}

void CWindowSharedData::showCursor(bool show) {
  if (show) {
    if (cursorHideCount <= 0)
      printWithName("ERROR: Number of cursor hide/show calls mismatch", getFullName());
    --cursorHideCount;
  } else {
    ++cursorHideCount;
  }
  if (cursorHideCount == 0 && cursorHidden) {
    NSCursor::unhide();
    cursorHidden = false;
  } else if (cursorHideCount > 0 && !cursorHidden) {
    NSCursor::hide();
    cursorHidden = true;
  }
}

void CWindowSharedData::showCursorForced() {
  if (cursorHideCount <= 0) return;
  printWithName("Cursor is hidden in showCursorForced()", getFullName());
  NSCursor::unhide();
  cursorHideCount = 0;
  cursorHidden = false;
}

}  // namespace zun
