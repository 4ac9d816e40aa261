// The editing half of the wrapper: caret and selection on laid-out lines, insertion and
// deletion across paragraphs, word steps, whole-text undo snapshots, the clipboard, the
// private key codes and the pointer operations of lists and edit boxes.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "CClipboard.h"
#include "CListTexts.h"
#include "CTextWrapper.h"

namespace zun {

namespace {

CTextWrapper::CTextPos noPosition() {
  return CTextWrapper::CTextPos();
}

// Text with one code point in place of a range.
CString spliced(const CString& text, int32_t at, int32_t removed, const CString& inserted) {
  CString out = text.substring(0, at);
  out.append(inserted);
  out.append(text.substring(at + removed, -1));
  return out;
}

CString charText(uint32_t c) {
  const uint32_t units[2] = {c, 0};
  if (c <= 0xFF) {
    const char narrow[2] = {char(c), 0};
    if (c != 0) return CString(narrow);
  }
  return CString(units);
}

}  // namespace

// --- Repainting -----------------------------------------------------------------------

void CTextWrapper::repaint(const CRectF& rect) {
  if (!owner) return;
  owner->updateRegions();
  owner->invalidateRect(rect.x, rect.y, rect.width, rect.height);
}

bool CTextWrapper::caretRect(const CTextPos& pos, CRectF& out) {
  CLine* line = lineAt(pos.lineTop, true);
  if (!line) return false;
  out = {pos.x, line->top, 2.0, line->height};
  return true;
}

void CTextWrapper::invalidateCaretAt(const CTextPos& pos) {
  CRectF rect;
  if (caretRect(pos, rect)) repaint(rect);
}

void CTextWrapper::repaintBand(int32_t i) {
  const CParagraph& p = paragraph(i);
  repaint({-4.0, p.top, width + 8.0, p.height + 1.0});
}

void CTextWrapper::invalidateParagraph(int32_t i) {
  repaintBand(i);
}

void CTextWrapper::invalidateSelection() {
  for (const CRectF& rect : selectionRects) repaint(rect);
}

// --- Positions ------------------------------------------------------------------------

uint32_t CTextWrapper::charAt(int32_t p, int32_t i) const {
  const CString& text = paragraph(p).text;
  return i >= 0 && i < text.length() ? text.at(i) : 0;
}

int32_t CTextWrapper::paragraphOf(const CTextPos& pos) {
  CLine* line = lineAt(pos.lineTop, true);
  return line ? int32_t(line->paragraph) : -1;
}

void CTextWrapper::normalizePosition(int32_t& p, int32_t& index) {
  updateLayout();
  const int32_t count = paragraphs.count();
  if (count == 0) {
    p = index = 0;
    return;
  }
  if (p < 0) p = 0;
  if (p >= count) p = count - 1;
  while (index < 0) {
    if (p == 0) {
      index = 0;
      return;
    }
    --p;
    index += textLength(p) + 1;
  }
  while (index > textLength(p)) {
    if (p == count - 1) {
      index = textLength(p);
      return;
    }
    index -= textLength(p) + 1;
    ++p;
  }
}

void CTextWrapper::orderPositions(int32_t& pa, int32_t& ia, int32_t& pb, int32_t& ib) {
  normalizePosition(pa, ia);
  normalizePosition(pb, ib);
  if (pb < pa || (pb == pa && ib < ia)) {
    std::swap(pa, pb);
    std::swap(ia, ib);
  }
}

void CTextWrapper::setPosFromX(CLine* line, CTextPos& pos, bool repaintCaret, bool setGoal,
                               double x) {
  updateLayout();
  if (repaintCaret) invalidateCaretAt(pos);
  if (line) {
    pos.lineTop = line->top;
    double running = line->x;
    int32_t stop = -1;
    for (int32_t k = 0; k < line->items.count(); ++k) {
      const CGlyphItem& item = line->items[k];
      if (running + item.width / 2.0 > x) {
        stop = k;
        break;
      }
      running += item.width;
      if (running > x) {
        stop = k + 1;
        break;
      }
      if (item.isSpace) running += line->justifyExtra;
    }
    if (line->items.isEmpty())
      pos.index = line->startIndex;
    else if (stop >= 0 && stop < line->items.count())
      pos.index = line->items[stop].textIndex;
    else
      pos.index = line->items[line->items.count() - 1].textIndex + 1;
    pos.x = std::max(0.0, running);
  } else {
    pos.lineTop = -1000.0;
  }
  if (setGoal) pos.goalX = pos.x;
  if (repaintCaret) invalidateCaretAt(pos);
}

void CTextWrapper::setPosFromIndex(int32_t p, int32_t index, CTextPos& pos, bool repaintCaret,
                                   bool setGoal, bool biasBack) {
  normalizePosition(p, index);
  if (repaintCaret) invalidateCaretAt(pos);
  const CParagraph& para = paragraph(p);
  CLine* found = nullptr;
  double running = 0.0;
  int32_t result = index;
  for (CLine* line : para.lines) {
    if (int32_t(line->startIndex) > index) break;
    found = line;
    running = line->x;
    bool stopped = false;
    const int32_t count = line->items.count();
    for (int32_t k = 0; k < count; ++k) {
      const CGlyphItem& item = line->items[k];
      const bool stops = biasBack ? k == count - 1 || int32_t(line->items[k + 1].textIndex) > index
                                  : int32_t(item.textIndex) >= index;
      if (stops) {
        result = int32_t(item.textIndex);
        stopped = true;
        break;
      }
      running += item.width;
      if (item.isSpace) running += line->justifyExtra;
    }
    if (stopped) break;
  }
  pos.lineTop = found ? found->top : -1000.0;
  pos.index = uint32_t(std::max(0, result));
  pos.x = running;
  if (setGoal) pos.goalX = running;
  if (repaintCaret) invalidateCaretAt(pos);
}

CTextWrapper::CLine* CTextWrapper::stepLines(CLine* line, int32_t n) {
  for (; line && n > 0 && line->next; --n) line = line->next;
  for (; line && n < 0 && line->prev; ++n) line = line->prev;
  return line;
}

int32_t CTextWrapper::wordStep(const CTextPos& pos, int32_t direction) {
  const int32_t start = paragraphOf(pos);
  if (direction == 0 || start < 0) return 0;
  int32_t p = start;
  int32_t i = int32_t(pos.index);
  int32_t n = 0;
  if (direction < 0) {
    --i;
    normalizePosition(p, i);
    for (;;) {
      if (i == 0) {
        --n;
        break;
      }
      --i;
      --n;
      normalizePosition(p, i);
      if (charAt(p, i) == ' ') break;
    }
  } else {
    normalizePosition(p, i);
    for (;;) {
      if (i >= textLength(p) - 1) {
        ++n;
        break;
      }
      ++i;
      ++n;
      normalizePosition(p, i);
      if (charAt(p, i) == ' ') break;
    }
  }
  return n;
}

// --- Caret and selection --------------------------------------------------------------

void CTextWrapper::beginEdit(bool selectAllNow, bool selectAllOnFocus) {
  caretVisible = skipBlink = true;
  editCancelled = false;
  invalidateCaretAt(caret);
  if (selectAllNow && !isReadOnly) {
    selectAllPending = selectAllOnFocus;
    selectAll(true);
  }
}

void CTextWrapper::hideCaret() {
  caretVisible = skipBlink = false;
  invalidateCaretAt(caret);
  caret = noPosition();
  collapseSelection(true);
}

void CTextWrapper::blinkCaret() {
  if (skipBlink) {
    skipBlink = false;
    return;
  }
  caretVisible = !caretVisible;
  invalidateCaretAt(caret);
}

void CTextWrapper::collapseSelection(bool repaintNow) {
  if (repaintNow) invalidateSelection();
  selectionAnchor = selectionEnd = caret;
  updateSelectionRects();
  if (repaintNow) invalidateSelection();
}

void CTextWrapper::extendSelectionTo(const CTextPos& pos) {
  invalidateSelection();
  selectionEnd = pos;
  updateSelectionRects();
  invalidateSelection();
}

void CTextWrapper::selectAll(bool moveCaret) {
  updateLayout();
  if (moveCaret) {
    // The first line's top lies a little below 0 (the ascent is scaled by 0.9998), so
    // y 0 alone would miss it whenever there are two lines or more.
    CLine* first = lineAt(0.0, false);
    if (!first && firstLine && firstLine->top > 0.0) first = firstLine;
    CTextPos end = caret;
    setPosFromX(first, end, false, true, 9999.0);
    if (!end.equals(caret)) {
      invalidateCaretAt(caret);
      caret = end;
      invalidateCaretAt(caret);
      collapseSelection(true);
    }
  }
  const int32_t last = paragraphs.count() - 1;
  setPosFromIndex(0, 0, selectionAnchor, false, true, false);
  setPosFromIndex(last, textLength(last), selectionEnd, false, true, false);
  updateSelectionRects();
  invalidateSelection();
}

void CTextWrapper::replaceCaret() {
  const int32_t p = paragraphOf(caret);
  if (p >= 0) setPosFromIndex(p, int32_t(caret.index), caret, true, true, false);
}

void CTextWrapper::updateSelectionRects() {
  for (CRectF& rect : selectionRects) rect = CRectF();
  if (isReadOnly || selectionAnchor.equals(selectionEnd)) return;
  CLine* anchorLine = lineAt(selectionAnchor.lineTop, true);
  CLine* endLine = lineAt(selectionEnd.lineTop, true);
  if (!anchorLine || !endLine) return;
  const bool anchorFirst =
      anchorLine->paragraph < endLine->paragraph ||
      (anchorLine->paragraph == endLine->paragraph && selectionAnchor.index <= selectionEnd.index);
  const CTextPos& first = anchorFirst ? selectionAnchor : selectionEnd;
  const CTextPos& second = anchorFirst ? selectionEnd : selectionAnchor;
  CLine* L1 = anchorFirst ? anchorLine : endLine;
  CLine* L2 = anchorFirst ? endLine : anchorLine;
  const double x1 = first.x, x2 = second.x;
  if (L1 == L2) {
    selectionRects[0] = {x1, L1->top, x2 - x1 + 1.0, L1->height};
    return;
  }
  selectionRects[0] = {x1, L1->top, width - x1, L1->height};
  selectionRects[2] = {0.0, L2->top, x2 + 1.0, L2->height};
  const double middleTop = L1->top + L1->height;
  const double middle = L2->top - middleTop;
  if (middle >= 0.0) selectionRects[1] = {0.0, middleTop, width, middle};
}

// --- Text changes ---------------------------------------------------------------------

void CTextWrapper::insertChar(uint32_t c, bool advance) {
  insertText(charText(c), advance);
}

void CTextWrapper::insertText(const CString& s, bool advance) {
  const int32_t p = paragraphOf(caret);
  if (p < 0) return;
  const int32_t limit = maxParagraphLength >= 1 ? int32_t(maxParagraphLength) : kNoLengthLimit;
  const CString& text = paragraph(p).text;
  if (text.length() >= limit) return;
  const int32_t count = std::min(s.length(), limit - text.length());
  // The caret indexes the laid-out string, which an active prefix makes longer.
  const int32_t at = std::min(int32_t(caret.index), text.length());
  const CString next = spliced(text, at, 0, s.substring(0, count));
  repaintBand(p);
  setParagraphTextIfChanged(p, next);
  updateLayout();
  repaintBand(p);
  setPosFromIndex(p, at + (advance ? count : 0), caret, true, true, false);
}

void CTextWrapper::splitParagraph() {
  const int32_t p = paragraphOf(caret);
  if (p < 0) return;
  const CString text = paragraph(p).text;
  const int32_t at = std::min(int32_t(caret.index), text.length());
  repaintBand(p);
  insertParagraph(p, CString::empty());
  setParagraphTextIfChanged(p, text.substring(0, at));
  setParagraphTextIfChanged(p + 1, text.substring(at, -1));
  updateLayout();
  repaintBand(p);
  repaintBand(p + 1);
  setPosFromIndex(p + 1, 0, caret, true, true, false);
}

void CTextWrapper::deleteRange(int32_t pa, int32_t ia, int32_t pb, int32_t ib,
                               int32_t& outParagraph, int32_t& outIndex) {
  orderPositions(pa, ia, pb, ib);
  outParagraph = pa;
  outIndex = ia;
  if (paragraphs.isEmpty()) return;
  CString joined = paragraph(pa).text.substring(0, ia);
  joined.append(paragraph(pb).text.substring(ib, -1));
  invalidateCaretAt(caret);
  for (int32_t k = pa; k <= pb; ++k) repaintBand(k);
  for (int32_t k = pb; k > pa; --k) removeParagraph(k);
  setParagraphTextIfChanged(pa, joined);
  updateLayout();
}

void CTextWrapper::deleteChars(const CTextPos& pos, int32_t n) {
  if (n == 0) return;
  const int32_t p = paragraphOf(pos);
  if (p < 0) return;
  int32_t rp = 0, ri = 0;
  deleteRange(p, int32_t(pos.index), p, int32_t(pos.index) + n, rp, ri);
  setPosFromIndex(rp, ri, caret, true, true, false);
  collapseSelection(true);
}

void CTextWrapper::deleteSelection(bool pushUndo) {
  if (pushUndo) pushUndoState();
  invalidateSelection();
  const int32_t pa = paragraphOf(selectionAnchor);
  const int32_t pb = paragraphOf(selectionEnd);
  if (pa >= 0 && pb >= 0 && !selectionAnchor.equals(selectionEnd)) {
    int32_t rp = 0, ri = 0;
    deleteRange(pa, int32_t(selectionAnchor.index), pb, int32_t(selectionEnd.index), rp, ri);
    setPosFromIndex(rp, ri, caret, true, true, false);
  }
  selectionAnchor = selectionEnd = caret;
  updateSelectionRects();
  invalidateSelection();
}

// --- Undo -----------------------------------------------------------------------------

void CTextWrapper::takeSnapshot(CUndoState& state) {
  updateLayout();
  state.caret = caret;
  state.caretLineOrdinal = -1;
  if (CLine* line = lineAt(caret.lineTop, true)) {
    state.caretLineOrdinal = 0;
    for (CLine* l = line->prev; l; l = l->prev) ++state.caretLineOrdinal;
  }
  state.texts.clear();
  for (const CParagraph* p : paragraphs) state.texts.add(p->text);
}

void CTextWrapper::pushUndoState() {
  ++undoIndex;
  undoStates.setCapacity(undoIndex);
  undoStates.add(poolNew<CUndoState>());
  takeSnapshot(*undoStates[undoIndex]);
  trimUndoStates();
}

void CTextWrapper::trimUndoStates() {
  int64_t characters = 0;
  for (const CUndoState* state : undoStates)
    for (const CString* text : state->texts) characters += text->length();
  int32_t drop = 0;
  while (drop < undoStates.count() - 1 &&
         (undoStates.count() - drop > kMaxUndoStates || characters > kMaxUndoCharacters)) {
    for (const CString* text : undoStates[drop]->texts) characters -= text->length();
    ++drop;
  }
  if (drop == 0) return;
  CPtrList<CUndoState>::deleteRange(undoStates.data(), drop, 0);
  for (int32_t i = drop; i < undoStates.count(); ++i) undoStates[i - drop] = undoStates[i];
  undoStates.setCount(undoStates.count() - drop);
  undoIndex -= drop;
}

void CTextWrapper::applyUndoSnapshot(int32_t i) {
  if (i < 0 || i >= undoStates.count()) return;
  const CUndoState& state = *undoStates[i];
  clear();
  for (const CString* text : state.texts) addParagraph(*text);
  updateLayout();
  caret = state.caret;
  if (state.caretLineOrdinal >= 0) {
    CLine* line = firstLine;
    for (int32_t k = 0; line && k < state.caretLineOrdinal; ++k) line = line->next;
    caret.lineTop = line ? line->top : -1000.0;
  }
  selectionAnchor = selectionEnd = caret;
  updateSelectionRects();
  invalidateSelection();
  if (owner) owner->invalidate();
}

void CTextWrapper::applyUndoState() {
  applyUndoSnapshot(undoIndex);
}

// While stepping through the history the text shown is the snapshot after undoIndex.
// The first undo from the newest state stores that state first, so redo can return to
// it instead of losing what was typed since the last snapshot.
void CTextWrapper::undo() {
  if (undoIndex < 0) return;
  if (undoIndex == undoStates.count() - 1) {
    undoStates.add(poolNew<CUndoState>());
    takeSnapshot(*undoStates[undoStates.count() - 1]);
  }
  applyUndoState();
  --undoIndex;
}

void CTextWrapper::redo() {
  if (undoIndex + 2 > undoStates.count() - 1) return;
  ++undoIndex;
  applyUndoSnapshot(undoIndex + 1);
}

// --- Input filter and clipboard -------------------------------------------------------

namespace {

// What a field that takes nothing else holds: a number.
constexpr char kNumberChars[] = "0123456789.,+-";

bool isBlank(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

void CTextWrapper::setAcceptChars(const CString& s) {
  acceptChars.clear();
  isNumberOnly = true;
  for (int32_t k = 0; k < s.length(); ++k) {
    const uint32_t c = s.at(k);
    if (!isTextChar(c)) continue;
    acceptChars.findOrInsert(int32_t(c))->value = true;
    if (c > 0x7F || std::strchr(kNumberChars, int(c)) == nullptr) isNumberOnly = false;
  }
  isNumberOnly = isNumberOnly && !acceptChars.isEmpty();
}

uint32_t CTextWrapper::numberChar(uint32_t c) const {
  return isNumberOnly && CString::isDashMinus(c) && isCharAccepted('-') ? uint32_t('-') : c;
}

void CTextWrapper::noteRefused(uint32_t c) {
  for (int32_t i = 0; i < refusedChars.length(); ++i)
    if (refusedChars.at(i) == c) return;
  const uint32_t one[2] = {c, 0};
  refusedChars.append(CString(one));
}

bool CTextWrapper::isCharAccepted(uint32_t c) const {
  if (!isTextChar(c)) return false;
  return acceptChars.isEmpty() || acceptChars.find(int32_t(c)) != nullptr;
}

void CTextWrapper::copySelection() {
  // A password's text never leaves the field.
  if (isPassword) return;
  int32_t pa = paragraphOf(selectionAnchor);
  int32_t pb = paragraphOf(selectionEnd);
  if (pa < 0 || pb < 0 || selectionAnchor.equals(selectionEnd)) return;
  int32_t ia = int32_t(selectionAnchor.index), ib = int32_t(selectionEnd.index);
  orderPositions(pa, ia, pb, ib);
  CString out;
  if (pa == pb) {
    out = paragraph(pa).text.substring(ia, ib - ia);
  } else {
    const uint32_t lineBreak[2] = {kLineBreak, 0};
    for (int32_t p = pa; p <= pb; ++p) {
      const CString& text = paragraph(p).text;
      const int32_t from = p == pa ? ia : 0;
      const int32_t to = p == pb ? ib : text.length();
      CString piece = text.substring(from, to - from);
      piece.replaceAll(CString(lineBreak), CString("[BR]"));
      out.append(piece);
      if (p < pb) out.append("\r\n");
    }
  }
  CClipboard::setText(out);
}

bool CTextWrapper::pastableText(CString& filtered, bool whole) {
  filtered = CString();
  CString text;
  CClipboard::getText(text);
  if (!isNumberOnly) {
    // NUL and the key codes never become text, whatever the filter.
    for (int32_t k = 0; k < text.length(); ++k) {
      const uint32_t c = text.at(k);
      if (!isTextChar(c)) continue;
      if (!acceptChars.isEmpty() && !isCharAccepted(c)) {
        if (c >= ' ') noteRefused(c);
        continue;
      }
      filtered.append(charText(c));
    }
    return true;
  }
  // A number with a character dropped or cut off is another number ("1e5" is no 15, "0x10"
  // no 10, seventeen digits cut to twelve no longer the number pasted): a text holding one
  // the field does not take, or longer than the field holds, is refused whole. The blanks
  // and line breaks around it are no part of it.
  int32_t from = 0, to = text.length();
  while (from < to && isBlank(text.at(from))) ++from;
  while (to > from && isBlank(text.at(to - 1))) --to;
  for (int32_t k = from; k < to; ++k) {
    const uint32_t c = numberChar(text.at(k));
    if (!isTextChar(c) || !isCharAccepted(c)) return false;
    filtered.append(charText(c));
  }
  if (filtered.isEmpty()) return false;
  if (maxParagraphLength == 0) return true;
  // What stays of the caret's paragraph beside the pasted text.
  int32_t kept = 0;
  const int32_t p = paragraphOf(caret);
  if (!whole && p >= 0) {
    kept = paragraph(p).text.length();
    if (paragraphOf(selectionAnchor) == p && paragraphOf(selectionEnd) == p)
      kept -= std::abs(int32_t(selectionAnchor.index) - int32_t(selectionEnd.index));
  }
  return uint32_t(std::max(kept, 0) + filtered.length()) <= maxParagraphLength;
}

void CTextWrapper::insertPasted(const CString& filtered) {
  deleteSelection(true);
  CStringList pieces;
  filtered.split(pieces, kLineBreak, true, true);
  const uint32_t lineBreak[2] = {kLineBreak, 0};
  for (int32_t k = 0; k < pieces.count(); ++k) {
    CString piece = pieces.at(k);
    piece.replaceAll("\r", "");
    piece.replaceAll(CString("[BR]"), CString(lineBreak));
    insertText(piece, true);
    if (k + 1 < pieces.count()) splitParagraph();
  }
  collapseSelection(true);
}

bool CTextWrapper::pasteText() {
  CString filtered;
  if (!pastableText(filtered, false)) return false;
  insertPasted(filtered);
  return true;
}

// --- Keys -----------------------------------------------------------------------------

void CTextWrapper::moveCaretLines(int32_t n) {
  CLine* line = caretLine();
  if (!line) return;
  if (n < 0 && !line->prev)
    setPosFromX(line, caret, true, true, 0.0);
  else if (n > 0 && !line->next)
    setPosFromX(line, caret, true, true, width);
  else
    setPosFromX(stepLines(line, n), caret, true, false, caret.goalX);
}

void CTextWrapper::handleEditKey(uint32_t code, bool ctrl, bool shift, bool& handled) {
  caretVisible = skipBlink = true;
  handled = false;
  if (code < 1 || isReadOnly) return;
  code = numberChar(code);
  const bool typed = code <= kMaxCharCode || code >= 0x10000;
  if (typed && !isCharAccepted(code)) {
    if (isTextChar(code) && code >= ' ') noteRefused(code);
    return;
  }
  CLine* line = caretLine();
  if (!line) return;
  if (code == kKeyUndo) {
    undo();
    return;
  }
  if (code == kKeyRedo) {
    redo();
    return;
  }
  if (selectionAnchor.equals(selectionEnd)) collapseSelection(true);

  if (typed) {
    if (code == ' ') pushUndoState();
    deleteSelection(false);
    insertChar(code, true);
    collapseSelection(true);
    return;
  }

  bool caretMoved = false;
  switch (code) {
    case kKeyEscape:
      editCancelled = true;
      handled = true;
      collapseSelection(true);
      break;
    case kKeyForwardDelete:
    case kKeyBackspace: {
      pushUndoState();
      if (!selectionAnchor.equals(selectionEnd)) {
        deleteSelection(false);
      } else {
        const int32_t direction = code == kKeyForwardDelete ? 1 : -1;
        deleteChars(caret, ctrl ? wordStep(caret, direction) : direction);
      }
      break;
    }
    case kKeyTab:
      deleteSelection(true);
      insertText(CString("    "), true);
      collapseSelection(true);
      break;
    case kKeyReturn:
      deleteSelection(true);
      if (ctrl)
        insertChar(kLineBreak, true);
      else
        splitParagraph();
      collapseSelection(true);
      break;
    case kKeyHome:
      setPosFromX(ctrl ? firstLine : line, caret, true, true, 0.0);
      caretMoved = true;
      break;
    case kKeyEnd:
      setPosFromX(ctrl ? lastLine : line, caret, true, true, width);
      caretMoved = true;
      break;
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyUp:
    case kKeyDown: {
      const int32_t lines = code == kKeyPageUp ? -10 : code == kKeyPageDown ? 10 : code == kKeyUp ? -1 : 1;
      moveCaretLines(lines);
      caretMoved = true;
      break;
    }
    case kKeyLeft:
    case kKeyRight: {
      int32_t n = code == kKeyLeft ? -1 : 1;
      if (ctrl) n = wordStep(caret, n);
      setPosFromIndex(int32_t(line->paragraph), int32_t(caret.index) + n, caret, true, true,
                      n < 0);
      caretMoved = true;
      break;
    }
    case kKeySelectAll:
      selectAll(true);
      break;
    case kKeyCut:
      // Cutting a password would drop text that copy cannot keep.
      if (isPassword) break;
      copySelection();
      deleteSelection(true);
      break;
    case kKeyCopy:
      copySelection();
      break;
    case kKeyPaste:
      pasteText();
      if (owner) owner->invalidate();
      break;
    default:
      break;
  }
  if (caretMoved) {
    if (shift)
      extendSelectionTo(caret);
    else
      collapseSelection(true);
  }
}

// --- Pointer and list operations ------------------------------------------------------

void CTextWrapper::updateHover(bool dragging, double x, double y) {
  updateLayout();
  CLine* line = x >= 0.0 && x <= width ? lineAt(y, false) : nullptr;
  if (isParagraphHoverable) {
    int32_t h = line ? int32_t(line->paragraph) : -1;
    if (h >= 0 && paragraph(h).disabled) h = -1;
    if (h != hoveredParagraph) {
      // The repaint hands the owner its regions: the new hover must be in place by then.
      const int32_t old = hoveredParagraph;
      hoveredParagraph = h;
      repaintBand(old);
      repaintBand(h);
    }
  }
  if (dragging && !selectAllPending) {
    CTextPos pos = selectionEnd;
    CLine* target = lineAt(y, false);
    if (target) {
      setPosFromX(target, pos, false, false, x);
      extendSelectionTo(pos);
    }
  }
}

void CTextWrapper::pressAt(bool doubleClick, double x, double y) {
  CLine* line = lineAt(y, true);
  if (!line || paragraph(int32_t(line->paragraph)).disabled) return;
  if (!isReadOnly) {
    if (!doubleClick) {
      setPosFromX(line, caret, true, true, x);
      collapseSelection(true);
    } else {
      selectAll(true);
    }
  }
  if (selectAllPending) selectAll(true);
}

void CTextWrapper::releaseAt(double x, double y) {
  (void)x;
  CLine* line = lineAt(y, false);
  if (!line) return;
  const int32_t p = int32_t(line->paragraph);
  if (paragraph(p).disabled) return;
  if (paragraph(p).text != CListTexts::ruleLine()) setSelectedParagraph(p);
  if (selectAllPending) {
    selectAllPending = false;
    selectAll(true);
  }
}

bool CTextWrapper::isDisabledAt(double x, double y) {
  (void)x;
  CLine* line = lineAt(y, false);
  return !line || paragraph(int32_t(line->paragraph)).disabled;
}

bool CTextWrapper::setSelectedParagraph(int32_t i) {
  int32_t target = i;
  if (paragraph(i).disabled)
    target = paragraph(selectedParagraph).disabled ? -1 : selectedParagraph;
  if (!isParagraphSelectable || target == selectedParagraph) return false;
  repaintBand(selectedParagraph);
  selectedParagraph = target;
  repaintBand(target);
  return true;
}

}  // namespace zun
