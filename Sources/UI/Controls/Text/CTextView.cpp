#include "CTextView.h"
#include "CClassRegistration.h"
#include "CListTexts.h"

#include <cmath>

#include "CDynList.h"
#include "CFontObject.h"
#include "CGlobalSettings.h"
#include "CImageSetObject.h"
#include "CLog.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CTextView";
constexpr const char* kHeaderPath = "Sources/UI/Controls/../CTextView";

// The display form of a paragraph text: "[N/A]" taken off, cut to the length limit.
CString shownText(const CString& text, int32_t maxLength) {
  CString shown = text;
  if (CListTexts::isMarkedUnavailable(shown)) shown = shown.substring(CListTexts::unavailable().length(), -1);
  if (maxLength > 0 && shown.length() > maxLength) shown = shown.substring(0, maxLength);
  return shown;
}

}  // namespace

CTextView::CTextView() = default;

CTextView::~CTextView() {
  for (int32_t i = 0; i < lineDraws.count(); ++i) {
    CLineDraw* line = lineDraws[i];
    for (int32_t r = 0; r < line->runs.count(); ++r) poolDelete(line->runs[r]);
    poolDelete(line);
  }
  delete wrapper;
  wrapper = nullptr;
}

CObject* CTextView::create() {
  return poolNew<CTextView>();
}

void CTextView::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CTextView, kHeaderPath> r(info);
  r.setter<&CTextView::attrFontName>("font-name");
  r.setter<&CTextView::attrIsParagraphHoverable>("is-paragraph-hoverable");
  r.setter<&CTextView::attrIsParagraphSelectable>("is-paragraph-selectable");
  r.setter<&CTextView::attrIsTextWrapped>("is-text-wrapped");
  r.setter<&CTextView::attrLineHeightModifier>("line-height-modifier");
  r.setter<&CTextView::attrMaxTextHeight>("max-text-height");
  r.setter<&CTextView::attrParagraphHoverColor>("paragraph-hover-color");
  r.setter<&CTextView::attrParagraphSelectColor>("paragraph-select-color");
  r.setter<&CTextView::attrParagraphSelectTextColor>("paragraph-select-text-color");
  r.setter<&CTextView::attrParagraphSpacing>("paragraph-spacing");
  r.setter<&CTextView::attrTextAlignment>("text-alignment");
  r.setter<&CTextView::attrTextAlignmentV>("text-alignment-v");
  r.setter<&CTextView::attrTextColor>("text-color");
  r.setter<&CTextView::attrTextColor1>("text-color1");
  r.setter<&CTextView::attrTextColor2>("text-color2");
  r.setter<&CTextView::attrTitle>("title");
  r.dataHandler<&CTextView::onAutoClick>("auto-click");
  r.handler<&CTextView::onCopy>("copy");
  r.handler<&CTextView::onCursorTimer>("cursor-timer");
  r.dataHandler<&CTextView::onEditboxTextChanged>("editbox-text-changed");
  r.handler<&CTextView::onEditboxTimer>("editbox-timer");
  r.handler<&CTextView::onPaste>("paste");
  r.handler<&CTextView::onTextSourceUpdate>("text-source-update");
  r.dataHandler<&CTextView::onVirtualKeyboardPress>("virtual-keyboard-press");
}

CString CTextView::tabGroupListNameOf(const CString& group) {
  if (group.isEmpty()) return CString();
  CString name = group;
  name.replaceAll(".", "--");
  name.replaceAll("#", "--");
  return CString(".tab-group-value-list-") + name;
}

CString CTextView::cutAtSeparator(const CString& text, const CString& separator) {
  if (separator.isEmpty()) return text;
  const int32_t at = text.findLast(separator);
  return at >= 0 ? text.substring(0, at) : text;
}

CError* CTextView::joinTabGroup(CView* member, const CString& listName, const CString& listTag) {
  CView* root = member->rootCView;
  if (listName.isEmpty() || !root) return nullptr;
  auto* list = dynamic_cast<CValueList*>(root->findObject(listName));
  if (!list) {
    CObject* made = nullptr;
    if (CError* e = root->createChild<CObject>(&made, listTag, listName.substring(1, -1), true, nullptr, nullptr))
      return ZUN_LOCATION(kPath, e, member->getFullName());
    list = dynamic_cast<CValueList*>(made);
    if (!list)
      return CError::make(nullptr, CString(kPath), __LINE__, member->getFullName(),
                          CString("@zunstr_CTextView_init_FailTabGroupValueList Unable to "
                                  "create tab group value list"));
  }
  CStringList names(list->titles());
  names.add(member->getFullName());
  if (CError* e = list->setValues(names)) return ZUN_LOCATION(kPath, e, member->getFullName());
  return nullptr;
}

void CTextView::leaveTabGroup(CView* member, const CString& listName) {
  CView* root = member->rootCView;
  if (listName.isEmpty() || !root) return;
  auto* list = dynamic_cast<CValueList*>(root->findObject(listName));
  if (!list) return;
  CStringList names(list->titles());
  const int32_t at = names.indexOf(member->getFullName());
  if (at >= 0) names.remove(at);
  if (CError* e = list->setValues(names)) {
    CError::log(e);
    CError::free(e);
  }
}

CError* CTextView::openVirtualKeyboard(CView* view) {
  CView* root = view->rootCView;
  CObject* window = root ? view->findObject(root->getAttrString("window")) : nullptr;
  if (window) {
    if (CObject* last = view->findObject(window->getAttrString("last-virtual-keyboard"))) {
      if (CError* e = last->runEvent(CString("close-window"))) return ZUN_LOCATION(kPath, e, view->getFullName());
    }
  }
  CAttrMap data;
  data.findOrInsert(CString("popup-tag"))->value.setLiteralString(view->getAttrString("virtual-keyboard-tag"));
  data.findOrInsert(CString("is-popup-toggle-always-create"))->value.setInt(1);
  data.findOrInsert(CString("window-alignment"))->value.setLiteralString(CString("bottom-local-center"));
  if (CError* e = view->onPopupToggle(data)) return ZUN_LOCATION(kPath, e, view->getFullName());
  if (window) {
    if (CError* e = window->setAttrLiteral(CString("last-virtual-keyboard"), view->localPopupWindow, true))
      return ZUN_LOCATION(kPath, e, view->getFullName());
  }
  return nullptr;
}

CError* CTextView::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  disabledParagraphOpacity = getAttrDouble("disabled-paragraph-opacity");
  separatorChar = getAttrString("separator-char");
  textRegion = 1;
  isAcceptEnter = getAttrBool("is-accept-enter");
  isEditboxOnDblclick = getAttrBool("is-editbox-on-dblclick");
  isEditboxOnSingleclick = !isEditboxOnDblclick && getAttrBool("is-editbox-on-singleclick");
  isEditboxOnClick = !isEditboxOnDblclick && getAttrBool("is-editbox-on-click");
  isSelectAllOnFocus = getAttrBool("is-select-all-on-focus");
  isVirtualKeyboardAllowed = getAttrBool("is-virtual-keyboard-allowed");
  doSendSameResult = getAttrBool("do-send-same-result");
  doUpdateWhenFocused = getAttrBool("do-update-when-focused");
  maxParagraphLength = getAttrInt("max-paragraph-length");
  isWholeRows = getAttrBool("is-whole-rows");
  wholeRowsHeight = 0.0;
  edgeScrollSize = getAttrDouble("edge-scroll-size");
  if (!(edgeScrollSize > 0.0 && edgeScrollSize < 1e6)) edgeScrollSize = 0.0;

  tabGroupListName = tabGroupListNameOf(getAttrString("tab-group"));
  if (!tabGroupListName.isEmpty()) {
    if (CError* e = joinTabGroup(this, tabGroupListName, getAttrString("value-list-manual-tag")))
      return ZUN_LOCATION(kPath, e, getFullName());
  }

  caretRegion = addRegion();
  hoverRegion = addRegion();
  selectionRegion = addRegion();
  for (int32_t& r : selectionRectRegions) r = addRegion();

  delete wrapper;
  wrapper = new CTextWrapper(this);
  wrapper->isPassword = getAttrBool("is-password");
  wrapper->isReadOnly = getAttrBool("is-read-only");
  wrapper->setAcceptChars(getAttrString("accept-chars"));
  wrapper->activePrefix = getAttrString("active-paragraph-prefix");
  wrapper->allowNoParagraphs = getAttrBool("allow-no-paragraphs");
  isTextWrapped = getAttrBool("is-text-wrapped");
  wrapper->setTextWrapped(isTextWrapped);
  wrapper->isLongWordSplit = getAttrBool("is-long-word-split");
  wrapper->maxParagraphLength = maxParagraphLength > 0 ? uint32_t(maxParagraphLength) : 0;

  globalSettings.init(this, CString("ui.global-settings"), CString(), nullptr, CString());
  globalSettings.reportMissing = true;

  if (getAttrBool("is-paragraph-removable")) {
    CImageSetObject* setObject = nullptr;
    if (CError* e = findObjectByAttr(&setObject, CString("remove-paragraph-image-set"), true))
      return ZUN_LOCATION(kPath, e, getFullName());
    CImageSet* set = setObject ? setObject->getImageSet() : nullptr;
    if (!set)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CTextView_init_BadRemoveParagraphImageSet Image set "
                                  "not found"));
    const int32_t index = set->findRange(getAttrString("remove-paragraph-glyph"));
    removeGlyph = index >= 0 && index < set->imageCount() ? set->getImage(index) : nullptr;
    if (!removeGlyph)
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CTextView_init_BadRemoveGlyph Glyph not found"));
  }
  return nullptr;
}

CError* CTextView::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  if (!wrapper) return nullptr;
  setColorSlot(kSlotText, getAttrString("text-color"));
  setColorSlot(kSlotText1, getAttrString("text-color1"));
  setColorSlot(kSlotText2, getAttrString("text-color2"));

  if (getAttrString("title").isEmpty()) {
    wrapper->clear();
    textSourceList.init(this, CString(), CString(), nullptr, CString("text-source"));
    if (textSourceList.resolve()) {
      listParentId = getAttrInt("dynamic-list-parent-id");
      listParentItem = getAttrInt("dynamic-list-parent-item");
      textSourceList.listen(CString("dynamic-list-updated"), CString("text-source-update"));
      subListArrow = CImageSetObject::findImage(CString("is.button"), CString("DynListArrow"), false);
      if (CError* e = updateTextSource()) return ZUN_LOCATION(kPath, e, getFullName());
    } else {
      textSourceValues.init(this, CString(), CString(), nullptr, CString("text-source"));
      textSourceValues.reportMissing = getAttrBool("is-text-source-forced");
      textSourceValues.listen(CString("values-changed"), CString("text-source-update"));
      if (textSourceValues.resolve()) {
        if (CError* e = updateTextSource()) return ZUN_LOCATION(kPath, e, getFullName());
      } else {
        CStringList manual;
        CValueList::collectManualItems(this, manual);
        for (int32_t i = 0; i < manual.count(); ++i) wrapper->addParagraph(manual.at(i));
        if (CError* e = updateTextSize()) return ZUN_LOCATION(kPath, e, getFullName());
      }
    }
  }

  const int32_t n = getAttrInt("max-item-count");
  if (n > 0) {
    wrapper->updateLayout();
    const double v = windowScale();
    const double height =
        ((n + 1) * (wrapper->ascent + wrapper->descent) + n * wrapper->paragraphSpacing) / v;
    if (CError* e = setAttrDouble(CString("max-text-height"), height, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }

  const int32_t selected = getAttrInt("selected-paragraph");
  if (selected >= -1 && selected < wrapper->paragraphCount()) wrapper->setSelectedParagraph(selected);
  paragraphToShow = wrapper->selectedParagraph;
  scrollToParagraphUntil = getCurrentTime() + 1.0;
  queueAreaResize();
  return nullptr;
}

void CTextView::queueAreaResize() {
  if (area && area->store) area->queueResize();
}

void CTextView::requestLayoutUpdate() {
  // A request (an edit box, the virtual keyboard, an active paragraph) must reach the
  // layout pass even when nothing moved.
  if (area && area->store) area->requestReport();
}

void CTextView::setColorSlot(int32_t slot, const CString& name) {
  if (colorTable) colorTable->setSlotName(slot, name);
}

CError* CTextView::setColorAttr(int32_t slot, CAttrValue& value) {
  setColorSlot(slot, value.getString());
  invalidate();
  return nullptr;
}

int32_t CTextView::addParagraph(const CString& text, bool update) {
  if (!wrapper) return -1;
  const int32_t i = wrapper->addParagraph(text);
  if (update) {
    if (CError* e = updateTextSize()) {
      CError::log(e);
      CError::free(e);
    }
  }
  return i;
}

// --- Attribute handlers ---------------------------------------------------------------

CError* CTextView::attrFontName(CAttrValue& value) {
  const CString name = value.getString();
  if (name.isEmpty())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CTextView_attrFontName_FontNameEmpty Attribute "
                                "'font-name' is empty"));
  if (name == fontName || !wrapper) return nullptr;
  auto* font = dynamic_cast<CFontObject*>(findObject(name));
  // The name is kept only once its font is bound, so asking again for a font that was
  // missing reports it again instead of succeeding without a font.
  if (!font)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CTextView_attrFontName_NoFont Font '%1' not found."), name);
  if (CError* e = wrapper->setFontObject(font)) return ZUN_LOCATION(kPath, e, getFullName());
  fontName = name;
  if (CError* e = updateTextSize()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::attrIsParagraphHoverable(CAttrValue& value) {
  if (wrapper) wrapper->isParagraphHoverable = value.getBool();
  return nullptr;
}

CError* CTextView::attrIsParagraphSelectable(CAttrValue& value) {
  if (wrapper) wrapper->isParagraphSelectable = value.getBool();
  return nullptr;
}

CError* CTextView::attrIsTextWrapped(CAttrValue& value) {
  const bool on = value.getBool();
  if (on == isTextWrapped) return nullptr;
  isTextWrapped = on;
  if (wrapper) wrapper->setTextWrapped(on);
  return nullptr;
}

CError* CTextView::attrLineHeightModifier(CAttrValue& value) {
  if (wrapper) wrapper->setLineHeightModifier(value.getDouble());
  return nullptr;
}

CError* CTextView::attrParagraphSpacing(CAttrValue& value) {
  if (wrapper) wrapper->setParagraphSpacing(value.getDouble());
  return nullptr;
}

CError* CTextView::attrMaxTextHeight(CAttrValue& value) {
  maxTextHeight = value.getDouble();
  requestLayoutUpdate();
  return nullptr;
}

CError* CTextView::attrParagraphHoverColor(CAttrValue& value) {
  return setColorAttr(kSlotHover, value);
}
CError* CTextView::attrParagraphSelectColor(CAttrValue& value) {
  return setColorAttr(kSlotSelect, value);
}
CError* CTextView::attrParagraphSelectTextColor(CAttrValue& value) {
  return setColorAttr(kSlotSelectText, value);
}
CError* CTextView::attrTextColor(CAttrValue& value) {
  return setColorAttr(kSlotText, value);
}
CError* CTextView::attrTextColor1(CAttrValue& value) {
  return setColorAttr(kSlotText1, value);
}
CError* CTextView::attrTextColor2(CAttrValue& value) {
  return setColorAttr(kSlotText2, value);
}

CError* CTextView::attrTextAlignment(CAttrValue& value) {
  const CString& text = value.getString();
  uint32_t alignment = 0;
  if (text == CString("left"))
    alignment = 1;
  else if (text == CString("right"))
    alignment = 2;
  else if (text == CString("justify"))
    alignment = 3;
  if (wrapper && alignment != wrapper->textAlignment) {
    wrapper->setTextAlignment(alignment);
    invalidate();
  }
  return nullptr;
}

CError* CTextView::attrTextAlignmentV(CAttrValue& value) {
  const uint32_t top = value.getString() == CString("top") ? 1 : 0;
  if (wrapper && top != wrapper->topAligned) {
    wrapper->setTopAligned(top);
    invalidate();
  }
  return nullptr;
}

CError* CTextView::attrTitle(CAttrValue& value) {
  if (!wrapper) return nullptr;
  if (hasFocus && !doUpdateWhenFocused) return nullptr;
  const CString text = value.getString();
  if (wrapper->paragraphCount() < 2 &&
      wrapper->paragraph(0).text == shownText(text, int32_t(wrapper->maxParagraphLength)))
    return nullptr;
  title = text;
  wrapper->clear();
  wrapper->addParagraph(text);
  if (CError* e = updateTextSize()) return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  if (hasFocus) wrapper->selectAll(true);
  if (CError* e = sendEvent(CString("title-changed"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::dump(CObject* object, int32_t level, const CStringList* extraLines) {
  CStringList lines;
  if (extraLines) lines = *extraLines;
  if (wrapper && (!object || object == this)) wrapper->dumpLayout(lines);
  if (CError* e = CView::dump(object, level, &lines)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
