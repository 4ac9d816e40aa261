// Keys, tab groups, virtual keys, the mouse, the wheel, paste and the edit box.

#include <cmath>
#include <algorithm>

#include "CDynList.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowRenderer.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CTextView";

}  // namespace

CError* CTextView::onKeyPress(CAttrMap& data) {
  if (!wrapper) return nullptr;
  const bool ctrl = textcontrol::flag(data, "is-ctrl");
  const bool shift = textcontrol::flag(data, "is-shift");
  auto* k = data.find(CString("keycode"));
  const int32_t code = k ? k->value.getInt() : 0;
  if (isAcceptEnter && code == int32_t(CTextWrapper::kKeyReturn)) {
    if (CError* e = changeKeyFocus(CString(), false)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  if (code == int32_t(CTextWrapper::kKeyTab) && !ctrl) {
    if (CError* e = focusNextInTabGroup(shift)) return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  bool handled = false;
  wrapper->handleEditKey(uint32_t(code), ctrl, shift, handled);
  if (CError* e = updateTextSize()) return ZUN_LOCATION(kPath, e, getFullName());
  if (handled) {
    if (CWindowRenderer* window = getWindow()) window->focusKeepTime = 0.0;
    if (CError* e = releaseKeyFocus()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CTextView::focusNextInTabGroup(bool backwards) {
  CTextView* owner = this;
  const CString& ownerName = getAttrString("temp-editbox-owner");
  if (!ownerName.isEmpty()) {
    if (auto* o = dynamic_cast<CTextView*>(findObject(ownerName))) owner = o;
  }
  if (owner->tabGroupListName.isEmpty() || !owner->rootCView) return nullptr;
  auto* list = dynamic_cast<CValueList*>(owner->rootCView->findObject(owner->tabGroupListName));
  if (!list || list->titles().count() < 2) return nullptr;
  const CStringList& names = list->titles();
  const int32_t n = names.count();
  int32_t at = names.indexOf(owner->getFullName());
  if (at < 0) return nullptr;
  for (int32_t step = 0; step < 2 * n; ++step) {
    at = backwards ? (at + n - 1) % n : (at + 1) % n;
    auto* view = dynamic_cast<CView*>(findObject(names.at(at)));
    if (!view || view == owner || view == this) continue;
    if (view->isDisabled() || (view->getArea() && !view->getArea()->isEffectivelyVisible)) continue;
    auto* text = dynamic_cast<CTextView*>(view);
    if (text && (text->isEditboxOnDblclick || text->isEditboxOnSingleclick)) {
      if (CError* e = text->beginParagraphEdit(0, true)) return ZUN_LOCATION(kPath, e, getFullName());
    } else if (CError* e = changeKeyFocus(view->getFullName(), true)) {
      return ZUN_LOCATION(kPath, e, getFullName());
    }
    return nullptr;
  }
  return nullptr;
}

int32_t CTextView::virtualKeyCode(const CString& label, bool capsActive) {
  if (label == CString("OK")) return int32_t(CTextWrapper::kKeyReturn);
  if (label == CString("Cancel")) return int32_t(CTextWrapper::kKeyEscape);
  if (label == CString("Bkspace")) return int32_t(CTextWrapper::kKeyBackspace);
  if (label == CString("Tab")) return int32_t(CTextWrapper::kKeyTab);
  if (label == CString("CAPS")) return -1;
  const uint32_t c = label.at(0);
  if (c >= 'A' && c <= 'Z' && !capsActive) return int32_t(c + 32);
  return int32_t(c);
}

CError* CTextView::onVirtualKeyboardPress(CAttrMap& data) {
  if (!wrapper) return nullptr;
  auto* k = data.find(CString("key"));
  const CString key = k ? k->value.getString() : CString();
  if (key.isEmpty()) return nullptr;
  auto* c = data.find(CString("caps-button"));
  CObject* caps = c ? findObject(c->value.getString()) : nullptr;
  const bool capsActive = caps && caps->getAttrBool("is-active");
  if (key == CString("CAPS") && caps) {
    if (CError* e = caps->setAttrInt(CString("is-active"), capsActive ? 0 : 1, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CAttrMap press;
  press.findOrInsert(CString("is-ctrl"))->value.setInt(0);
  press.findOrInsert(CString("is-shift"))->value.setInt(0);
  press.findOrInsert(CString("keycode"))->value.setInt(virtualKeyCode(key, capsActive));
  if (CError* e = runEvent(CString("key-press"), press)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onMouseEnter() {
  if (!wrapper) return nullptr;
  if (CError* e = setState(CString("hover"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = runCommand(CString("mouse-enter"), nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onMouseExit() {
  if (!wrapper) return nullptr;
  if (CError* e = unsetState(CString("hover"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = runCommand(CString("mouse-exit"), nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  wrapper->updateHover(false, -1.0, -1.0);
  return updateEdgeScroll(0.0, false);
}

CError* CTextView::updateEdgeScroll(double y, bool inside) {
  if (edgeScrollSize <= 0.0 || !area) return nullptr;
  int32_t direction = 0;
  if (inside) {
    const double band = edgeScrollSize * (area->scaleRecord ? area->scaleRecord->scale : 1.0);
    const double top = area->clipRect.y - area->totalRect.y;
    const double bottom = top + area->clipRect.height;
    if (y >= top && y < top + band)
      direction = -1;
    else if (y < bottom && y >= bottom - band)
      direction = 1;
  }
  if (direction == edgeScrollDirection) return nullptr;
  edgeScrollDirection = direction;
  CView* bar = getScrollerBar();
  if (!bar) return nullptr;
  CError* e = nullptr;
  if (direction == 0) {
    e = bar->runEvent(CString("scroll-stop"));
  } else {
    CAttrMap data;
    data.findOrInsert(CString("delta"))->value.setInt(direction);
    e = bar->runEvent(CString("scroll-start"), data);
  }
  return e ? ZUN_LOCATION(kPath, e, getFullName()) : nullptr;
}

CError* CTextView::onMouseTopExit() {
  if (wrapper) wrapper->updateHover(false, -1.0, -1.0);
  return updateEdgeScroll(0.0, false);
}

CError* CTextView::onMouseMove(CAttrMap& data) {
  if (!wrapper) return nullptr;
  pendingMousePos[0] = pendingMousePos[1] = 0.0;
  const int32_t before = wrapper->hoveredParagraph;
  wrapper->updateHover(isButtonDown && textcontrol::flag(data, "is-button-l"), textcontrol::number(data, "x"),
                       textcontrol::number(data, "y"));
  if (wrapper->hoveredParagraph != before) {
    if (CWindowRenderer* window = getWindow()) {
      if (CError* e = window->runEvent(CString("reset-auto-click")))
        return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  updateRemoveGlyphHover(textcontrol::number(data, "x"), textcontrol::number(data, "y"));
  if (CError* e = updateEdgeScroll(textcontrol::number(data, "y"), true)) return e;
  if (CError* e = runCommand(CString("mouse-move"), &data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onMousePress(CAttrMap& data) {
  if (!wrapper) return nullptr;
  const double x = textcontrol::number(data, "x"), y = textcontrol::number(data, "y");
  bool doubleClick = textcontrol::flag(data, "is-double-click");
  updateRemoveGlyphHover(x, y);
  if (doubleClick && (isRemoveGlyphHovered || wrapper->isDisabledAt(x, y))) {
    data.findOrInsert(CString("is-double-click"))->value.setInt(0);
    doubleClick = false;
  }
  isButtonDown = true;
  if (isRemoveGlyphHovered) {
    isRemoveGlyphPressed = true;
    wrapper->invalidateParagraph(wrapper->hoveredParagraph);
    return nullptr;
  }
  if (wrapper->isReadOnly) {
    CError* e = nullptr;
    if (!doubleClick && isEditboxOnSingleclick) {
      e = beginParagraphEdit(0, true);
    } else if (doubleClick && isEditboxOnDblclick) {
      e = beginParagraphEdit(0, true);
    } else if (doubleClick) {
      suppressClickEdit = true;
      if (wrapper->selectedParagraph >= 0) e = sendEvent(CString("paragraph-dbl-clicked"), false);
    }
    if (e) return ZUN_LOCATION(kPath, e, getFullName());
  }
  wrapper->pressAt(doubleClick, x, y);
  if (CError* e = runCommand(CString("mouse-press"), &data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::deliverResult(int32_t sel) {
  CObject* target = findObject(getAttrString("result-target"));
  bool opened = false;
  if (CError* e = openSubListPopup(sel, opened)) return e;
  if (opened || !target) return nullptr;
  const CString& indexAttr = getAttrString("result-target-index-attr");
  if (!indexAttr.isEmpty()) {
    if (CError* e = target->setAttrInt(indexAttr, sel, true)) return e;
  }
  const CString& redirect = getAttrString("result-target-redirect-attr");
  if (redirect.isEmpty()) return nullptr;
  CObject* receiver = findObject(target->getAttrString(redirect));
  if (!receiver) return nullptr;
  CAttrMap data;
  CDynList* list = dynList();
  if (list) {
    CStringMap params;
    if (CError* e = list->getItemParams(int32_t(listId), sel, params)) return e;
    for (auto& entry : params) data.findOrInsert(entry.key)->value.setLiteralString(entry.value);
  }
  data.findOrInsert(CString("list-id"))->value.setInt(list ? int32_t(listId) : -1);
  data.findOrInsert(CString("index"))->value.setInt(sel);
  CString text = wrapper->paragraph(sel).text;
  if (list) {
    if (sel >= 0 && sel < itemTexts.count()) text = itemTexts.at(sel);
  } else if (CValueList* values = valueList()) {
    if (sel >= 0 && sel < values->titles().count()) text = values->titles().at(sel);
  }
  data.findOrInsert(CString("text"))->value.setLiteralString(text);
  data.findOrInsert(CString("source-popup"))->value.setLiteralString(
      rootCView ? rootCView->getFullName() : CString());
  return receiver->runEvent(CString("popup-result"), data);
}

CError* CTextView::onMouseRelease(CAttrMap& data) {
  if (!wrapper) return nullptr;
  isButtonDown = false;
  const double x = textcontrol::number(data, "x"), y = textcontrol::number(data, "y");
  if (wrapper->isDisabledAt(x, y)) return nullptr;
  if (isRemoveGlyphPressed) {
    if (CError* e = removeHoveredParagraph()) return ZUN_LOCATION(kPath, e, getFullName());
    pendingMousePos[0] = x + lastTotal.x;
    pendingMousePos[1] = y + lastTotal.y;
    return nullptr;
  }
  const int32_t old = wrapper->selectedParagraph;
  wrapper->releaseAt(x, y);
  const int32_t sel = wrapper->selectedParagraph;
  const int32_t hovered = wrapper->hoveredParagraph;
  const bool repeat = sel == old && sel >= 0 && hovered >= 0 && hovered < wrapper->paragraphCount() &&
                      !wrapper->paragraph(hovered).disabled;
  if (sel != old || doSendSameResult) {
    if (CError* e = sendEvent(CString("selected-paragraph-changed"), false))
      return ZUN_LOCATION(kPath, e, getFullName());
    hideEditBox();
    if (CError* e = deliverResult(sel)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (repeat && getAttrBool("is-selected-paragraph-click-cancels")) {
    CDynList* list = dynList();
    if (!list || list->getSubListId(int32_t(listId), sel) == -1) {
      if (CError* e = runEvent(CString("close-window"))) return ZUN_LOCATION(kPath, e, getFullName());
    }
  }
  if (editDelayTimer) {
    unlistenObject(editDelayTimer->getFullName(), CString("tick"));
    editDelayTimer->destroy();
    editDelayTimer = nullptr;
  }
  if (suppressClickEdit) {
    suppressClickEdit = false;
  } else if (repeat && isEditboxOnClick) {
    CAttrMap creation;
    creation.findOrInsert(CString("interval"))->value.setDouble(
        getAttrDouble("paragraph-click-edit-delay"));
    CObject* timer = nullptr;
    if (CError* e = createChild<CObject>(&timer, getAttrString("interval-timer-tag"),
                                         CString("editbox-timer"), true, &creation, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
    editDelayTimer = timer;
    listenObject(timer->getFullName(), CString("tick"), CString("editbox-timer"));
  }
  if (CError* e = runCommand(CString("mouse-release"), &data))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CTextView::updateRemoveGlyphHover(double x, double y) {
  if (!removeGlyph || !wrapper) {
    isRemoveGlyphHovered = isRemoveGlyphPressed = false;
    return;
  }
  layoutRemoveGlyph(false);
  auto half = [](double v) { return v < 0 ? -std::floor(0.5 - v) : std::floor(v + 0.5); };
  const double px = half(lastTotal.x + x), py = half(lastTotal.y + y);
  const double m = half(4.0 * windowScale());
  const int32_t* g = removeGlyphRect;
  const bool hovered = g[2] > 0 && g[0] - m <= px && px < g[0] + g[2] + m && g[1] - m <= py &&
                       py < g[1] + g[3] + m;
  if (hovered != isRemoveGlyphHovered) {
    isRemoveGlyphHovered = hovered;
    wrapper->invalidateParagraph(wrapper->hoveredParagraph);
  }
}

CError* CTextView::removeHoveredParagraph() {
  isRemoveGlyphPressed = false;
  const int32_t h = wrapper->hoveredParagraph;
  CValueList* list = valueList();
  if (!list || h < 0 || h >= wrapper->paragraphCount()) return nullptr;
  const bool hasScroller = area && area->hasVar(CViewArea::kOffsetY);
  double width = 0.0, height = 0.0;
  wrapper->getTextSize(width, height);
  const double pixels = (hasScroller ? area->var(CViewArea::kOffsetY) : 0.0) * height;
  CStringList values(list->items());
  if (h < values.count()) {
    values.remove(h);
    const int32_t selected = wrapper->selectedParagraph;
    if (selected == h)
      wrapper->setSelectedParagraph(-1);
    else if (selected > h)
      wrapper->setSelectedParagraph(selected - 1);
  }
  wrapper->removeParagraph(h);
  wrapper->hoveredParagraph = -1;
  if (CError* e = list->setValues(values)) return e;
  wrapper->getTextSize(width, height);
  const double ratio = hasScroller ? area->var(CViewArea::kRatioY) : 1.0;
  // Without text there is no height to keep the place in: the view goes to the top.
  const double offset = height > 0.0 ? std::max(0.0, std::min(pixels / height, 1.0 - ratio)) : 0.0;
  if (CError* e = setAttrDouble(CString("offset-y"), offset, true)) return e;
  return sendUpdateScroller();
}

CString CTextView::editBoxOuterBorder(double innerLeftPixels, double paragraphTop, double scale) {
  auto fixed = [](double v) {
    CString out;
    const double r = std::round(v * 10000.0);
    CString::fromFixed(out, int64_t(r), 4);
    return out;
  };
  return CString("L") + fixed(innerLeftPixels) + " T" + fixed(paragraphTop / scale);
}

CError* CTextView::endGesture(bool right) {
  if (right || !wrapper) return nullptr;
  isButtonDown = false;
  if (isRemoveGlyphPressed) {
    isRemoveGlyphPressed = false;
    wrapper->invalidateParagraph(wrapper->hoveredParagraph);
  }
  return nullptr;
}

CError* CTextView::onMouseReleaseR(CAttrMap& data) {
  if (!wrapper) return nullptr;
  if (getAttrBool("is-right-click-selects")) {
    if (CError* e = onMouseRelease(data)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = runCommand(CString("mouse-release-r"), &data))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onMouseWheel(CAttrMap& data) {
  if (!wrapper) return nullptr;
  if (CWindowRenderer* window = getWindow()) window->focusKeepTime = 0.0;
  if (CError* e = releaseKeyFocus()) return ZUN_LOCATION(kPath, e, getFullName());
  if (!scrollable || getPhase() < 3) return nullptr;
  if (CView* bar = getScrollerBar()) {
    if (CError* e = bar->runEvent(CString("mouse-wheel"), data))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = ensureLayout()) return ZUN_LOCATION(kPath, e, getFullName());
  double x = 0.0, y = 0.0;
  if (area && getMousePosition(x, y, false, true) && x >= 0 && y >= 0 &&
      x < area->var(CViewArea::kWidth) && y < area->var(CViewArea::kHeight))
    wrapper->updateHover(false, x, y);
  return nullptr;
}

CView* CTextView::getScrollerBar() {
  if (!scrollable) return nullptr;
  return dynamic_cast<CView*>(findObject(CString(".scroller-v.bar")));
}

CError* CTextView::onPaste() {
  if (!wrapper) return nullptr;
  // A text the field refuses changes nothing: the selection, the caret and the text stay,
  // and no change is told.
  CString pasted;
  if (!wrapper->pastableText(pasted, true)) return nullptr;
  wrapper->beginEdit(true, true);
  wrapper->insertPasted(pasted);
  wrapper->hideCaret();
  if (CError* e = onTextChanged()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onTextSourceUpdate() {
  if (CError* e = updateTextSource()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::openEditBox() {
  if (!wrapper) return nullptr;
  hideEditBox();
  const int32_t p = pendingEditParagraph >= 0 ? pendingEditParagraph : wrapper->selectedParagraph;
  paragraphToShow = p;
  if (CError* e = scrollToParagraph(0.0)) return ZUN_LOCATION(kPath, e, getFullName());
  editedParagraph = p;
  wrapper->updateLayout();

  CAttrMap attrs;
  auto literal = [&attrs](const char* key, const CString& value) {
    attrs.findOrInsert(CString(key))->value.setLiteralString(value);
  };
  literal("accept-chars", getAttrString("accept-chars"));
  const CString& keyboard = getAttrString("virtual-keyboard-tag");
  literal("virtual-keyboard-tag", keyboard.isEmpty() ? CString("ui:virtual-keyboard") : keyboard);
  attrs.findOrInsert(CString("max-paragraph-length"))->value.setInt(maxParagraphLength);
  attrs.findOrInsert(CString("paragraph-index"))->value.setInt(p);
  literal("placement", getAttrString("editbox-placement"));
  literal("placement-match", getFullName());
  literal("readout-placement", getAttrString("editbox-readout-placement"));
  literal("readout-placement-match", getFullName());
  literal("tab-group", getAttrString("tab-group"));
  const CString& alignH = getAttrString("editbox-text-alignment");
  literal("text-alignment", alignH == CString("inherit") ? getAttrString("text-alignment") : alignH);
  const CString& alignV = getAttrString("editbox-text-alignment-v");
  literal("text-alignment-v",
          alignV == CString("inherit") ? getAttrString("text-alignment-v") : alignV);
  literal("temp-editbox-owner", getFullName());
  literal("title", wrapper->paragraph(p).text);
  attrs.findOrInsert(CString("z-index"))->value.setInt(zIndex + 10000);
  const bool full = getAttrBool("is-editbox-full");
  literal("width", CString(full ? "100%" : "compact"));
  literal("height", CString(full ? "100%" : "compact"));
  if (!full) {
    const double left = area ? area->var(CViewArea::kInnerBorderLeft) : 0.0;
    literal("outer-border", editBoxOuterBorder(left, wrapper->paragraph(p).top, windowScale()));
  }
  CObject* box = nullptr;
  if (CError* e = createChild<CObject>(&box, getAttrString("editbox-popup-tag"),
                                       CString("temp-editbox"), true, nullptr, &attrs))
    return ZUN_LOCATION(kPath, e, getFullName());
  editBoxPath = box->getFullName();
  const CString readout = editBoxPath + ".readout";
  listenObject(readout, CString("editbox-text-changed"), CString("editbox-text-changed"));
  if (CError* e = changeKeyFocus(readout, true)) return ZUN_LOCATION(kPath, e, getFullName());
  wrapper->updateHover(false, -1.0, -1.0);
  invalidate();
  if (CError* e = sendEvent(CString("editbox-shown"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
