// Input routing: the native view's mouse, wheel and key events become view events on
// the view under the pointer, the captured or the pressed view, with pop-up, hover, hint
// and key-focus rules; auto-click and programmatic cursor moves.

#include <cmath>

#include "CAttrMapValues.h"
#include "CGEvent.h"
#include "CLog.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSWindow.h"

namespace zun {

namespace {

constexpr int32_t kButtonL = 'L';
constexpr int32_t kButtonR = 'R';
constexpr int32_t kButtonNone = '?';

void copyKey(CAttrMap& from, CAttrMap& to, const char* key) {
  if (CAttrMap::CNode* n = from.find(key)) to.findOrInsert(CString(key))->value.assign(n->value);
}
void putInt(CAttrMap& to, const char* key, int32_t v) {
  to.findOrInsert(CString(key))->value.setInt(v);
}
void putDouble(CAttrMap& to, const char* key, double v) {
  to.findOrInsert(CString(key))->value.setDouble(v);
}

// view is target or lies inside it.
bool inside(CView* view, CView* target) {
  if (!view || !target) return false;
  return view->isSelfOrDescendantOf(target->getFullName());
}

bool blocked(CWindowRenderer* window) {
  CView* root = window ? window->getRootView() : nullptr;
  return root && root->getAttrBool("is-blocked");
}

}  // namespace

CView* CWindowRenderer::popupOpener() {
  CWindowSharedData* data = shared();
  return data ? data->resolveView(data->activePopupOpenerPath) : nullptr;
}

CError* CWindowRenderer::refreshScreenRect() {
  return updateActualRect(true);
}

void CWindowRenderer::putViewPosition(CView* view, CAttrMap& out) {
  CWindowSharedData* data = shared();
  CWindowRenderer* window = view->getWindow();
  double x = data ? data->hid.pointerX : 0.0, y = data ? data->hid.pointerY : 0.0;
  if (window) {
    if (CError* e = window->updateActualRect(true)) CError::log(e), CError::free(e);
    const CViewAreaScale* s = window->scaleRecord();
    const double p = s ? s->pixelRatio : 1.0;
    x = (x - window->screenX) * p;
    y = (y - window->screenY) * p;
  }
  if (const CViewArea* area = view->getArea()) {
    x -= area->totalRect.x;
    y -= area->totalRect.y;
  }
  putDouble(out, "x", x);
  putDouble(out, "y", y);
}

// --- Buttons ----------------------------------------------------------------------------------

CError* CWindowRenderer::onMouseXButton(CAttrMap& data) {
  return onMouseButton(data);
}

CError* CWindowRenderer::onMouseButton(CAttrMap& data) {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  sd->hid.readEventParams(data, false);
  int32_t button = attrInt(data, "button");
  const bool down = attrBool(data, "is-button-down");
  if (down) {
    if (CError* e = refreshScreenRect()) return located(e, __LINE__);
    if (sd->pressedButton == button) sd->pressedButton = kButtonNone;
    if (sd->pressedButton != kButtonNone) return nullptr;
    // Only a press that is taken says how its release reads: a Control-click ignored
    // while the left button is held must not turn that button's release into a right one.
    sd->rightClickSimulated = attrBool(data, "is-right-click-simulated");
    sd->pressedButton = button;
  } else {
    if (button == kButtonL && sd->rightClickSimulated) button = kButtonR;
    if (CError* e = refreshScreenRect()) return located(e, __LINE__);
    if (sd->pressedButton == button) {
      sd->pressedButton = kButtonNone;
    } else if (sd->pressedButton != kButtonNone) {
      return nullptr;
    } else {
      sd->capturedViewPath = CString();
      return nullptr;
    }
  }
  CView* target = sd->findViewAt(this, 0, true);
  CView* captured = sd->resolveView(sd->capturedViewPath);
  CView* pressed = sd->resolveView(sd->pressedViewPath);
  CView* opener = popupOpener();
  CWindowRenderer* popupWindow = sd->getPopupWindow();
  CView* popupRoot = sd->getPopupRootView();
  if (captured) {
    if (captured->interceptingAllowChilds) {
      if (target && !inside(target, captured)) target = captured;
    } else {
      target = captured;
    }
    if (!down) sd->capturedViewPath = CString();
  } else {
    if (down && attrBool(data, "is-double-click")) {
      CView* hit = sd->findViewAt(this, 0, false);
      const CString& shotPath = hit ? hit->getAttrString("is-screenshot-on-double-click") : CString::empty();
      if (!shotPath.isEmpty()) {
        if (CObject* shot = hit->findObject(shotPath)) {
          if (CError* e = shot->runEvent(CString("take-screenshot"))) return located(e, __LINE__);
        }
      }
    }
    if (!target && down && popupWindow && popupRoot) {
      if (CError* e = popupRoot->runEvent(CString("close-window"))) return located(e, __LINE__);
    }
  }
  if (!down) {
    if (pressed && pressed != target) {
      const bool openerToPopup =
          popupWindow && pressed == opener && target && inside(target, popupRoot);
      if (!pressed->isDisabled() && !openerToPopup) {
        if (CError* e = pressed->runEvent(CString(button == kButtonL ? "mouse-cancel" : "mouse-cancel-r")))
          return located(e, __LINE__);
      }
    }
    sd->pressedViewPath = CString();
    // A menu the press opened and the pointer went into closes on a release off it,
    // choosing nothing; a click on its opener alone leaves it open.
    CView* entered = sd->resolveView(sd->pressDraggedIntoPopupPath);
    sd->pressDraggedIntoPopupPath = CString();
    if (entered && !inside(target, entered)) {
      if (CError* e = entered->runEvent(CString("close-window"))) return located(e, __LINE__);
      return nullptr;
    }
    if (popupWindow && target && target == opener &&
        !opener->getAttrBool("is-drop-down-behavior-disabled"))
      return nullptr;
  }
  if (!target) return nullptr;
  if (!down && !popupWindow && pressed && pressed != target && inside(target, pressed)) {
    CView* pressedRoot = dynamic_cast<CView*>(pressed->rootView);
    CView* targetRoot = dynamic_cast<CView*>(target->rootView);
    if (pressedRoot && targetRoot &&
        pressedRoot->getAttrString("window") == targetRoot->getAttrString("window"))
      target = pressed;
  }
  if (down && popupWindow && opener && popupRoot && !inside(target, popupRoot)) {
    if (CError* e = popupRoot->runEvent(CString("close-window"))) return located(e, __LINE__);
  }
  if (!down) {
    const bool toPressed = target == pressed;
    const bool dropDown = popupWindow && pressed && opener && inside(pressed, opener) &&
                          popupRoot && inside(target, popupRoot);
    if (!toPressed && !dropDown) return nullptr;
  }
  CWindowRenderer* targetWindow = target->getWindow();
  if (!targetWindow || blocked(targetWindow)) return nullptr;
  CAttrMap params;
  putViewPosition(target, params);
  copyKey(data, params, "is-alt");
  copyKey(data, params, "is-ctrl");
  copyKey(data, params, "is-shift");
  const char* event;
  if (down) {
    sd->pressedViewPath = target->getFullName();
    sd->pressDraggedIntoPopupPath = CString();
    if (button == kButtonL || (button == kButtonR && !target->isTextView())) {
      if (!isHelperWindow) {
        if (CError* e = sd->setKeyFocus(target, false)) return located(e, __LINE__);
      }
      sd->setLastPressWindow(this);
    }
    if (target->intercepting) sd->capturedViewPath = target->getFullName();
    copyKey(data, params, "is-double-click");
    event = button == kButtonL ? "mouse-press" : "mouse-press-r";
  } else {
    event = button == kButtonL ? "mouse-release" : "mouse-release-r";
  }
  if (const int32_t xbutton = attrInt(data, "xbutton"); xbutton > 0) {
    putInt(params, "xbutton", xbutton);
    copyKey(data, params, "is-xbutton1");
    copyKey(data, params, "is-xbutton2");
    event = down ? "mouse-xbutton-press" : "mouse-xbutton-release";
  }
  if (target->isDisabled()) return nullptr;
  if (CError* e = target->runEvent(CString(event), params)) return located(e, __LINE__);
  if (CError* e = target->ensureLayout()) return located(e, __LINE__);
  CView* hover = sd->findViewAt(this, 0, false);
  if (hover != target) {
    if (CError* e = sd->updateTopHover(hover)) return located(e, __LINE__);
  }
  CView* hint = sd->findViewAt(this, 1, false);
  if (hint != target) {
    if (CError* e = sd->setHintView(hint, nullptr)) return located(e, __LINE__);
    targetWindow->mouseInside = false;
  }
  return nullptr;
}

// --- Moves and the wheel ------------------------------------------------------------------------

void CWindowRenderer::noteDragIntoPopup(CView* hover) {
  CWindowSharedData* sd = shared();
  if (!sd || sd->pressedButton == kButtonNone || !sd->pressDraggedIntoPopupPath.isEmpty()) return;
  CView* pressed = sd->resolveView(sd->pressedViewPath);
  CView* popupRoot = sd->getPopupRootView();
  if (sd->getPopupWindow() && popupRoot && inside(pressed, popupOpener()) && inside(hover, popupRoot))
    sd->pressDraggedIntoPopupPath = popupRoot->getFullName();
}

CError* CWindowRenderer::onMouseWheel(CAttrMap& data) {
  return onMouseMove(data);
}

CError* CWindowRenderer::onMouseMove(CAttrMap& data) {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  mouseMoved = true;
  sd->hid.readEventParams(data, false);
  if (CError* e = refreshScreenRect()) return located(e, __LINE__);
  CView* hover = sd->findViewAt(this, 0, false);
  CView* hint = sd->findViewAt(this, 1, false);
  CView* captured = sd->resolveView(sd->capturedViewPath);
  noteDragIntoPopup(hover);
  CView* extra = nullptr;
  CView* target = nullptr;
  if (captured) {
    if (captured->interceptingHoverOther && hover) {
      for (CView* v = hover; v; v = v->parentCView) {
        if (!v->decorative) {
          extra = v;
          break;
        }
      }
    }
    if (captured->interceptingAllowChilds) {
      if (!hover) return onMouseExit();
      if (inside(hover, captured)) {
        target = hover;
      } else {
        target = captured;
        if (sd->cursorHidden) hint = captured;
      }
    } else {
      target = captured;
      if (sd->cursorHidden) hint = captured;
    }
  } else {
    if (!hover) return onMouseExit();
    target = hover;
  }
  while (target && target->decorative) target = target->parentCView;
  if (!target) return nullptr;
  CWindowRenderer* targetWindow = target->getWindow();
  if (blocked(targetWindow)) return nullptr;
  CWindowRenderer* popupWindow = sd->getPopupWindow();
  if (popupWindow && popupWindow != targetWindow) {
    CView* opener = popupOpener();
    if (!opener || !inside(target, opener)) {
      if (CError* e = sd->updateTopHover(extra ? extra : target)) return located(e, __LINE__);
      if (CError* e = sd->setHintView(hint, nullptr)) return located(e, __LINE__);
    }
  }
  if (!targetWindow) return nullptr;
  targetWindow->mouseInside = true;
  if (!target->isDisabled()) {
    CAttrMap params;
    putViewPosition(target, params);
    putInt(params, "button", sd->pressedButton);
    for (const char* key : {"is-button-l", "is-button-r", "is-alt", "is-ctrl", "is-shift"})
      copyKey(data, params, key);
    const double delta = attrDouble(data, "delta");
    if (delta != 0.0) {
      putInt(params, "delta", delta > 0 ? 1 : -1);
      // The wheel goes where a click would: a caption that lets clicks through to its
      // button lets the wheel through too.
      CView* wheeled = target;
      while (wheeled->clickThrough && wheeled->parentCView && !wheeled->parentCView->isDisabled())
        wheeled = wheeled->parentCView;
      if (wheeled != target) putViewPosition(wheeled, params);
      if (CError* e = wheeled->runEvent(CString("mouse-wheel"), params)) return located(e, __LINE__);
    } else {
      if (CError* e = target->runEvent(CString("mouse-move"), params)) return located(e, __LINE__);
      if (extra && extra != target) {
        if (CError* e = extra->runEvent(CString("mouse-move"), params)) return located(e, __LINE__);
      }
    }
  }
  if (!captured) {
    if (CError* e = sd->updateTopHover(extra ? extra : target)) return located(e, __LINE__);
  }
  if (CError* e = sd->setHintView(hint, nullptr)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onMouseExit() {
  CWindowSharedData* sd = shared();
  if (!sd || !mouseInside || blocked(this) || sd->resolveView(sd->capturedViewPath)) return nullptr;
  mouseInside = false;
  if (CError* e = sd->updateTopHover(nullptr)) return located(e, __LINE__);
  if (CError* e = sd->setHintView(nullptr, this)) return located(e, __LINE__);
  return nullptr;
}

bool CWindowRenderer::simulateMouseWheel(bool down) {
  CWindowSharedData* sd = shared();
  if (!sd) return true;
  sd->hid.readSystemState(false, false);
  CAttrMap params;
  putInt(params, "delta", down ? -1 : 1);
  putDouble(params, "x", sd->hid.pointerX);
  putDouble(params, "y", sd->hid.pointerY);
  putInt(params, "is-button-l", sd->hid.left);
  putInt(params, "is-button-r", sd->hid.right);
  putInt(params, "is-alt", sd->hid.alt);
  putInt(params, "is-ctrl", sd->hid.ctrl);
  putInt(params, "is-shift", sd->hid.shift);
  if (CError* e = runEvent(CString("mouse-wheel"), params)) CError::log(e), CError::free(e);
  return true;
}

// --- Auto-click ----------------------------------------------------------------------------------

CError* CWindowRenderer::onAutoClickTimer() {
  CWindowSharedData* sd = shared();
  if (!sd || !m_rootView) return nullptr;
  const double now = sd->frameTime;
  const double timeout = m_rootView->getAttrDouble("auto-click-timeout");
  if (autoClickDue < 1.0) {
    autoClickDue = now + timeout;
    return nullptr;
  }
  if (now < autoClickDue) return nullptr;
  autoClickDue = now + timeout;
  CView* view = sd->findViewAt(this, 0, false);
  while (view && view->clickThrough) view = view->parentCView;
  if (!view || !view->isTextView() || view->isDisabled() || view->getWindow() != this ||
      blocked(this))
    return nullptr;
  CAttrMap params;
  putViewPosition(view, params);
  if (CError* e = view->runEvent(CString("auto-click"), params)) return located(e, __LINE__);
  return nullptr;
}

CError* CWindowRenderer::onResetAutoClick() {
  CWindowSharedData* sd = shared();
  const double timeout = m_rootView ? m_rootView->getAttrDouble("auto-click-timeout") : 0.0;
  autoClickDue = (sd ? sd->frameTime : 0.0) + timeout;
  return nullptr;
}

// --- Keys --------------------------------------------------------------------------------------------

namespace {

// The key code a view gets, or 0 when the key is dropped.
int32_t translateKey(int32_t code, bool ctrl, bool shift) {
  if (ctrl) {
    if (code >= 65 && code <= 122) {
      switch (code | 0x20) {
        case 'a': code = 0xE014; break;
        case 'c': code = 0xE016; break;
        case 'v': code = 0xE017; break;
        case 'x': code = 0xE015; break;
        case 'y': code = 0xE019; break;
        case 'z': code = shift ? 0xE019 : 0xE018; break;
        default: return 0;
      }
    } else if (code == 0xE002) {
      code = 0xE016;
    } else if (!(code == 0xE003 || code == 0xE004 || code == 0xE007 || code == 0xE008 ||
                 code == 0xE00B || code == 0xE00C)) {
      return 0;
    }
  }
  if (shift) {
    if (code == 0xE002)
      code = 0xE017;
    else if (code == 0xE018)
      code = 0xE019;
  }
  if (code == 0 || code == 0xE00F || code == 0xE010) return 0;
  return code;
}

}  // namespace

int32_t CWindowRenderer::translateKeyCode(int32_t code, bool ctrl, bool shift) {
  return translateKey(code, ctrl, shift);
}

CError* CWindowRenderer::onKeyPress(CAttrMap& data) {
  return routeKey(data, "key-press");
}

CError* CWindowRenderer::onKeyRelease(CAttrMap& data) {
  return routeKey(data, "key-release");
}

CError* CWindowRenderer::routeKey(CAttrMap& data, const char* event) {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  sd->hid.readModifierParams(data);
  if (blocked(this)) return nullptr;
  const bool ctrl = attrBool(data, "is-ctrl"), shift = attrBool(data, "is-shift");
  const int32_t code = translateKey(attrInt(data, "keycode"), ctrl, shift);
  if (!code) return nullptr;
  CView* focus = sd->resolveView(sd->keyFocusViewPath);
  if (!focus || focus->isDisabled()) return nullptr;
  CAttrMap params;
  putInt(params, "is-alt", attrBool(data, "is-alt"));
  putInt(params, "is-ctrl", ctrl);
  putInt(params, "is-shift", shift);
  putInt(params, "keycode", code);
  if (CError* e = focus->runEvent(CString(event), params)) return located(e, __LINE__);
  return nullptr;
}

// --- Cursor moves ---------------------------------------------------------------------------------------

CError* CWindowRenderer::onMoveMouseCursor(CAttrMap& data) {
  CWindowSharedData* sd = shared();
  const double x = attrDouble(data, "x"), y = attrDouble(data, "y");
  if (sd) {
    sd->hid.pointerX = sd->hid.eventX = x;
    sd->hid.pointerY = sd->hid.eventY = y;
    sd->hid.notifyHandlers();
  }
  CGAssociateMouseAndMouseCursorPosition(false);
  CGWarpMouseCursorPosition(CGPoint{x, y});
  CGAssociateMouseAndMouseCursorPosition(true);
  return nullptr;
}

CError* CWindowRenderer::onWrapAroundMouseCursor() {
  CWindowSharedData* sd = shared();
  if (!sd) return nullptr;
  double x = sd->hid.pointerX, y = sd->hid.pointerY;
  if (!CWindowPlacement::wrapAroundCursor(x, y)) return nullptr;
  CAttrMap params;
  putDouble(params, "x", x);
  putDouble(params, "y", y);
  putInt(params, "is-skip-update", 1);
  putInt(params, "is-wrap-around", 1);
  if (CError* e = runEvent(CString("move-mouse-cursor"), params)) return located(e, __LINE__);
  return nullptr;
}

}  // namespace zun
