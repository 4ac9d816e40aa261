// Where the paragraphs come from, the selection, the key focus and the edit box's life.

#include "CDynList.h"
#include "CListTexts.h"
#include "CGlobalSettings.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "CWindowRenderer.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CTextView";
}

CDynList* CTextView::dynList() {
  return textSourceList.owner() ? textSourceList.resolve() : nullptr;
}

CValueList* CTextView::valueList() {
  return textSourceValues.owner() ? textSourceValues.resolve() : nullptr;
}

CError* CTextView::updateTextSource() {
  if (!wrapper) return nullptr;
  isNoItems = false;
  CStringList items;
  int32_t active = -1;
  if (CDynList* list = dynList()) {
    listId = list->getSubListId(listParentId, listParentItem);
    itemTexts.clear();
    list->clearItems(listId);
    list->getItems(listId, itemTexts);
    for (int32_t i = 0; i < itemTexts.count(); ++i) {
      CString text = cutAtSeparator(itemTexts.at(i), separatorChar);
      if (list->getItemFlag(listId, i)) text = CListTexts::unavailable() + text;
      items.add(text);
    }
    active = list->getActiveItem(listId);
  } else if (CValueList* values = valueList()) {
    itemTexts = values->titles();
    const int32_t single = getAttrInt("text-source-single-value");
    if (single < 0) {
      for (int32_t i = 0; i < itemTexts.count(); ++i)
        items.add(cutAtSeparator(itemTexts.at(i), separatorChar));
    } else {
      items.add(single < itemTexts.count() ? cutAtSeparator(itemTexts.at(single), separatorChar)
                                           : CString());
    }
  }
  if (items.count() == 0) {
    if (CError* e = setAttrInt(CString("is-disabled"), 1, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    wrapper->clear();
    isNoItems = true;
  } else if (CError* e = setAttrInt(CString("is-disabled"), 0, true)) {
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  while (wrapper->paragraphCount() > items.count())
    wrapper->removeParagraph(wrapper->paragraphCount() - 1);
  const int32_t kept = wrapper->paragraphCount();
  for (int32_t i = 0; i < items.count(); ++i) {
    if (i < kept) {
      if (wrapper->paragraph(i).rawText != items.at(i)) wrapper->setParagraphText(i, items.at(i));
    } else {
      wrapper->addParagraph(items.at(i));
    }
  }
  if (isNoItems) wrapper->addParagraph(getAttrString("no-items-title"));
  if (active >= 0) wrapper->setActiveParagraph(active);
  if (CError* e = updateTextSize()) return ZUN_LOCATION(kPath, e, getFullName());
  updateRegions();
  invalidate();
  if (CError* e = sendEvent(CString("text-source-updated"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::selectParagraph(bool notify) {
  if (!wrapper) return nullptr;
  wrapper->updateLayout();
  const int32_t s = wrapper->selectedParagraph;
  const int32_t n = wrapper->paragraphCount();
  const int32_t c = n == 0 ? -1 : (s < 0 ? 0 : std::min(s, n - 1));
  if (c == s && !wrapper->paragraph(c).disabled) return nullptr;
  if (notify) {
    if (CError* e = sendEvent(CString("selected-paragraph-changed"), false))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  wrapper->setSelectedParagraph(c);
  return nullptr;
}

CError* CTextView::onAutoClick(CAttrMap& data) {
  if (!wrapper) return nullptr;
  const int32_t before = wrapper->selectedParagraph;
  double x = 0.0, y = 0.0;
  if (auto* n = data.find(CString("x"))) x = n->value.getDouble();
  if (auto* n = data.find(CString("y"))) y = n->value.getDouble();
  wrapper->releaseAt(x, y);
  if (wrapper->selectedParagraph != before) {
    bool opened = false;
    if (CError* e = openSubListPopup(wrapper->selectedParagraph, opened))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CTextView::openSubListPopup(int32_t paragraph, bool& opened) {
  opened = false;
  CDynList* list = dynList();
  if (!list || !wrapper) return nullptr;
  CAttrMap none;
  if (CError* e = onPopupToggle(none)) return ZUN_LOCATION(kPath, e, getFullName());
  if (list->getSubListId(int32_t(listId), wrapper->selectedParagraph) == -1) return nullptr;
  opened = true;
  wrapper->updateLayout();
  CAttrMap data;
  auto text = [&data](const char* key, const char* value) {
    data.findOrInsert(CString(key))->value.setFromString(value);
  };
  text("popup-tag", "ui:window-app-popup-list");
  data.findOrInsert(CString("is-local-popup"))->value.setInt(1);
  data.findOrInsert(CString("is-popup-window"))->value.setInt(0);
  data.findOrInsert(CString("is-same-width"))->value.setInt(0);
  data.findOrInsert(CString("original-opener"))->value.setLiteralString(CString("{original-opener}"));
  data.findOrInsert(CString("popup-dynamic-list-parent-id"))->value.setInt(int32_t(listId));
  data.findOrInsert(CString("popup-dynamic-list-parent-item"))->value.setInt(paragraph);
  text("popup-inner-border", "LR6");
  text("popup-result-target-redirect-attr", "original-opener");
  text("popup-text-alignment", "left");
  data.findOrInsert(CString("shift-x"))->value.setInt(-5);
  data.findOrInsert(CString("shift-y"))->value.setDouble(wrapper->paragraph(paragraph).top /
                                                         windowScale());
  text("window-alignment", "right");
  if (CError* e = onPopupToggle(data)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::beginParagraphEdit(int32_t paragraph, bool checkRename) {
  const CString& renameEvent = getAttrString("editbox-can-rename-event");
  if (checkRename && !renameEvent.isEmpty()) {
    CObject* target = findObject(getAttrString("editbox-can-rename-target"));
    if (target) {
      if (CError* e = target->runEvent(renameEvent)) return ZUN_LOCATION(kPath, e, getFullName());
    }
    return nullptr;
  }
  pendingEditParagraph = paragraph;
  isEditBoxRequested = true;
  requestLayoutUpdate();
  return nullptr;
}

CError* CTextView::onEditboxTimer() {
  if (editDelayTimer) {
    unlistenObject(editDelayTimer->getFullName(), CString("tick"));
    editDelayTimer->releaseBridged();
    editDelayTimer = nullptr;
  }
  if (CError* e = beginParagraphEdit(-1, true)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CTextView::hideEditBox() {
  if (!editBoxPath.isEmpty()) {
    if (CObject* box = findObject(editBoxPath)) {
      unlistenObject(editBoxPath + ".readout", CString("editbox-text-changed"));
      box->releaseBridged();
    }
  }
  editBoxPath = CString();
  editedParagraph = -1;
  invalidate();
  if (CError* e = sendEvent(CString("editbox-hidden"), false)) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CTextView::onEditboxTextChanged(CAttrMap& data) {
  if (!wrapper) return nullptr;
  suppressClickEdit = true;
  hideEditBox();
  auto* cancelled = data.find(CString("is-cancelled"));
  if (cancelled && cancelled->value.getInt() != 0) return nullptr;
  CString text;
  if (auto* n = data.find(CString("text"))) text = n->value.getString();
  if (text.isEmpty()) text = getAttrString("editbox-empty-value");
  int32_t p = 0;
  if (!isEditboxOnDblclick && !isEditboxOnSingleclick) {
    auto* n = data.find(CString("paragraph-index"));
    p = n ? n->value.getInt() : 0;
  }
  // What the box did not take, for the owner's listeners to say so.
  auto* refused = data.find(CString("refused-chars"));
  wrapper->refusedChars = refused ? refused->value.getString() : CString();
  if (p >= 0 && p < wrapper->paragraphCount() && wrapper->paragraph(p).text == text && wrapper->refusedChars.isEmpty())
    return nullptr;
  wrapper->setParagraphText(p, text);
  if (CError* e = updateTextSize()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = onTextChanged()) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  if (CError* e = sendUpdateScroller()) return ZUN_LOCATION(kPath, e, getFullName());
  CAttrMap out;
  out.findOrInsert(CString("paragraph-index"))->value.setInt(p);
  if (CError* e = sendEvent(CString("paragraph-text-changed"), out, false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onFocus(CAttrMap& data) {
  if (!wrapper) return CView::onFocus(data);
  hasFocus = true;
  textAtFocus = wrapper->paragraph(0).rawText;
  wrapper->refusedChars = CString();
  const CString timer = rootCView ? rootCView->getFullName() + ".window-renderer.cursor-timer"
                                  : CString();
  if (!timer.isEmpty()) listenObject(timer, CString("tick"), CString("cursor-timer"));
  if (CError* e = ensureLayout()) return ZUN_LOCATION(kPath, e, getFullName());
  auto* tab = data.find(CString("is-tab"));
  const bool isTab = tab && tab->value.getBool();
  const bool selectAll = (isSelectAllOnFocus || isTab) && !wrapper->isReadOnly;
  wrapper->beginEdit(selectAll, isSelectAllOnFocus);
  CGlobalSettings* settings = isVirtualKeyboardAllowed ? globalSettings.resolve() : nullptr;
  if (settings && settings->getAttrBool("show-virtual-keyboard")) {
    isVirtualKeyboardRequested = true;
    if (CWindowRenderer* window = getWindow()) window->focusKeepTime = getCurrentTime() + 0.2;
    requestLayoutUpdate();
  }
  if (CError* e = runCommand(CString("focus"), nullptr)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onBlur() {
  if (!wrapper) return CView::onBlur();
  CGlobalSettings* settings = isVirtualKeyboardAllowed ? globalSettings.resolve() : nullptr;
  if (settings && settings->getAttrBool("show-virtual-keyboard")) {
    CAttrMap none;
    if (CError* e = onPopupToggle(none)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  hasFocus = false;
  wrapper->hideCaret();
  if (rootCView)
    unlistenObject(rootCView->getFullName() + ".window-renderer.cursor-timer", CString("tick"));
  const bool cancelled = wrapper->editCancelled;
  if (CError* e = runCommand(CString("blur"), nullptr)) return ZUN_LOCATION(kPath, e, getFullName());
  if (cancelled) {
    if (CError* e = setAttrLiteral(CString("title"), textAtFocus, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  } else if (CError* e = onTextChanged()) {
    return ZUN_LOCATION(kPath, e, getFullName());
  }
  CAttrMap out;
  out.findOrInsert(CString("text"))->value.setLiteralString(wrapper->paragraph(0).rawText);
  out.findOrInsert(CString("paragraph-index"))->value.setInt(getAttrInt("paragraph-index"));
  out.findOrInsert(CString("is-cancelled"))->value.setInt(cancelled ? 1 : 0);
  out.findOrInsert(CString("refused-chars"))->value.setLiteralString(wrapper->refusedChars);
  if (CError* e = sendEvent(CString("editbox-text-changed"), out, false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::onCopy() {
  if (!wrapper) return nullptr;
  wrapper->selectAll(false);
  wrapper->copySelection();
  wrapper->collapseSelection(true);
  return nullptr;
}

CError* CTextView::onCursorTimer() {
  if (wrapper) wrapper->blinkCaret();
  return nullptr;
}

CError* CTextView::changeKeyFocus(const CString& viewName, bool isTab) {
  if (!rootCView) return nullptr;
  CObject* window = findObject(rootCView->getAttrString("window"));
  if (!window) return nullptr;
  CAttrMap data;
  data.findOrInsert(CString("key-focus-view"))->value.setLiteralString(viewName);
  data.findOrInsert(CString("is-tab"))->value.setInt(isTab ? 1 : 0);
  if (CError* e = window->runEvent(CString("change-key-focus"), data))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
