// Editing of the edit box: focus, keys, caret and selection, words, undo, mouse, the caret
// blink and the caret and selection rectangles.

#include <algorithm>
#include <cmath>

#include "CClipboard.h"
#include "CColor.h"
#include "CReadOutAlt.h"
#include "CViewArea.h"
#include "CWindowRenderer.h"
#include "CZunMemAllocator.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CReadOutAlt";

bool sameValue(double a, double b) {
  return std::fabs(a - b) <= (std::fabs(a) + std::fabs(b)) * 2.2204461e-16;
}

bool sameRect(const double a[4], const double b[4]) {
  for (int32_t i = 0; i < 4; ++i)
    if (!sameValue(a[i], b[i])) return false;
  return true;
}

}  // namespace

CObject* CReadOutAlt::windowObject() {
  return rootCView ? findObject(rootCView->getAttrString("window")) : nullptr;
}

// --- Caret, selection ----------------------------------------------------------------------

int32_t CReadOutAlt::clampPosition(int32_t p) const {
  return p < -1 ? -1 : p > text.length() ? text.length() : p;
}

void CReadOutAlt::placeCaret(int32_t c, int32_t a, int32_t b) {
  c = clampPosition(c);
  if (c != caret) {
    isCaretShown = 1;
    isCaretHeld = 1;
  }
  caret = c;
  selectionAnchor = clampPosition(a);
  selectionEnd = clampPosition(b);
}

void CReadOutAlt::setCaret(int32_t c, int32_t a, int32_t b, bool keep) {
  const bool keepScreen = keep && scrollX != 0.0;
  const double before = keepScreen ? textX + (caret >= 0 ? charBoundary(caret) : 0.0) : 0.0;
  placeCaret(c, a, b);
  if (keepScreen) {
    const double after = textX + (caret >= 0 ? charBoundary(caret) : 0.0);
    scrollX += after - before;
    invalidate();
  }
  updateCaretRect(false);
  updateSelectionRect();
}

void CReadOutAlt::moveCaret(int32_t p, bool extend) {
  if (extend) {
    const int32_t fixed = hasSelection() ? selectionAnchor : caret;
    placeCaret(p, fixed, p);
  } else {
    placeCaret(p, -1, -1);
  }
  updateCaretRect(false);
  updateSelectionRect();
}

void CReadOutAlt::updateCaretRect(bool force) {
  double rect[4] = {0, 0, 0, 0};
  double s = 0.0;
  if (caret >= 0) {
    const double L = leftLimit;
    const double w = 2.0 * windowScale();
    const double cx = textX + charBoundary(caret);
    const double nx = textX + charBoundary(caret + 1);
    const double e = textX + textWidth;
    const double s0 = L == 0.0 ? 0.0 : scrollX;
    const double s1 = cx + s0 < L ? L - cx : s0;
    const double s2 = textX + s1 > L ? L - textX : s1;
    const double s3 = L == 0.0 ? s1 : s2;
    s = std::min(s3, e + w - nx);
    const double x = cx + s - 1.0;
    if (!(L - w > x)) {
      rect[0] = x;
      rect[1] = textTop;
      rect[2] = w;
      rect[3] = lineHeight;
    }
  }
  if (!sameValue(s, scrollX)) {
    scrollX = s;
    invalidate();
  }
  if (sameRect(rect, caretRect)) {
    if (force) invalidateRect(caretRect[0], caretRect[1], caretRect[2], caretRect[3]);
    return;
  }
  invalidateRect(caretRect[0], caretRect[1], caretRect[2], caretRect[3]);
  std::copy(rect, rect + 4, caretRect);
  setRegionRect(caretRegion, rect[0], rect[1], rect[2], rect[3]);
  invalidateRect(rect[0], rect[1], rect[2], rect[3]);
}

void CReadOutAlt::updateSelectionRect() {
  double rect[4] = {0, 0, 0, 0};
  if (hasSelection()) {
    const int32_t lo = std::min(selectionAnchor, selectionEnd);
    const int32_t hi = std::max(selectionAnchor, selectionEnd);
    const double x0 = std::max(leftLimit, textX + scrollX + charBoundary(lo));
    const double x1 = textX + scrollX + charBoundary(hi);
    rect[0] = x0;
    rect[1] = textTop;
    rect[2] = x1 - x0;
    rect[3] = lineHeight;
    if (rect[2] >= 1e-5 && rect[3] >= 1e-5 && area) {
      const double l = CColor::roundHalfAway(area->var(CViewArea::kInnerBorderLeft));
      const double t = CColor::roundHalfAway(area->var(CViewArea::kInnerBorderTop));
      const double r = area->var(CViewArea::kWidth) - CColor::roundHalfAway(area->var(CViewArea::kInnerBorderRight));
      const double b = area->var(CViewArea::kHeight) - CColor::roundHalfAway(area->var(CViewArea::kInnerBorderBottom));
      const double left = std::max(rect[0], l), top = std::max(rect[1], t);
      const double right = std::min(rect[0] + rect[2], r), bottom = std::min(rect[1] + rect[3], b);
      if (right <= left || bottom <= top) {
        rect[2] = rect[3] = 0.0;
      } else {
        rect[0] = left;
        rect[1] = top;
        rect[2] = right - left;
        rect[3] = bottom - top;
      }
    }
  }
  if (sameRect(rect, selectionRect)) return;
  invalidateRect(selectionRect[0], selectionRect[1], selectionRect[2], selectionRect[3]);
  std::copy(rect, rect + 4, selectionRect);
  setRegionRect(selectionRegion, rect[0], rect[1], rect[2], rect[3]);
  invalidateRect(rect[0], rect[1], rect[2], rect[3]);
}

// --- Focus ---------------------------------------------------------------------------------

CError* CReadOutAlt::onFocus(CAttrMap& data) {
  committedText = text;
  hasKeyFocus = 1;
  const bool isTab = textcontrol::flag(data, "is-tab");
  if (isSelectAllOnFocus || isTab) {
    placeCaret(text.length(), 0, text.length());
    updateCaretRect(false);
    updateSelectionRect();
    if (!isTab) isClickSelectAll = 1;
  }
  undoList.clear();
  isSnapshotPending = 1;
  invalidate();
  if (rootCView)
    listenObject(rootCView->getFullName() + ".window-renderer.cursor-timer", CString("tick"),
                 CString("cursor-timer"));
  requestKeyboard();
  if (CError* e = runCommand(CString("focus"), nullptr)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::onBlur() {
  CGlobalSettings* settings = isVirtualKeyboardAllowed ? globalSettings.resolve() : nullptr;
  if (settings && settings->getAttrBool("show-virtual-keyboard")) {
    CAttrMap none;
    if (CError* e = onPopupToggle(none)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  hasKeyFocus = 0;
  invalidate();
  if (rootCView)
    unlistenObject(rootCView->getFullName() + ".window-renderer.cursor-timer", CString("tick"));
  if (CError* e = runCommand(CString("blur"), nullptr)) return ZUN_LOCATION(kPath, e, getFullName());
  placeCaret(-1, -1, -1);
  updateCaretRect(false);
  updateSelectionRect();
  if (CError* e = setAttrLiteral(CString("title"), text, false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (text == committedText) return nullptr;
  committedText = text;
  if (CError* e = commitText()) return ZUN_LOCATION(kPath, e, getFullName());
  CAttrMap out;
  out.findOrInsert(CString("text"))->value.setFromString(text);
  out.findOrInsert(CString("paragraph-index"))->value.setInt(0);
  out.findOrInsert(CString("is-cancelled"))->value.setInt(0);
  if (CError* e = sendEvent(CString("editbox-text-changed"), out, false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CReadOutAlt::finishEditing() {
  if (CWindowRenderer* window = getWindow()) window->focusKeepTime = 0.0;
  if (CError* e = releaseKeyFocus()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Keys ----------------------------------------------------------------------------------

CError* CReadOutAlt::onKeyPress(CAttrMap& data) {
  auto* k = data.find(CString("keycode"));
  const int32_t code = k ? k->value.getInt() : 0;
  const bool ctrl = textcontrol::flag(data, "is-ctrl");
  const bool shift = textcontrol::flag(data, "is-shift");
  if (code < 1) return nullptr;
  const int32_t lo = std::min(selectionAnchor, selectionEnd);
  const int32_t hi = std::max(selectionAnchor, selectionEnd);
  if (isSnapshotPending) {
    isSnapshotPending = 0;
    pushUndoState();
    undoSnapshot.copyFrom(undoList);
  }
  if (code <= 0xDFFF) {
    if (maxLength >= 1 && text.length() >= maxLength) return nullptr;
    if (!acceptChars.isEmpty()) {
      bool accepted = false;
      for (int32_t c : acceptChars) accepted = accepted || c == code;
      if (!accepted) return nullptr;
    }
    bool isBreak = false;
    for (int32_t i = 0; i < wordBreakChars.length(); ++i) isBreak = isBreak || int32_t(wordBreakChars.at(i)) == code;
    if (isBreak) isUndoPointPending = 1;
    const uint32_t one[2] = {uint32_t(code), 0};
    insertText(CString(one), !isBreak);
    return nullptr;
  }
  const int32_t length = text.length();
  switch (code) {
    case kKeyEscape:
      undoList.copyFrom(undoSnapshot);
      stepUndo(-1);
      if (CError* e = finishEditing()) return ZUN_LOCATION(kPath, e, getFullName());
      break;
    case kKeyDelete:
    case kKeyBackspace:
      deleteRange(code == kKeyDelete, ctrl);
      break;
    case kKeyTab:
      if (CError* e = moveFocusInTabGroup(shift)) return ZUN_LOCATION(kPath, e, getFullName());
      break;
    case kKeyReturn:
      if (CError* e = finishEditing()) return ZUN_LOCATION(kPath, e, getFullName());
      break;
    case kKeyHome:
    case kKeyPageUp:
    case kKeyUp:
      moveCaret(0, shift);
      break;
    case kKeyEnd:
    case kKeyPageDown:
    case kKeyDown:
      moveCaret(length, shift);
      break;
    case kKeyLeft:
    case kKeyRight: {
      const int32_t d = code == kKeyLeft ? -1 : 1;
      if (!shift && hasSelection()) {
        moveCaret(d < 0 ? lo : hi, false);
        break;
      }
      int32_t p = ctrl ? findWordPosition(caret, d) : caret + d;
      p = std::clamp(p, 0, length);
      moveCaret(p, shift);
      break;
    }
    case kKeySelectAll:
      setCaret(length, 0, length, false);
      break;
    case kKeyCut:
    case kKeyCopy:
      if (hasSelection()) {
        CClipboard::setText(text.substring(lo, hi - lo));
        if (code == kKeyCut) {
          isUndoPointPending = 1;
          insertText(CString(), true);
        }
      }
      break;
    case kKeyPaste: {
      CString pasted;
      CClipboard::getText(pasted);
      const CString t = filterText(pasted);
      if (!t.isEmpty()) {
        isUndoPointPending = 1;
        insertText(t, true);
      }
      break;
    }
    case kKeyUndo:
      stepUndo(-1);
      break;
    case kKeyRedo:
      stepUndo(1);
      break;
    default:
      break;
  }
  return nullptr;
}

void CReadOutAlt::insertText(const CString& t, bool isUndoPoint) {
  if (isUndoPoint && isUndoPointPending) {
    isUndoPointPending = 0;
    pushUndoState();
  }
  CError* e = nullptr;
  if (hasSelection()) {
    const int32_t lo = std::min(selectionAnchor, selectionEnd);
    const int32_t hi = std::max(selectionAnchor, selectionEnd);
    e = setText(text.substring(0, lo) + t + text.substring(hi, -1));
    placeCaret(lo + t.length(), -1, -1);
    updateCaretRect(false);
    updateSelectionRect();
  } else {
    const int32_t at = std::max(caret, 0);
    e = setText(text.substring(0, at) + t + text.substring(at, -1));
    setCaret(at + t.length(), -1, -1, true);
  }
  if (e) {
    CError::log(e);
    CError::free(e);
  }
}

void CReadOutAlt::deleteRange(bool forward, bool ctrl) {
  CError* e = nullptr;
  if (hasSelection()) {
    const int32_t lo = std::min(selectionAnchor, selectionEnd);
    const int32_t hi = std::max(selectionAnchor, selectionEnd);
    pushUndoState();
    isUndoPointPending = 1;
    e = setText(text.substring(0, lo) + text.substring(hi, -1));
    setCaret(lo, -1, -1, false);
  } else if (caret < 0) {
    return;
  } else if (forward) {
    int32_t end = caret + 1;
    if (ctrl) {
      pushUndoState();
      isUndoPointPending = 1;
      end = findWordPosition(caret + 1, 1);
    }
    end = std::min(end, text.length());
    e = setText(text.substring(0, caret) + text.substring(end, -1));
  } else if (caret > 0) {
    int32_t start = caret - 1;
    if (ctrl) {
      pushUndoState();
      isUndoPointPending = 1;
      start = findWordPosition(caret - 1, -1);
    }
    e = setText(text.substring(0, start) + text.substring(caret, -1));
    setCaret(start, -1, -1, false);
  }
  if (e) {
    CError::log(e);
    CError::free(e);
  }
}

int32_t CReadOutAlt::findWordPosition(int32_t p, int32_t d) const {
  const int32_t length = text.length();
  auto isBreak = [this](uint32_t c) {
    for (int32_t i = 0; i < wordBreakChars.length(); ++i)
      if (wordBreakChars.at(i) == c) return true;
    return false;
  };
  CArray<int32_t> starts;
  for (int32_t i = 0; i <= length;) {
    int32_t j = i;
    while (j < length && !isBreak(text.at(j))) ++j;
    if (j > i) starts.add(i);
    i = j + 1;
  }
  int32_t best = -1;
  for (int32_t k = 0; k < starts.count(); ++k)
    if (starts[k] <= p) best = k;
  if (best < 0) return 0;
  if (d < 0 && starts[best] < p) return starts[best];
  const int32_t k = best + d;
  if (k < 0) return 0;
  if (k >= starts.count()) return length;
  return starts[k];
}

// --- Undo ----------------------------------------------------------------------------------

void CReadOutAlt::pushUndoState() {
  undoList.position += 1;
  while (undoList.states.count() > undoList.position + 1) {
    poolDelete(undoList.states[undoList.states.count() - 1]);
    undoList.states.removeAt(undoList.states.count() - 1);
  }
  while (undoList.states.count() < undoList.position + 1) undoList.states.add(poolNew<UndoState>());
  UndoState* s = undoList.states[undoList.position];
  s->caret = caret;
  s->text = text;
}

void CReadOutAlt::stepUndo(int32_t d) {
  if (d < 0 && undoList.position == undoList.states.count() - 1) pushUndoState();
  const int32_t count = undoList.states.count();
  int32_t i = undoList.position + d;
  while (i >= 0 && i < count && undoList.states[i]->text == text) i += d;
  if (i < 0 || i >= count) return;
  if (CError* e = setText(undoList.states[i]->text)) {
    CError::log(e);
    CError::free(e);
  }
  placeCaret(undoList.states[i]->caret, -1, -1);
  updateCaretRect(false);
  updateSelectionRect();
  undoList.position = i;
}

// --- Mouse ---------------------------------------------------------------------------------

int32_t CReadOutAlt::hitTest(double x) const {
  const double o = textX + scrollX;
  if (o > x) return 0;
  const int32_t length = text.length();
  for (int32_t i = 0; i < length; ++i)
    if (o + charBoundary(i) + 0.6 * (charBoundary(i + 1) - charBoundary(i)) > x) return i;
  return length;
}

CError* CReadOutAlt::onMousePress(CAttrMap& data) {
  isButtonDown = 1;
  if (isClickSelectAll) {
    isUndoPointPending = 1;
    return nullptr;
  }
  if (textcontrol::flag(data, "is-double-click")) {
    placeCaret(text.length(), 0, text.length());
  } else {
    const int32_t p = hitTest(textcontrol::number(data, "x"));
    placeCaret(p, p, p);
  }
  updateCaretRect(false);
  updateSelectionRect();
  isUndoPointPending = 1;
  return nullptr;
}

CError* CReadOutAlt::onMouseMove(CAttrMap& data) {
  if (!hasKeyFocus || !isButtonDown || isClickSelectAll) return nullptr;
  const int32_t p = hitTest(textcontrol::number(data, "x"));
  placeCaret(p, selectionAnchor, p);
  updateCaretRect(false);
  updateSelectionRect();
  return nullptr;
}

CError* CReadOutAlt::onMouseRelease(CAttrMap&) {
  isButtonDown = 0;
  isClickSelectAll = 0;
  return nullptr;
}

CError* CReadOutAlt::onMouseEnter() {
  isHovered = 1;
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::onMouseExit() {
  isHovered = 0;
  invalidate();
  return nullptr;
}

CError* CReadOutAlt::onCursorTimer() {
  if (isCaretHeld) {
    isCaretHeld = 0;
    return nullptr;
  }
  isCaretShown = isCaretShown ? 0 : 1;
  updateCaretRect(true);
  return nullptr;
}

}  // namespace zun
