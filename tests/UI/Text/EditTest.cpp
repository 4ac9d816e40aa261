// Editing: keys, word steps, paragraph merges and splits, undo and redo, the clipboard
// both ways with its filters, read-only and password fields, selection rectangles and
// the list operations, all through a recording owner and the in-memory clipboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "CListTexts.h"
#include "CClipboard.h"
#include "CFData.h"
#include "Pasteboard.h"
#include "CTextWrapper.h"
#include "support/TextFixtures.h"

namespace zun {
namespace {

using textfixtures::CRecordingOwner;
using textfixtures::CTextWorld;
using textfixtures::text;
using textfixtures::utf8;

std::string clipboard() {
  CString s;
  CClipboard::getText(s);
  return utf8(s);
}

class Edit : public textfixtures::WrapperFixture {
protected:
  void SetUp() override {
    WrapperFixture::SetUp();
    CClipboard::setText(text("(before)"));
  }
  void setTexts(std::vector<const char*> texts) {
    wrapper.clear();
    for (const char* t : texts) wrapper.addParagraph(text(t));
    wrapper.updateLayout();
  }
  void caretAt(int32_t p, int32_t i) {
    wrapper.setPosFromIndex(p, i, wrapper.caret, false, true, false);
    wrapper.collapseSelection(false);
  }
  void key(uint32_t code, bool ctrl = false, bool shift = false) {
    bool handled = false;
    wrapper.handleEditKey(code, ctrl, shift, handled);
  }
  void type(const char* s) {
    const CString t = text(s);
    for (int32_t k = 0; k < t.length(); ++k) key(t.at(k));
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (int32_t i = 0; i < wrapper.paragraphCount(); ++i)
      out.push_back(utf8(wrapper.paragraph(i).text));
    return out;
  }
  int32_t caretParagraph() {
    CTextWrapper::CLine* line = wrapper.caretLine();
    return line ? int32_t(line->paragraph) : -1;
  }

};

using Texts = std::vector<std::string>;

TEST_F(Edit, TypingInsertsAtTheCaret) {
  setTexts({"ad"});
  caretAt(0, 1);
  type("bc");
  EXPECT_EQ(texts(), Texts{"abcd"});
  EXPECT_EQ(wrapper.caret.index, 3u);
  EXPECT_EQ(wrapper.caret.x, 24.0);
  EXPECT_EQ(wrapper.caret.goalX, 24.0);
  // Wide characters make the text wide.
  type("\xE2\x82\xAC");
  EXPECT_EQ(texts(), Texts{"abc\xE2\x82\xAC" "d"});
}

TEST_F(Edit, WordSteps) {
  setTexts({"ab cd"});
  struct Case {
    int32_t from;
    uint32_t code;
    std::vector<uint32_t> stops;
  } cases[] = {{5, CTextWrapper::kKeyLeft, {3, 0, 0}}, {0, CTextWrapper::kKeyRight, {2, 5, 5}}, {3, CTextWrapper::kKeyLeft, {0}}, {2, CTextWrapper::kKeyRight, {5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << std::hex << c.code);
    caretAt(0, c.from);
    for (uint32_t stop : c.stops) {
      key(c.code, true);
      EXPECT_EQ(wrapper.caret.index, stop);
    }
  }
  // Across paragraphs: the end of one and the start of the next are one step apart.
  setTexts({"ab", "cd"});
  caretAt(1, 0);
  EXPECT_EQ(wrapper.wordStep(wrapper.caret, -1), -3);
  caretAt(0, 2);
  EXPECT_EQ(wrapper.wordStep(wrapper.caret, 1), 1);
  EXPECT_EQ(wrapper.wordStep(wrapper.caret, 0), 0);
  key(CTextWrapper::kKeyRight, true);
  EXPECT_EQ(caretParagraph(), 1);
  EXPECT_EQ(wrapper.caret.index, 0u);
}

TEST_F(Edit, ArrowsHomeEndAndLines) {
  setTexts({"abc", "de", "fghij"});
  caretAt(0, 1);
  key(CTextWrapper::kKeyRight);
  EXPECT_EQ(wrapper.caret.index, 2u);
  key(CTextWrapper::kKeyDown);  // keeps the goal x of 16
  EXPECT_EQ(caretParagraph(), 1);
  EXPECT_EQ(wrapper.caret.index, 2u);
  key(CTextWrapper::kKeyDown);
  EXPECT_EQ(caretParagraph(), 2);
  EXPECT_EQ(wrapper.caret.index, 2u);
  key(CTextWrapper::kKeyDown);  // the last line: to its end
  EXPECT_EQ(wrapper.caret.index, 5u);
  key(CTextWrapper::kKeyHome);
  EXPECT_EQ(wrapper.caret.index, 0u);
  key(CTextWrapper::kKeyEnd, true);
  EXPECT_EQ(wrapper.caret.index, 5u);
  key(CTextWrapper::kKeyPageUp);
  EXPECT_EQ(caretParagraph(), 0);
  key(CTextWrapper::kKeyPageUp);  // no line above: to x 0
  EXPECT_EQ(wrapper.caret.index, 0u);
  key(CTextWrapper::kKeyPageDown);
  EXPECT_EQ(caretParagraph(), 2);
  key(CTextWrapper::kKeyHome, true);
  EXPECT_EQ(caretParagraph(), 0);
  key(CTextWrapper::kKeyLeft);  // the start stays the start
  EXPECT_EQ(wrapper.caret.index, 0u);
  // Right at a paragraph's end goes to the next one's start.
  caretAt(0, 3);
  key(CTextWrapper::kKeyRight);
  EXPECT_EQ(caretParagraph(), 1);
  EXPECT_EQ(wrapper.caret.index, 0u);
}

TEST_F(Edit, ShiftExtendsTheSelection) {
  setTexts({"abcd"});
  caretAt(0, 1);
  key(CTextWrapper::kKeyRight, false, true);
  key(CTextWrapper::kKeyRight, false, true);
  EXPECT_EQ(wrapper.selectionAnchor.index, 1u);
  EXPECT_EQ(wrapper.selectionEnd.index, 3u);
  key(CTextWrapper::kKeyCopy, true);
  EXPECT_EQ(clipboard(), "bc");
  type("X");
  EXPECT_EQ(texts(), Texts{"aXd"});
  key(CTextWrapper::kKeyLeft, false, true);
  key(CTextWrapper::kKeyRight);  // a move without shift collapses
  EXPECT_TRUE(wrapper.isSelectionEmpty());
}

TEST_F(Edit, DeletingMergesParagraphs) {
  struct Case {
    int32_t p, i;
    uint32_t code;
    bool ctrl;
    Texts after;
    int32_t caretP;
    uint32_t caretI;
  } cases[] = {
      {1, 0, CTextWrapper::kKeyBackspace, false, {"abcd", "ef"}, 0, 2},
      {0, 2, CTextWrapper::kKeyForwardDelete, false, {"abcd", "ef"}, 0, 2},
      {1, 1, CTextWrapper::kKeyBackspace, false, {"ab", "d", "ef"}, 1, 0},
      {1, 0, CTextWrapper::kKeyForwardDelete, false, {"ab", "d", "ef"}, 1, 0},
      {0, 0, CTextWrapper::kKeyBackspace, false, {"ab", "cd", "ef"}, 0, 0},
      {2, 2, CTextWrapper::kKeyForwardDelete, false, {"ab", "cd", "ef"}, 2, 2},
      {1, 2, CTextWrapper::kKeyBackspace, true, {"ab", "", "ef"}, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.p << ":" << c.i << " " << std::hex << c.code);
    setTexts({"ab", "cd", "ef"});
    caretAt(c.p, c.i);
    key(c.code, c.ctrl);
    EXPECT_EQ(texts(), c.after);
    EXPECT_EQ(caretParagraph(), c.caretP);
    EXPECT_EQ(wrapper.caret.index, c.caretI);
  }
}

TEST_F(Edit, ReturnSplitsAndCtrlReturnBreaksTheLine) {
  setTexts({"abcd"});
  caretAt(0, 2);
  key(CTextWrapper::kKeyReturn);
  EXPECT_EQ(texts(), (Texts{"ab", "cd"}));
  EXPECT_EQ(caretParagraph(), 1);
  EXPECT_EQ(wrapper.caret.index, 0u);
  key(CTextWrapper::kKeyReturn, true);
  EXPECT_EQ(texts(), (Texts{"ab", "\ncd"}));
  EXPECT_EQ(wrapper.paragraph(1).lines.count(), 2);
  // The caret sits at the start of the second line.
  EXPECT_EQ(wrapper.caret.lineTop, wrapper.paragraph(1).lines[1]->top);
  key(CTextWrapper::kKeyTab);
  EXPECT_EQ(texts(), (Texts{"ab", "\n    cd"}));
  EXPECT_EQ(wrapper.caret.index, 5u);
}

TEST_F(Edit, UndoAndRedoKeepEveryState) {
  setTexts({""});
  caretAt(0, 0);
  type("ab cd");
  key(CTextWrapper::kKeyUndo, true);
  EXPECT_EQ(texts(), Texts{"ab"});
  key(CTextWrapper::kKeyRedo, true);
  EXPECT_EQ(texts(), Texts{"ab cd"});
  EXPECT_EQ(wrapper.caret.index, 5u);
  key(CTextWrapper::kKeyRedo, true);  // nothing newer
  EXPECT_EQ(texts(), Texts{"ab cd"});
  key(CTextWrapper::kKeyUndo, true);
  EXPECT_EQ(texts(), Texts{"ab"});
  EXPECT_EQ(wrapper.caret.index, 2u);
  key(CTextWrapper::kKeyUndo, true);  // nothing older
  EXPECT_EQ(texts(), Texts{"ab"});

  // Several steps back and forth.
  setTexts({""});
  wrapper.undoStates.setCapacity(0);
  wrapper.undoIndex = -1;
  caretAt(0, 0);
  type("ab cd ef");
  const Texts steps[] = {{"ab cd"}, {"ab"}, {"ab"}};
  for (const Texts& expected : steps) {
    key(CTextWrapper::kKeyUndo, true);
    EXPECT_EQ(texts(), expected);
  }
  const Texts forward[] = {{"ab cd"}, {"ab cd ef"}, {"ab cd ef"}};
  for (const Texts& expected : forward) {
    key(CTextWrapper::kKeyRedo, true);
    EXPECT_EQ(texts(), expected);
  }
  // A new snapshot after an undo drops the newer states.
  key(CTextWrapper::kKeyUndo, true);
  key(CTextWrapper::kKeyUndo, true);
  type(" x");
  key(CTextWrapper::kKeyRedo, true);
  EXPECT_EQ(texts(), Texts{"ab x"});
  key(CTextWrapper::kKeyUndo, true);
  EXPECT_EQ(texts(), Texts{"ab"});
  key(CTextWrapper::kKeyRedo, true);
  EXPECT_EQ(texts(), Texts{"ab x"});
  EXPECT_GE(wrapper.undoIndex, -1);
  EXPECT_LT(wrapper.undoIndex, wrapper.undoStates.count());
}

TEST_F(Edit, UndoHistoryDropsTheOldestStepsPastItsBounds) {
  const auto repeat = [](const char* piece, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += piece;
    return s;
  };
  const auto heldCharacters = [this] {
    int64_t n = 0;
    for (const CTextWrapper::CUndoState* state : wrapper.undoStates)
      for (const CString* t : state->texts) n += t->length();
    return n;
  };
  // Each space is a step: 150 words keep the newest 100 steps.
  const int words = CTextWrapper::kMaxUndoStates + 50;
  setTexts({""});
  caretAt(0, 0);
  for (int i = 0; i < words; ++i) type("ab ");
  EXPECT_EQ(wrapper.undoStates.count(), CTextWrapper::kMaxUndoStates);
  for (int i = 0; i < CTextWrapper::kMaxUndoStates; ++i) key(CTextWrapper::kKeyUndo, true);
  const Texts oldest{repeat("ab ", words - CTextWrapper::kMaxUndoStates) + "ab"};
  EXPECT_EQ(texts(), oldest);
  key(CTextWrapper::kKeyUndo, true);  // the steps before were dropped
  EXPECT_EQ(texts(), oldest);
  for (int i = 0; i < CTextWrapper::kMaxUndoStates; ++i) key(CTextWrapper::kKeyRedo, true);
  EXPECT_EQ(texts(), Texts{repeat("ab ", words)});

  // A long text (60 paragraphs of 1,000 characters; typing goes into a short last one):
  // 100 snapshots would hold 6 million characters, the budget keeps the newest that fit.
  const std::string block(1000, 'a');
  std::vector<const char*> long60(60, block.c_str());
  long60.push_back("");
  setTexts(long60);
  wrapper.undoStates.setCapacity(0);
  wrapper.undoIndex = -1;
  caretAt(60, 0);
  for (int i = 0; i < CTextWrapper::kMaxUndoStates; ++i) type("ab ");
  EXPECT_LE(heldCharacters(), CTextWrapper::kMaxUndoCharacters);
  EXPECT_GT(heldCharacters(), CTextWrapper::kMaxUndoCharacters - 61000);
  EXPECT_LT(wrapper.undoStates.count(), CTextWrapper::kMaxUndoStates);
  key(CTextWrapper::kKeyUndo, true);
  EXPECT_EQ(texts().back(), repeat("ab ", CTextWrapper::kMaxUndoStates - 1) + "ab");
}

TEST_F(Edit, UndoRestoresParagraphsAndTheCaretLine) {
  setTexts({"ab", "cd"});
  caretAt(1, 1);
  key(CTextWrapper::kKeyReturn);  // snapshot, then split
  EXPECT_EQ(texts(), (Texts{"ab", "c", "d"}));
  owner.calls.clear();
  key(CTextWrapper::kKeyUndo, true);
  EXPECT_EQ(texts(), (Texts{"ab", "cd"}));
  EXPECT_EQ(caretParagraph(), 1);
  EXPECT_EQ(wrapper.caret.index, 1u);
  EXPECT_NE(std::find(owner.calls.begin(), owner.calls.end(), "invalidate"), owner.calls.end());
}

TEST_F(Edit, CopyAcrossParagraphs) {
  setTexts({"ab\ncd", "ef"});
  key(CTextWrapper::kKeySelectAll, true);  // no caret yet: keys need one
  EXPECT_TRUE(wrapper.isSelectionEmpty());
  caretAt(0, 0);
  key(CTextWrapper::kKeySelectAll, true);
  // The caret goes to the end of the first line, which lies just below y 0.
  EXPECT_EQ(caretParagraph(), 0);
  EXPECT_EQ(wrapper.caret.index, 2u);
  key(CTextWrapper::kKeyCopy, true);
  EXPECT_EQ(clipboard(), "ab[BR]cd\r\nef");
  // Within one paragraph the text goes unchanged, line break included.
  wrapper.setPosFromIndex(0, 1, wrapper.selectionAnchor, false, true, false);
  wrapper.setPosFromIndex(0, 4, wrapper.selectionEnd, false, true, false);
  wrapper.copySelection();
  EXPECT_EQ(clipboard(), "b\nc");
}

TEST_F(Edit, PasteTable) {
  struct Case {
    const char* clip;
    const char* accept;
    Texts after;
  } cases[] = {
      {"x\r\ny", "", {"<x", "y>"}},
      {"a[BR]b", "", {"<a\nb>"}},
      // a field that takes letters drops the others; one that takes only a number's
      // characters refuses a text it would turn into another number
      {"#d08a2e\n", "0123456789ABCDEFabcdef", {"<d08a2e>"}},
      {"a1.b2\n3", "0123456789.", {"<>"}},
      {"\n\nq\n\n", "", {"<q>"}},
      // the key codes never become text
      {"a\xEE\x80\x81" "b\xEF\x80\x80", "", {"<ab>"}},
      {"\xE2\x82\xAC", "", {"<\xE2\x82\xAC>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clip);
    setTexts({"<>"});
    wrapper.setAcceptChars(text(c.accept));
    wrapper.setAcceptChars(text(c.accept));
    caretAt(0, 1);
    CClipboard::setText(text(c.clip));
    owner.calls.clear();
    key(CTextWrapper::kKeyPaste, true);
    EXPECT_EQ(texts(), c.after);
    EXPECT_EQ(owner.calls.back(), "invalidate");
  }
}

// Another program's UTF-16 text may hold NUL and the private-use codes the keys travel as.
TEST_F(Edit, PasteDropsNulAndKeyCodesWithoutAFilter) {
  PasteboardRef board = nullptr;
  ASSERT_EQ(PasteboardCreate(kPasteboardClipboard, &board), noErr);
  PasteboardClear(board);
  const uint16_t units[] = {'a', 0, 'b', 0xE001, 'c', 0xF8FF, 0xDFFF};
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(units), sizeof units);
  CFStringRef type =
      CFStringCreateWithCString(nullptr, "public.utf16-plain-text", kCFStringEncodingASCII);
  ASSERT_EQ(PasteboardPutItemFlavor(board, reinterpret_cast<PasteboardItemID>(1), type, data,
                                    kPasteboardFlavorNoFlags),
            noErr);
  CFRelease(type);
  CFRelease(data);
  CFRelease(board);
  setTexts({"<>"});
  caretAt(0, 1);
  key(CTextWrapper::kKeyPaste, true);
  // A half of a UTF-16 pair alone is no character either.
  ASSERT_EQ(wrapper.paragraph(0).text.length(), 5);
  const uint32_t expected[] = {'<', 'a', 'b', 'c', '>'};
  for (int32_t k = 0; k < 5; ++k) EXPECT_EQ(wrapper.paragraph(0).text.at(k), expected[k]) << k;
}

TEST_F(Edit, PasteReplacesTheSelectionAndKeepsTheLimit) {
  setTexts({"abcdef"});
  wrapper.maxParagraphLength = 6;
  wrapper.setPosFromIndex(0, 1, wrapper.selectionAnchor, false, true, false);
  wrapper.setPosFromIndex(0, 3, wrapper.selectionEnd, false, true, false);
  wrapper.setPosFromIndex(0, 3, wrapper.caret, false, true, false);
  CClipboard::setText(text("XYZW"));
  key(CTextWrapper::kKeyPaste, true);
  EXPECT_EQ(texts(), Texts{"aXYdef"});
  type("Q");  // full
  EXPECT_EQ(texts(), Texts{"aXYdef"});
}

// A field that takes only a number's characters: the dash-like minus signs read as the minus
// (typed or pasted), the blanks and line breaks around a pasted number are dropped, and a
// pasted text holding anything else is refused whole, the selection left as it was. Typed,
// a character the field does not take is refused alone, as the field shows at once.
TEST_F(Edit, ANumberFieldReadsMinusSignsAndRefusesOtherTextsWhole) {
  const char* const dashes[] = {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x92", "\xE2\x80\x93",
                                "\xE2\x88\x92", "\xEF\xB9\xA3", "\xEF\xBC\x8D"};
  for (const char* dash : dashes) {
    SCOPED_TRACE(testing::PrintToString(dash));
    const std::string minusFive = std::string(dash) + "5";
    wrapper.setAcceptChars(text("0123456789.,-"));
    setTexts({""});
    caretAt(0, 0);
    type(minusFive.c_str());
    EXPECT_EQ(texts(), Texts{"-5"});
    setTexts({""});
    caretAt(0, 0);
    CClipboard::setText(text((" " + minusFive + ",5\r\n").c_str()));
    key(CTextWrapper::kKeyPaste, true);
    EXPECT_EQ(texts(), Texts{"-5,5"});
    // Without the minus among its characters the sign is refused like any other.
    wrapper.setAcceptChars(text("0123456789."));
    setTexts({""});
    caretAt(0, 0);
    type(minusFive.c_str());
    EXPECT_EQ(texts(), Texts{"5"});
    key(CTextWrapper::kKeyPaste, true);
    EXPECT_EQ(texts(), Texts{"5"});
  }
  // A field of names keeps a dash as it is.
  wrapper.setAcceptChars(text(""));
  setTexts({""});
  caretAt(0, 0);
  type("\xE2\x80\x93" "5");
  EXPECT_EQ(texts(), Texts{"\xE2\x80\x93" "5"});

  wrapper.setAcceptChars(text("0123456789.,-"));
  for (const char* refused : {"1e5", "1 000", "0x10", "5 dB", "+5", "\xE2\x88\x92" "5%", "", " \r\n"}) {
    SCOPED_TRACE(refused);
    setTexts({"2.5"});
    wrapper.setPosFromIndex(0, 0, wrapper.selectionAnchor, false, true, false);
    wrapper.setPosFromIndex(0, 3, wrapper.selectionEnd, false, true, false);
    wrapper.setPosFromIndex(0, 3, wrapper.caret, false, true, false);
    CClipboard::setText(text(refused));
    key(CTextWrapper::kKeyPaste, true);
    EXPECT_EQ(texts(), Texts{"2.5"});
    EXPECT_EQ(wrapper.selectionAnchor.index, 0u);
    EXPECT_EQ(wrapper.selectionEnd.index, 3u);
  }
  // Typed one key at a time, what the field does not take is left out as it comes.
  setTexts({""});
  caretAt(0, 0);
  type("1e5");
  EXPECT_EQ(texts(), Texts{"15"});
}

TEST_F(Edit, AcceptCharsFilterTyping) {
  setTexts({""});
  wrapper.setAcceptChars(text("0123456789."));
  caretAt(0, 0);
  type("1a.2 b3");
  EXPECT_EQ(texts(), Texts{"1.23"});
  EXPECT_TRUE(wrapper.isCharAccepted('7'));
  EXPECT_FALSE(wrapper.isCharAccepted('x'));
  wrapper.setAcceptChars(text(""));
  EXPECT_TRUE(wrapper.isCharAccepted('x'));
  EXPECT_FALSE(wrapper.isCharAccepted(0));
  EXPECT_FALSE(wrapper.isCharAccepted(0xE000));
}

TEST_F(Edit, ReadOnlyIgnoresEveryCode) {
  const uint32_t codes[] = {'a', ' ', CTextWrapper::kKeyEscape, CTextWrapper::kKeyForwardDelete, CTextWrapper::kKeyBackspace, CTextWrapper::kKeyTab, CTextWrapper::kKeyReturn, CTextWrapper::kKeyHome,
                            CTextWrapper::kKeyEnd, CTextWrapper::kKeyLeft, CTextWrapper::kKeyRight, CTextWrapper::kKeySelectAll, CTextWrapper::kKeyCut, CTextWrapper::kKeyCopy, CTextWrapper::kKeyPaste, CTextWrapper::kKeyUndo, CTextWrapper::kKeyRedo};
  for (uint32_t code : codes) {
    for (bool ctrl : {false, true}) {
      SCOPED_TRACE(testing::Message() << std::hex << code << " ctrl " << ctrl);
      setTexts({"ab", "cd"});
      caretAt(0, 1);
      wrapper.setPosFromIndex(1, 1, wrapper.selectionEnd, false, true, false);
      wrapper.isReadOnly = true;
      const CTextWrapper::CTextPos before = wrapper.caret;
      key(code, ctrl);
      EXPECT_EQ(texts(), (Texts{"ab", "cd"}));
      EXPECT_TRUE(wrapper.caret.equals(before));
      EXPECT_EQ(clipboard(), "(before)");
      EXPECT_FALSE(wrapper.editCancelled);
      wrapper.isReadOnly = false;
    }
  }
}

TEST_F(Edit, PasswordTextNeverReachesTheClipboard) {
  setTexts({"secret"});
  wrapper.isPassword = true;
  caretAt(0, 0);
  key(CTextWrapper::kKeySelectAll, true);
  key(CTextWrapper::kKeyCopy, true);
  EXPECT_EQ(clipboard(), "(before)");
  key(CTextWrapper::kKeyCut, true);
  EXPECT_EQ(clipboard(), "(before)");
  EXPECT_EQ(texts(), Texts{"secret"});
  wrapper.copySelection();
  EXPECT_EQ(clipboard(), "(before)");
  // Typing over the selection still works.
  type("x");
  EXPECT_EQ(texts(), Texts{"x"});
}

TEST_F(Edit, CutCopiesThenDeletes) {
  setTexts({"abcd"});
  caretAt(0, 0);
  key(CTextWrapper::kKeySelectAll, true);
  key(CTextWrapper::kKeyCut, true);
  EXPECT_EQ(clipboard(), "abcd");
  EXPECT_EQ(texts(), Texts{""});
  key(CTextWrapper::kKeyUndo, true);
  EXPECT_EQ(texts(), Texts{"abcd"});
}

TEST_F(Edit, EscapeCancelsAndReportsHandled) {
  setTexts({"ab"});
  caretAt(0, 1);
  wrapper.beginEdit(false, false);
  EXPECT_FALSE(wrapper.editCancelled);
  bool handled = false;
  wrapper.handleEditKey(CTextWrapper::kKeyEscape, false, false, handled);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(wrapper.editCancelled);
  wrapper.handleEditKey('x', false, false, handled);
  EXPECT_FALSE(handled);
  wrapper.beginEdit(false, false);
  EXPECT_FALSE(wrapper.editCancelled);
  // Codes outside the table, code 0, half of a UTF-16 pair and codes past the last plane
  // change nothing; a character above the basic plane is typed.
  for (uint32_t code : {0u, 0xE002u, 0xE010u, 0xE01Au, 0xD83Eu, 0xDD41u, 0x110000u}) key(code, true);
  EXPECT_EQ(texts(), Texts{"axb"});
  key(0x1F941u, false);
  EXPECT_EQ(texts(), Texts{"ax\U0001F941b"});
}

TEST_F(Edit, SelectionRectangles) {
  setTexts({"abcd"});
  wrapper.setPosFromIndex(0, 3, wrapper.selectionAnchor, false, true, false);
  wrapper.setPosFromIndex(0, 1, wrapper.selectionEnd, false, true, false);
  wrapper.updateSelectionRects();
  const double top = wrapper.paragraph(0).lines[0]->top;
  auto expectRect = [](const CTextWrapper::CRectF& r, double x, double y, double w, double h) {
    EXPECT_DOUBLE_EQ(r.x, x);
    EXPECT_DOUBLE_EQ(r.y, y);
    EXPECT_DOUBLE_EQ(r.width, w);
    EXPECT_DOUBLE_EQ(r.height, h);
  };
  expectRect(wrapper.selectionRects[0], 8, top, 17, 13);
  expectRect(wrapper.selectionRects[1], 0, 0, 0, 0);
  expectRect(wrapper.selectionRects[2], 0, 0, 0, 0);

  setTexts({"ab", "cd", "ef"});
  wrapper.setPosFromIndex(0, 1, wrapper.selectionAnchor, false, true, false);
  wrapper.setPosFromIndex(2, 1, wrapper.selectionEnd, false, true, false);
  wrapper.updateSelectionRects();
  const double t0 = wrapper.paragraph(0).lines[0]->top;
  const double t2 = wrapper.paragraph(2).lines[0]->top;
  expectRect(wrapper.selectionRects[0], 8, t0, 192, 13);
  expectRect(wrapper.selectionRects[1], 0, t0 + 13, 200, t2 - (t0 + 13));
  expectRect(wrapper.selectionRects[2], 0, t2, 9, 13);
  // Read-only and empty selections have none.
  wrapper.isReadOnly = true;
  wrapper.updateSelectionRects();
  expectRect(wrapper.selectionRects[0], 0, 0, 0, 0);
}

TEST_F(Edit, EveryRepaintRefreshesTheRegionsFirst) {
  setTexts({"ab", "cd"});
  owner.calls.clear();
  caretAt(0, 1);
  wrapper.beginEdit(false, false);
  type("x y");
  key(CTextWrapper::kKeyBackspace);
  key(CTextWrapper::kKeyReturn);
  key(CTextWrapper::kKeySelectAll, true);
  ASSERT_FALSE(owner.calls.empty());
  for (size_t k = 0; k < owner.calls.size(); ++k) {
    if (owner.calls[k].rfind("rect ", 0) == 0) {
      ASSERT_GT(k, 0u);
      EXPECT_EQ(owner.calls[k - 1], "regions") << k;
    }
  }
  // The caret rectangle: x, the line top, 2 px wide, the line height.
  owner.calls.clear();
  wrapper.blinkCaret();  // skipped once after a key
  EXPECT_TRUE(owner.calls.empty());
  wrapper.blinkCaret();
  EXPECT_FALSE(wrapper.caretVisible);
  ASSERT_EQ(owner.calls.size(), 2u);
  const CTextWrapper::CLine* line = wrapper.caretLine();
  char expected[96];
  std::snprintf(expected, sizeof expected, "rect %g %g 2 13", wrapper.caret.x, line->top);
  EXPECT_EQ(owner.calls[1], expected);
}

TEST_F(Edit, HideCaretDropsThePosition) {
  setTexts({"ab", "cd"});
  caretAt(1, 1);
  wrapper.beginEdit(false, false);
  wrapper.hideCaret();
  EXPECT_FALSE(wrapper.caretVisible);
  EXPECT_EQ(wrapper.caret.lineTop, -1.0);
  EXPECT_EQ(wrapper.caretLine(), nullptr);
  key('x');  // no caret: nothing
  EXPECT_EQ(texts(), (Texts{"ab", "cd"}));
}

TEST_F(Edit, BeginEditWithSelectAll) {
  setTexts({"abc", "de"});
  wrapper.beginEdit(true, true);
  EXPECT_TRUE(wrapper.selectAllPending);
  EXPECT_EQ(wrapper.caret.index, 3u);  // the end of the line at y 0
  EXPECT_EQ(wrapper.selectionAnchor.index, 0u);
  EXPECT_EQ(wrapper.selectionEnd.index, 2u);
  EXPECT_EQ(wrapper.selectionEnd.lineTop, wrapper.paragraph(1).lines[0]->top);
  // The first click's release completes it.
  wrapper.pressAt(false, 4, 5);
  wrapper.releaseAt(4, 5);
  EXPECT_FALSE(wrapper.selectAllPending);
  EXPECT_FALSE(wrapper.isSelectionEmpty());
  // A later click places the caret.
  wrapper.pressAt(false, 9, 5);
  EXPECT_EQ(wrapper.caret.index, 1u);
  EXPECT_TRUE(wrapper.isSelectionEmpty());
}

TEST_F(Edit, PointerPositionsTable) {
  setTexts({"abcd"});
  struct Case {
    double x;
    uint32_t index;
    double caretX;
  } cases[] = {{-5, 0, 0}, {3.9, 0, 0}, {4.0, 1, 8}, {11.9, 1, 8}, {12, 2, 16}, {31, 4, 32},
               {500, 4, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    wrapper.pressAt(false, c.x, 5);
    EXPECT_EQ(wrapper.caret.index, c.index);
    EXPECT_EQ(wrapper.caret.x, c.caretX);
  }
  // Dragging extends the selection from the press.
  wrapper.pressAt(false, 9, 5);
  wrapper.updateHover(true, 25, 5);
  EXPECT_EQ(wrapper.selectionAnchor.index, 1u);
  EXPECT_EQ(wrapper.selectionEnd.index, 3u);
  // A double click selects everything.
  wrapper.pressAt(true, 9, 5);
  EXPECT_EQ(wrapper.selectionAnchor.index, 0u);
  EXPECT_EQ(wrapper.selectionEnd.index, 4u);
}

TEST_F(Edit, ListHoverAndSelection) {
  setTexts({"one", "[N/A]off", "three", CListTexts::kRuleLine});
  wrapper.isParagraphHoverable = true;
  wrapper.isParagraphSelectable = true;
  wrapper.updateHover(false, 10, 20);
  EXPECT_EQ(wrapper.hoveredParagraph, -1);  // disabled
  wrapper.updateHover(false, 10, 30);
  EXPECT_EQ(wrapper.hoveredParagraph, 2);
  wrapper.updateHover(false, 201, 30);  // outside the width
  EXPECT_EQ(wrapper.hoveredParagraph, -1);

  EXPECT_TRUE(wrapper.isDisabledAt(0, 20));
  EXPECT_FALSE(wrapper.isDisabledAt(0, 5));
  EXPECT_TRUE(wrapper.isDisabledAt(0, 40));  // the rule line counts as none
  EXPECT_TRUE(wrapper.isDisabledAt(0, 500));

  wrapper.releaseAt(0, 30);
  EXPECT_EQ(wrapper.selectedParagraph, 2);
  wrapper.releaseAt(0, 20);  // disabled
  EXPECT_EQ(wrapper.selectedParagraph, 2);
  wrapper.releaseAt(0, 40);  // the rule
  EXPECT_EQ(wrapper.selectedParagraph, 2);
  // Selecting a disabled paragraph keeps the current one.
  EXPECT_FALSE(wrapper.setSelectedParagraph(1));
  EXPECT_EQ(wrapper.selectedParagraph, 2);
  EXPECT_TRUE(wrapper.setSelectedParagraph(0));
  EXPECT_FALSE(wrapper.setSelectedParagraph(0));
  EXPECT_TRUE(wrapper.setSelectedParagraph(9));  // stored as given
  EXPECT_EQ(wrapper.selectedParagraph, 9);
  wrapper.isParagraphSelectable = false;
  EXPECT_FALSE(wrapper.setSelectedParagraph(0));
}

TEST_F(Edit, NormalizeAndOrderPositions) {
  setTexts({"ab", "", "cde"});
  struct Case {
    int32_t p, i, outP, outI;
  } cases[] = {{0, -1, 0, 0}, {0, 3, 1, 0}, {0, 4, 2, 0}, {2, -1, 1, 0}, {2, -2, 0, 2},
               {2, 4, 2, 3},  {1, 0, 1, 0}, {0, 99, 2, 3}, {2, -99, 0, 0}};
  for (const Case& c : cases) {
    int32_t p = c.p, i = c.i;
    wrapper.normalizePosition(p, i);
    EXPECT_EQ(p, c.outP) << c.p << ":" << c.i;
    EXPECT_EQ(i, c.outI) << c.p << ":" << c.i;
  }
  int32_t pa = 2, ia = 1, pb = 0, ib = 4;
  wrapper.orderPositions(pa, ia, pb, ib);
  EXPECT_EQ((std::vector<int32_t>{pa, ia, pb, ib}), (std::vector<int32_t>{2, 0, 2, 1}));
}

}  // namespace
}  // namespace zun
