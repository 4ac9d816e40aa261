#pragma once

// "ui:textview": paragraphs of marked-up text shown through a CTextWrapper: labels, lists
// of pop-ups and the preset manager, read-outs and edit boxes. The view adds where the
// paragraphs come from (title, manual items, a dynamic list or a value list), the
// selected, active and hovered paragraph, editing in place through an edit box, tab
// groups, scrolling and painting.
//
//   CTextView.cpp         construction, init, initChilds, attribute handlers, the owner
//                         calls of the wrapper
//   CTextViewSources.cpp  text sources, selection, focus, the edit box's life
//   CTextViewInput.cpp    keys, tab groups, virtual keys, mouse, wheel, paste, openEditBox
//   CTextViewPaint.cpp    layout pass, text size, scroller, centring, regions, the draw
//                         list and painting a cell
//
// Everything runs on the main thread except draw, which only reads the prepared records.

#include <cstdint>

#include "CArray.h"
#include "CTarget.h"
#include "CTextWrapperOwner.h"
#include "CView.h"

namespace zun {

class CDynList;
class CGlobalSettings;
class CImage;
struct CImageDrawItem;
class CTextWrapper;
class CValueList;

class CTextView : public CView, public CTextWrapperOwner {
public:
  // One visible glyph or picture: extent and position in window pixels, its layers.
  struct CRunDraw {
    double left = 0.0, right = 0.0;
    int32_t pixelX = 0, pixelY = 0;
    int32_t layerCount = 0;
    CImageDrawItem* layerItems[8] = {};
  };
  // One visible line.
  struct CLineDraw {
    double top = 0.0;
    bool hasRule = false;
    CArray<CRunDraw*, 8> runs;
    int32_t runCount = 0;
    bool hasArrow = false;
    int32_t arrowX = 0, arrowY = 0;
    CImageDrawItem* arrowItem = nullptr;
  };

  // Colour slots of the table.
  enum ESlot : int32_t {
    kSlotHover = 0, kSlotSelect, kSlotSelectText, kSlotText, kSlotText1, kSlotText2
  };

  CTextView();
  ~CTextView() override;
  bool isTextView() const override { return true; }

  CError* init() override;
  CError* initChilds() override;
  void detach() override;
  CError* onBlur() override;
  CError* onFocus(CAttrMap& data) override;
  CError* onKeyPress(CAttrMap& data) override;
  CError* onMouseEnter() override;
  CError* onMouseExit() override;
  CError* onMouseTopExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseReleaseR(CAttrMap& data) override;
  // A release the window hands to another view: the press no longer holds the button, and
  // a pressed remove glyph removes nothing.
  CError* endGesture(bool right) override;
  CError* onMouseWheel(CAttrMap& data) override;
  CError* dump(CObject* object, int32_t level, const CStringList* extraLines) override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  CError* updateCompactSize() override { return updateTextSize(); }
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Attribute and event handlers (in slot order) --------------------------------
  virtual CError* attrFontName(CAttrValue& value);
  virtual CError* attrIsParagraphHoverable(CAttrValue& value);
  virtual CError* attrIsParagraphSelectable(CAttrValue& value);
  virtual CError* attrIsTextWrapped(CAttrValue& value);
  virtual CError* attrLineHeightModifier(CAttrValue& value);
  virtual CError* attrMaxTextHeight(CAttrValue& value);
  virtual CError* attrParagraphHoverColor(CAttrValue& value);
  virtual CError* attrParagraphSelectColor(CAttrValue& value);
  virtual CError* attrParagraphSelectTextColor(CAttrValue& value);
  virtual CError* attrParagraphSpacing(CAttrValue& value);
  virtual CError* attrTextAlignment(CAttrValue& value);
  virtual CError* attrTextAlignmentV(CAttrValue& value);
  virtual CError* attrTextColor(CAttrValue& value);
  virtual CError* attrTextColor1(CAttrValue& value);
  virtual CError* attrTextColor2(CAttrValue& value);
  virtual CError* attrTitle(CAttrValue& value);
  virtual CError* onAutoClick(CAttrMap& data);
  virtual CError* onCopy();
  virtual CError* onCursorTimer();
  virtual CError* onEditboxTextChanged(CAttrMap& data);
  virtual CError* onEditboxTimer();
  virtual CError* onPaste();
  virtual CError* onTextSourceUpdate();
  virtual CError* onVirtualKeyboardPress(CAttrMap& data);
  virtual CError* onTextChanged();
  virtual CError* updateTextSize();

  // --- The wrapper's owner calls ------------------------------------------------------
  void updateRegions() override;
  void invalidateRect(double x, double y, double width, double height) override {
    CViewBasePlacement::invalidateRect(x, y, width, height);
  }
  void invalidate() override { CViewBasePlacement::invalidate(); }
  double getVisualScale() override { return windowScale(); }
  void requestLayoutUpdate() override;

  // --- Operations ---------------------------------------------------------------------
  int32_t addParagraph(const CString& text, bool update);
  CError* updateTextSource();
  CError* selectParagraph(bool notify);
  CError* beginParagraphEdit(int32_t paragraph, bool checkRename);
  void hideEditBox();
  CError* changeKeyFocus(const CString& viewName, bool isTab);
  CError* openSubListPopup(int32_t paragraph, bool& opened);
  CError* focusNextInTabGroup(bool backwards);
  CError* openEditBox();
  CError* updateScroller();
  CError* scrollToParagraph(double mode);
  // The height of one line of text in pixels (the scroller's step).
  double lineStep() const;
  // "is-whole-rows": the view is at most as high as the whole lines its place holds (one
  // at the least), so a list that fills its place never shows a line cut in half, whatever
  // the scale.
  void fitWholeRows();
  // Places the remove glyph on the hovered paragraph (and prepares its drawing).
  void layoutRemoveGlyph(bool prepare);
  void updateRemoveGlyphHover(double x, double y);
  // Starts or stops the scroller bar's auto-scroll as the pointer at y (pixels from the
  // top of the view's content; inside false: off the view) comes to or leaves an edge.
  CError* updateEdgeScroll(double y, bool inside);
  // Removes the hovered paragraph from the view and from its value list.
  CError* removeHoveredParagraph();
  // "outer-border" of an edit box over a paragraph: the inner-left border in pixels and
  // the paragraph's top in units, four decimals each.
  static CString editBoxOuterBorder(double innerLeftPixels, double paragraphTop, double scale);
  // The vertical scroller bar of a scrollable text view, or null.
  CView* getScrollerBar() override;

  CTextWrapper* getWrapper() const { return wrapper; }
  // The dynamic list behind the view, or null.
  CDynList* dynList();
  CValueList* valueList();

  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  // The tab-group list name of a "tab-group" text ("" for an empty one).
  static CString tabGroupListNameOf(const CString& group);
  // Adds member's full name to the tab group's value list under its root view, making the
  // list from the run-time template listTag when there is none yet.
  static CError* joinTabGroup(CView* member, const CString& listName, const CString& listTag);
  // Takes member's full name out of the tab group's list (an error is logged).
  static void leaveTabGroup(CView* member, const CString& listName);
  // Opens view's virtual keyboard pop-up ("virtual-keyboard-tag") below it, closing the
  // one its window opened last, and remembers it in the window's "last-virtual-keyboard".
  static CError* openVirtualKeyboard(CView* view);
  // The text cut before the last occurrence of separator (unchanged without one).
  static CString cutAtSeparator(const CString& text, const CString& separator);
  // The key code of a virtual-keyboard label; -1 for "CAPS" (toggled elsewhere).
  static int32_t virtualKeyCode(const CString& label, bool capsActive);

  // --- Fields -------------------------------------------------------------------------
  int32_t textRegion = 0;
  CTextWrapper* wrapper = nullptr;
  int32_t caretRegion = 0;
  double disabledParagraphOpacity = 0.0;
  bool doSendSameResult = false;
  bool doUpdateWhenFocused = false;
  int32_t removeGlyphRect[4] = {0, 0, 0, 0};
  CTarget<CDynList*> textSourceList;
  CImage* subListArrow = nullptr;
  int32_t listId = 0;
  int32_t listParentId = 0;
  int32_t listParentItem = 0;
  CString editBoxPath;
  int32_t pendingEditParagraph = -1;
  CObject* editDelayTimer = nullptr;
  int32_t editedParagraph = -1;
  double pendingMousePos[2] = {0.0, 0.0};
  CString fontName;
  CTarget<CGlobalSettings*> globalSettings;
  int32_t hoverRegion = 0;
  bool isAcceptEnter = false;
  bool isEditboxOnClick = false;
  bool suppressClickEdit = false;
  bool isEditboxOnDblclick = false;
  bool isEditboxOnSingleclick = false;
  bool hasFocus = false;
  bool isButtonDown = false;
  bool isNoItems = false;
  bool isSelectAllOnFocus = false;
  bool isTextWrapped = false;
  bool isVirtualKeyboardAllowed = false;
  int32_t maxParagraphLength = 0;
  double maxTextHeight = 0.0;
  bool isWholeRows = false;
  double wholeRowsHeight = 0.0;  // pixels, the maximum height last given
  // "edge-scroll-size": layout units at the shown top and bottom where the pointer
  // scrolls the list that way (0: none); the way it scrolls now (-1 up, 1 down, 0 not).
  double edgeScrollSize = 0.0;
  int32_t edgeScrollDirection = 0;
  bool isEditBoxRequested = false;
  bool isVirtualKeyboardRequested = false;
  CString textAtFocus;
  int32_t paragraphToShow = -1;
  double scrollToParagraphUntil = 0.0;
  int32_t selectionRegion = 0;
  int32_t selectionRectRegions[3] = {0, 0, 0};
  CString separatorChar;
  CString tabGroupListName;
  CTarget<CValueList*> textSourceValues;
  CStringList itemTexts;
  CString title;

  // Paint state.
  CColorRamp* hoverColor = nullptr;
  CColorRamp* selectColor = nullptr;
  CColorRamp* selectTextColor = nullptr;
  CArray<CLineDraw*, 16> lineDraws;
  int32_t lineDrawCount = 0;
  bool isRegionDrawingOn = false;
  double autoHeightCache = 0.0;
  CImage* removeGlyph = nullptr;
  CImageDrawItem* removeGlyphItem = nullptr;
  bool isRemoveGlyphHovered = false;
  bool isRemoveGlyphPressed = false;

private:
  // Sets a colour slot: the table grows to hold it; a changed name marks it dirty.
  void setColorSlot(int32_t slot, const CString& name);
  CError* setColorAttr(int32_t slot, CAttrValue& value);
  void queueAreaResize();
  // The colour a run layer is drawn in; never null while the table has a default.
  CColorRamp* runColor(const void* item, bool selected, int32_t layerColor);
  CColorRamp* fallbackColor();
  CError* deliverResult(int32_t sel);
};

}  // namespace zun
