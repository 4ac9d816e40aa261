#pragma once

// "ui:readout-alt": a one-line edit box bound to one element of a UI parameter. Unlike
// the readout it is no text view: it lays out and draws its own glyphs, keeps its own
// edit text, caret, selection and undo history, moves the key focus along a tab group
// and can open a virtual keyboard.
//
//   CReadOutAlt.cpp           class, attributes, parameter binding, layout, drawing,
//                             compact size, commit, clipboard events
//   CReadOutAltEditing.cpp    focus, keys, caret and selection, words, undo, mouse,
//                             caret blink and the caret and selection rectangles
//   CReadOutAltTabGroups.cpp  the tab-group ring and the virtual keyboard
//
// Text positions are code-point indexes of the edit text; -1 is none. Everything runs on
// the editor's thread except draw, which only reads the glyph items, regions and flags.

#include <cstdint>

#include "CArray.h"
#include "CGlobalSettings.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace zun {

class CFont;
class CFontObject;
class CImage;
class CUIParam;
struct CImageDrawItem;

class CReadOutAlt : public CView, public CUIParamUpdateHandler {
public:
  struct UndoState {
    int32_t caret = 0;
    CString text;
  };
  struct UndoList {
    CArray<UndoState*> states;
    int32_t position = -1;
    ~UndoList() { clear(); }
    void clear();
    void copyFrom(const UndoList& other);
  };
  struct GlyphItem {
    int32_t x = 0;
    int32_t y = 0;
    CImageDrawItem* item = nullptr;
  };

  // Private key codes of the window renderer.
  enum EKey : int32_t {
    kKeyEscape = 0xE001, kKeyDelete = 0xE003, kKeyBackspace = 0xE004, kKeyTab = 0xE005,
    kKeyReturn = 0xE006, kKeyHome = 0xE007, kKeyEnd = 0xE008, kKeyPageUp = 0xE009,
    kKeyPageDown = 0xE00A, kKeyLeft = 0xE00B, kKeyRight = 0xE00C, kKeyUp = 0xE00D,
    kKeyDown = 0xE00E, kKeySelectAll = 0xE014, kKeyCut = 0xE015, kKeyCopy = 0xE016,
    kKeyPaste = 0xE017, kKeyUndo = 0xE018, kKeyRedo = 0xE019
  };

  CReadOutAlt();
  ~CReadOutAlt() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CError* init() override;
  CError* initChilds() override;
  void detach() override;
  CError* onBlur() override;
  CError* onFocus(CAttrMap& data) override;
  CError* onKeyPress(CAttrMap& data) override;
  CError* onMouseEnter() override;
  CError* onMouseExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  // --- Update handler ------------------------------------------------------------------
  void onUIParamAttach(CUIParam* param) override;
  void onUIParamActivate(CUIParam* param) override;
  void onUIParamDeactivate(CUIParam* param) override;
  CError* onUIParamChange(CUIParam* param, int32_t first, int32_t count) override;

  // --- Attributes and events (in slot order) -------------------------------------------
  virtual CError* attrElement(CAttrValue& value);
  virtual CError* attrFontName(CAttrValue& value);
  virtual CError* attrTextAlignment(CAttrValue& value);
  virtual CError* attrTextAlignmentV(CAttrValue& value);
  virtual CError* attrTextColor(CAttrValue& value);
  virtual CError* attrTitle(CAttrValue& value);
  virtual CError* onCopy();
  virtual CError* onCursorTimer();
  virtual CError* onPaste();
  virtual CError* onVirtualKeyboardPress(CAttrMap& data);
  CError* updateCompactSize() override;

  // --- Operations ----------------------------------------------------------------------
  CError* setElement(int32_t e);
  CError* updateDisabledState();
  // Filters (code points 0 and above 0xDFFF, and outside the accepted characters), cuts to
  // the maximum length, stores and redraws.
  CError* setText(const CString& t);
  CString filterText(const CString& t) const;
  CError* commitText();
  void layoutText();
  void setCaret(int32_t c, int32_t a, int32_t b, bool keepScreenPosition);
  void moveCaret(int32_t p, bool extend);
  void insertText(const CString& t, bool isUndoPoint);
  void deleteRange(bool forward, bool ctrl);
  int32_t findWordPosition(int32_t p, int32_t d) const;
  void pushUndoState();
  void stepUndo(int32_t d);
  CError* finishEditing();
  int32_t hitTest(double x) const;
  void updateCaretRect(bool force);
  void updateSelectionRect();
  CError* registerInTabGroup();
  void leaveTabGroup();
  CError* moveFocusInTabGroup(bool backwards);
  void requestKeyboard();
  CError* openKeyboard();

  bool hasSelection() const {
    return selectionAnchor >= 0 && selectionEnd >= 0 && selectionAnchor != selectionEnd;
  }
  // The glyph of a code point: its own with a layer, else "?" (fallback set), else null.
  CImage* glyphOf(uint32_t c, bool& fallback) const;
  double charBoundary(int32_t i) const;

  // --- Fields ------------------------------------------------------------------------
  CArray<double> charX;
  double caretRect[4] = {0, 0, 0, 0};
  int32_t caretRegion = 0;
  uint8_t isCaretShown = 1;
  uint8_t isCaretHeld = 0;
  int32_t caret = -1;
  double textTop = 0.0;
  uint8_t isClickSelectAll = 0;
  int32_t element = -1;
  UndoList undoSnapshot;
  CString committedText;
  CFontObject* font = nullptr;
  CTarget<CGlobalSettings*> globalSettings;
  UndoList undoList;
  CArray<int32_t> acceptChars;
  uint8_t hasKeyFocus = 0;
  uint8_t isHovered = 0;
  uint8_t isButtonDown = 0;
  uint8_t isSelectAllOnFocus = 0;
  uint8_t isVirtualKeyboardAllowed = 0;
  double visualScale = 0.0;
  int32_t maxLength = -1;
  uint8_t isUndoPointPending = 0;
  uint8_t isSnapshotPending = 0;
  uint8_t isKeyboardRequested = 0;
  double selectionRect[4] = {0, 0, 0, 0};
  int32_t selectionRegion = 0;
  int32_t selectionAnchor = -1;
  int32_t selectionEnd = -1;
  CString tabGroupPath;
  CString text;
  int32_t textAlignment = -1;
  int32_t textAlignmentV = -1;
  int32_t textRegion = 0;
  double leftLimit = 0.0;
  double textX = 0.0;
  double baselineY = 0.0;
  double scrollX = 0.0;
  double textWidth = 0.0;
  double lineHeight = 0.0;
  CUIParam* param = nullptr;
  CString wordBreakChars;
  CArray<GlyphItem, 4> glyphs;

private:
  CFont* face() const;
  // Sets caret, anchor and end (clamped); a changed caret shows and holds the blink.
  void placeCaret(int32_t c, int32_t a, int32_t b);
  int32_t clampPosition(int32_t p) const;
  CString paramText();
  CObject* windowObject();
};

}  // namespace zun
