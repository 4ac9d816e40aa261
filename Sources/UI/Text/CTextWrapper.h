#pragma once

// The text engine under every text view, list, readout and edit box: paragraphs of
// marked-up text laid out into lines of glyph and picture items at the window scale,
// stacked with paragraph spacing, indexed by line top for hit testing, plus the editing
// state of an edit box (caret, selection, undo snapshots, clipboard).
//
//   CTextWrapper.cpp        paragraphs, settings, the lazy update, the position pass,
//                           hit testing and the layout dump
//   CTextWrapperMarkup.cpp  one paragraph's markup into lines (layoutParagraph)
//   CTextWrapperEdit.cpp    caret, selection, text changes, undo, clipboard, keys and
//                           pointer operations
//
// Layout is lazy: setters mark what is dirty and updateLayout does the work once, the
// next time geometry is asked for. Line pointers live only until the next updateLayout;
// positions therefore hold line tops. Main thread only.

#include <cstdint>

#include "CArray.h"
#include "CError.h"
#include "CMap.h"
#include "CString.h"
#include "CStringList.h"
#include "CTextWrapperOwner.h"

namespace zun {

class CFont;
class CFontObject;
class CImage;

class CTextWrapper {
public:
  // One drawn item of a line: a glyph of a face or a picture of an image set.
  struct CGlyphItem {
    uint32_t colourIndex = 0;  // 0 text colour, 1 and 2 the extra colours
    CImage* image = nullptr;
    int32_t colourNameIndex = -1;  // into the paragraph's colourNames
    double width = 0.0;            // advance to the next item
    bool useTextColour = true;     // false for a picture that names a colour
    bool isGlyph = false;
    bool isRule = false;
    bool isSpace = false;
    uint32_t textIndex = 0;  // where its character or tag starts in the laid-out string
    double shiftY = 0.0;     // origin below the line top
  };

  struct CLine {
    CArray<CGlyphItem, 4> items;
    double height = 0.0;  // whole pixels
    double contentHeight = 0.0;
    CLine* next = nullptr;
    CLine* prev = nullptr;
    uint32_t startIndex = 0;
    uint32_t paragraph = 0;
    double x = 0.0;
    double top = 0.0;
    double baselineShift = 0.0;
    double width = 0.0;
    double justifyExtra = 0.0;
  };

  struct CParagraph {
    CStringList colourNames;
    double height = 0.0;
    bool disabled = false;
    CPtrList<CLine> lines;
    double top = 0.0;
    CString text;     // display text: without the "[N/A]" prefix, cut to the limit
    CString rawText;  // as last given
  };

  struct CTextPos {
    double lineTop = -1.0;  // -1 no position, -1000 placed on no line
    uint32_t index = 0;
    double x = 0.0;
    double goalX = 0.0;
    // Line top, index and x; the goal is not compared.
    bool equals(const CTextPos& other) const;
  };

  struct CUndoState {
    CTextPos caret;
    int32_t caretLineOrdinal = -1;
    CStringList texts;
  };

  struct CRectF {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
  };

  // The private key codes of "key-press" (ordinary characters come as code points).
  enum EKeyCode : uint32_t {
    kKeyEscape = 0xE001,
    kKeyForwardDelete = 0xE003,
    kKeyBackspace = 0xE004,
    kKeyTab = 0xE005,
    kKeyReturn = 0xE006,
    kKeyHome = 0xE007,
    kKeyEnd = 0xE008,
    kKeyPageUp = 0xE009,
    kKeyPageDown = 0xE00A,
    kKeyLeft = 0xE00B,
    kKeyRight = 0xE00C,
    kKeyUp = 0xE00D,
    kKeyDown = 0xE00E,
    kKeySelectAll = 0xE014,
    kKeyCut = 0xE015,
    kKeyCopy = 0xE016,
    kKeyPaste = 0xE017,
    kKeyUndo = 0xE018,
    kKeyRedo = 0xE019,
  };
  // Highest code point of the basic plane typed or pasted as a character; above it lie the
  // key codes, and above those (from 0x10000) the characters of the other planes.
  static constexpr uint32_t kMaxCharCode = 0xDFFF;
  // Whether c is a character a text may hold: a code point up to kMaxCharCode that is not
  // half of a UTF-16 pair, or one above the basic plane (the key codes lie between them).
  static constexpr bool isTextChar(uint32_t c) {
    return (c >= 1 && c <= kMaxCharCode && !(c >= 0xD800 && c <= 0xDFFF)) || (c >= 0x10000 && c <= 0x10FFFF);
  }

  // Characters of a paragraph that fits any text.
  static constexpr int32_t kNoLengthLimit = 999999999;
  // The undo history keeps at most this many snapshots, and the snapshots together at
  // most kMaxUndoCharacters characters; past either bound the oldest steps are dropped
  // (the newest snapshot is always kept), so typing for hours stays within both.
  static constexpr int32_t kMaxUndoStates = 100;
  static constexpr int64_t kMaxUndoCharacters = int64_t(1) << 22;
  static constexpr uint32_t kLineBreak = 10;

  explicit CTextWrapper(CTextWrapperOwner* owner);
  ~CTextWrapper();
  CTextWrapper(const CTextWrapper&) = delete;
  CTextWrapper& operator=(const CTextWrapper&) = delete;

  // --- Paragraphs -------------------------------------------------------------------
  int32_t addParagraph(const CString& text);
  void insertParagraph(int32_t i, const CString& text);
  void removeParagraph(int32_t i);
  void clear();
  void setParagraphText(int32_t i, const CString& text);
  bool setParagraphTextIfChanged(int32_t i, const CString& text);
  void setActiveParagraph(int32_t i);
  int32_t paragraphCount() const { return paragraphs.count(); }
  // The paragraph, or the null paragraph for an index out of range.
  const CParagraph& paragraph(int32_t i) const;

  // --- Settings ----------------------------------------------------------------------
  CError* setFontObject(CFontObject* fontObject);
  void setTextWrapped(bool wrapped);
  void setTextAlignment(uint32_t alignment);
  void setTopAligned(uint32_t top);
  void setWidth(double value);
  void setAvailableHeight(double value);
  void setLineHeightModifier(double value);
  void setParagraphSpacing(double value);
  void invalidateFontMetrics() { metricsDirty = true; }

  // --- Geometry ----------------------------------------------------------------------
  void updateLayout();
  void getTextSize(double& outWidth, double& outHeight);
  CLine* lineAt(double y, bool includeRules);
  void dumpLayout(CStringList& lines);
  void layoutParagraph(int32_t i);
  // The first and the last line of the chain (after updateLayout).
  CLine* getFirstLine() const { return firstLine; }
  CLine* getLastLine() const { return lastLine; }

  // --- Positions ---------------------------------------------------------------------
  void normalizePosition(int32_t& paragraphIndex, int32_t& index);
  void orderPositions(int32_t& pa, int32_t& ia, int32_t& pb, int32_t& ib);
  void setPosFromX(CLine* line, CTextPos& pos, bool repaint, bool setGoal, double x);
  void setPosFromIndex(int32_t paragraphIndex, int32_t index, CTextPos& pos, bool repaint,
                       bool setGoal, bool biasBack);
  CLine* stepLines(CLine* line, int32_t n);
  int32_t wordStep(const CTextPos& pos, int32_t direction);

  // --- Caret and selection -----------------------------------------------------------
  void beginEdit(bool selectAllNow, bool selectAllOnFocus);
  void hideCaret();
  void blinkCaret();
  void collapseSelection(bool repaint);
  void extendSelectionTo(const CTextPos& pos);
  void selectAll(bool moveCaret);
  void replaceCaret();
  void updateSelectionRects();
  void invalidateSelection();
  void invalidateCaretAt(const CTextPos& pos);
  bool isSelectionEmpty() const { return selectionAnchor.equals(selectionEnd); }

  // --- Text changes ------------------------------------------------------------------
  void insertChar(uint32_t c, bool advance);
  void insertText(const CString& s, bool advance);
  void splitParagraph();
  void deleteRange(int32_t pa, int32_t ia, int32_t pb, int32_t ib, int32_t& outParagraph,
                   int32_t& outIndex);
  void deleteChars(const CTextPos& pos, int32_t n);
  void deleteSelection(bool pushUndo);

  // --- Undo --------------------------------------------------------------------------
  void pushUndoState();
  void applyUndoState();
  void undo();
  void redo();

  // --- Input filter, clipboard, keys -------------------------------------------------
  void setAcceptChars(const CString& s);
  bool isCharAccepted(uint32_t c) const;
  // In a field that takes only a number's characters, a dash-like sign read as the minus
  // it stands for; any other character as it is.
  uint32_t numberChar(uint32_t c) const;
  void copySelection();
  // The clipboard's text through the filter, to stand in place of the selection (whole: of
  // the whole text); false when a number field refuses it, for a character it does not
  // take or for more than it holds.
  bool pastableText(CString& filtered, bool whole);
  // A text pastableText gave in place of the selection.
  void insertPasted(const CString& filtered);
  // The clipboard's text in place of the selection; false when nothing was pasted because
  // a number field refused the text (the text, the selection and the caret stay).
  bool pasteText();
  void handleEditKey(uint32_t code, bool ctrl, bool shift, bool& handled);

  // --- Pointer and list operations ---------------------------------------------------
  void updateHover(bool dragging, double x, double y);
  void pressAt(bool doubleClick, double x, double y);
  void releaseAt(double x, double y);
  bool isDisabledAt(double x, double y);
  bool setSelectedParagraph(int32_t i);
  void invalidateParagraph(int32_t i);

  // The caret's line (rules included), or null.
  CLine* caretLine() { return lineAt(caret.lineTop, true); }

  // --- Model (the owner writes the insets, limits and flags directly) ---------------
  double leftInset = 0.0, rightInset = 0.0, topInset = 0.0, bottomInset = 0.0;
  CMap<double, CLine*> lineIndex;
  uint32_t maxParagraphLength = 0;
  CTextWrapperOwner* owner = nullptr;
  int32_t activeParagraph = -1;
  CString activePrefix;
  double availableHeight = 0.0;
  CParagraph nullParagraph;
  CFont* faces[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  // Whether the regular face has a glyph of its own for c (not the replacement glyph).
  bool drawsChar(uint32_t c) const;
  // The characters typed or pasted since the field took the key focus that it did not take
  // (each once), for its owner to say so.
  CString refusedChars;
  void noteRefused(uint32_t c);
  bool positionsDirty = false;
  bool allowNoParagraphs = false;
  bool isPassword = false;
  bool isTextWrapped = false;
  // With wrapping, a word longer than a line is split where the line ends.
  bool isLongWordSplit = false;
  double lineHeightModifier = 0.0;
  double ascent = 0.0, descent = 0.0, fontHeight = 0.0;
  bool metricsDirty = false;
  double paragraphSpacing = 0.0;
  CPtrList<CParagraph> paragraphs;
  uint32_t textAlignment = 0;  // 0 centre, 1 left, 2 right, 3 justify
  uint32_t topAligned = 1;
  double totalHeight = 0.0, maxLineWidth = 0.0;
  CArray<int32_t> relayoutQueue;
  double width = 0.0;

  // Editing state.
  CTextPos caret;
  bool caretVisible = false;
  bool skipBlink = false;
  CPtrList<CUndoState> undoStates;
  int32_t undoIndex = -1;
  int32_t hoveredParagraph = -1;
  bool editCancelled = false;
  CMap<int32_t, bool> acceptChars;
  // The filter takes nothing but a number's characters (digits, separators, signs).
  bool isNumberOnly = false;
  bool selectAllPending = false;
  bool isParagraphHoverable = false;
  bool isParagraphSelectable = false;
  bool isReadOnly = false;
  CRectF selectionRects[3];
  int32_t selectedParagraph = -1;
  CTextPos selectionAnchor, selectionEnd;

private:
  double scale() const { return owner ? owner->getVisualScale() : 1.0; }
  CFont* regularFace() const { return faces[3]; }
  void runPositionPass();
  void queueRelayout(int32_t i);
  // Refresh the owner's regions, then repaint the rectangle.
  void repaint(const CRectF& rect);
  void repaintBand(int32_t i);
  bool caretRect(const CTextPos& pos, CRectF& out);
  int32_t textLength(int32_t i) const { return paragraph(i).text.length(); }
  uint32_t charAt(int32_t p, int32_t i) const;
  // The paragraph of the line a position stands on, -1 when on none.
  int32_t paragraphOf(const CTextPos& pos);
  void moveCaretLines(int32_t n);
  void applyUndoSnapshot(int32_t i);
  void takeSnapshot(CUndoState& state);
  // Drops the oldest snapshots until the history is within its bounds.
  void trimUndoStates();

  CLine* firstLine = nullptr;
  CLine* lastLine = nullptr;
};

}  // namespace zun
