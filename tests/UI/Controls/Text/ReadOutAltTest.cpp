// The edit box on its own: what it shows (filtered, cut, right-aligned when too wide with
// three dots while not edited), its compact size, the font errors, and editing by keys and
// mouse (caret, selection, words, undo, clipboard, the caret blink, Escape and Return),
// then its tab-group ring and virtual keys. The fixture font's regular glyphs are 8 px
// wide at scale 1 ("w" 8.5 px), ascent 10, descent 3.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CClipboard.h"
#include "CFont.h"
#include "CReadOutAlt.h"
#include "CRunLoop.h"
#include "CTextView.h"
#include "CValueList.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "support/TextControlsFixture.h"
#include "support/TextFixtures.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::text;

struct EditBox {
  explicit EditBox(test::CAttrs attrs, double scale = 1.0) {
    test::loadTextControlTemplates(tree.root);
    box = add("box", std::move(attrs));
    tree.layoutAt(scale);
  }
  CReadOutAlt* add(const char* name, test::CAttrs attrs, CObject* parent = nullptr) {
    test::CAttrs all = {{"placement", "top"}, {"width", "100"}, {"height", "20"},
                        {"font-name", "shared::font.base"}};
    for (auto& a : attrs) all.push_back(a);
    CObject* o = test::makeChild(parent ? parent : tree.main, "ui:readout-alt", name, all);
    return dynamic_cast<CReadOutAlt*>(o);
  }
  std::string key(int32_t code, bool ctrl = false, bool shift = false, CReadOutAlt* to = nullptr) {
    return test::CControlTree::run(to ? to : box, "key-press",
                                   {{"keycode", std::to_string(code)}, {"is-ctrl", ctrl ? "1" : "0"},
                                    {"is-shift", shift ? "1" : "0"}});
  }
  void type(const char* s) {
    for (const char* p = s; *p; ++p) EXPECT_EQ(key(uint8_t(*p)), "");
  }
  std::string focus(bool tab = false) { return test::CControlTree::run(box, "focus", {{"is-tab", tab ? "1" : "0"}}); }
  // "text caret anchor end".
  std::string state() const {
    return text(box->text) + " " + std::to_string(box->caret) + " " + std::to_string(box->selectionAnchor) + " " +
           std::to_string(box->selectionEnd);
  }

  test::CControlTree tree;
  textfixtures::CTextWorld world;
  CReadOutAlt* box = nullptr;
};

TEST(ReadOutAlt, ShownTextIsFilteredAndCut) {
  struct Case {
    const char* name;
    test::CAttrs attrs;
    const char* title;
    const char* shown;
  } cases[] = {
      {"accepted characters", {{"accept-chars", "0123456789.-"}}, "3.00 dB", "3.00"},
      {"maximum length", {{"max-paragraph-length", "4"}}, "123456", "1234"},
      {"no limits", {}, "3.00 dB", "3.00 dB"},
      {"maximum 0 is none", {{"max-paragraph-length", "0"}}, "123456", "123456"},
  };
  for (const Case& c : cases) {
    EditBox b(c.attrs);
    ASSERT_EQ(test::takeMessage(b.box->setAttr(CString("title"), CString(c.title), true)), "") << c.name;
    EXPECT_EQ(text(b.box->text), c.shown) << c.name;
    EXPECT_EQ(text(b.box->getAttrString("title")), c.shown) << c.name;
  }
  // Private-use code points never enter the text.
  EditBox b(test::CAttrs{});
  const uint32_t wide[] = {'a', 0xE001, 'b', 0x1F600, 0};
  ASSERT_EQ(b.box->setText(CString(wide)), nullptr);
  EXPECT_EQ(text(b.box->text), "ab");
}

TEST(ReadOutAlt, AnOverflowingTextIsRightAlignedWithThreeDots) {
  // 60 wide with 4 px inner borders: room 52 for ten 8 px glyphs (80 px).
  EditBox b(test::CAttrs{{"width", "60"}, {"inner-border", "l4 r4"}, {"text-alignment", "left"}, {"title", "abcdefghij"}});
  CReadOutAlt* box = b.box;
  EXPECT_DOUBLE_EQ(box->leftLimit, 4.0);
  // The last glyph ends 2 x scale before the right border (60 - 4).
  EXPECT_DOUBLE_EQ(box->textX + box->textWidth, 60.0 - 4.0 - 2.0);
  ASSERT_TRUE(box->prepare());
  // Glyphs left of leftLimit + three dot widths (4 + 24) are left out; three dots stand
  // directly left of the first one kept.
  std::vector<int32_t> xs;
  for (const auto& g : box->glyphs) xs.push_back(g.x - int32_t(box->lastTotal.x));
  EXPECT_EQ(xs, (std::vector<int32_t>{30, 38, 46, 22, 14, 6}));
  // While edited every glyph is drawn (the text region clips them).
  ASSERT_EQ(b.focus(), "");
  ASSERT_TRUE(box->prepare());
  EXPECT_EQ(box->glyphs.count(), 10);
}

TEST(ReadOutAlt, TextPlacement) {
  struct Case {
    const char* align;
    const char* alignV;
    int32_t stored;
    double x, top;
  } cases[] = {
      // 100 x 20, "abcd" 32 px wide, line 13 px.
      {"right", "bottom", 1, 100 - 32 - 2, 20 - 13},
      {"center", "center", 0, (100 - 32) * 0.5, (20 - 13) * 0.5},
      {"left", "top", -1, 0, 0},
      {"", "", -1, 0, 0},
      {"middle", "up", -1, 0, 0},
  };
  for (const Case& c : cases) {
    EditBox b(test::CAttrs{{"title", "abcd"}, {"text-alignment", c.align}, {"text-alignment-v", c.alignV}});
    EXPECT_EQ(b.box->textAlignment, c.stored) << c.align;
    EXPECT_DOUBLE_EQ(b.box->textX, c.x) << c.align;
    EXPECT_DOUBLE_EQ(b.box->textTop, c.top) << c.alignV;
    EXPECT_DOUBLE_EQ(b.box->baselineY, c.top + 10.0) << c.alignV;
  }
}

TEST(ReadOutAlt, CompactSizeCountsTheTextAtTheWindowScale) {
  // At scale 2: "a" 16 px, "w" 17 px; 2 x 16 + 4 x 17 = 100 px.
  EditBox b(test::CAttrs{{"width", "compact"}, {"height", "compact"}, {"title", "aawwww"}}, 2.0);
  EXPECT_DOUBLE_EQ(b.box->textWidth, 100.0);
  EXPECT_DOUBLE_EQ(b.box->getAttrDouble("compact-width"), 50.0);
  EXPECT_DOUBLE_EQ(b.box->getAttrDouble("compact-height"), 13.0);
  // A line of 15.4 px at scale 2 is 8 units high (rounded up in pixels).
  CFont* face = b.world.font->getFace(CFontObject::kRegular);
  face->ascent = 5.2;
  face->descent = 2.5;
  ASSERT_EQ(b.box->updateCompactSize(), nullptr);
  EXPECT_NEAR(b.box->lineHeight, 15.4, 1e-12);
  EXPECT_DOUBLE_EQ(b.box->getAttrDouble("compact-height"), 8.0);
  // A fixed size is taken as the compact one.
  EditBox fixed(test::CAttrs{{"width", "70"}, {"height", "18"}});
  EXPECT_EQ(text(fixed.box->getAttrString("compact-width")), "70");
  EXPECT_EQ(text(fixed.box->getAttrString("compact-height")), "18");
}

TEST(ReadOutAlt, FontErrors) {
  EditBox b(test::CAttrs{{"title", "ab"}});
  struct Case {
    const char* path;
    const char* message;
  } cases[] = {
      {"", "Attribute 'font-name' is empty"},
      {"shared::font.none", "Font 'shared::font.none' not found."},
  };
  for (const Case& c : cases) {
    const std::string message = test::takeMessage(b.box->setAttr(CString("font-name"), CString(c.path), true));
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    // The previous font stays.
    EXPECT_EQ(b.box->font, b.world.font);
    EXPECT_DOUBLE_EQ(b.box->textWidth, 16.0);
  }
}

TEST(ReadOutAlt, CopyTakesTheWholeText) {
  EditBox b(test::CAttrs{{"title", "hello"}});
  ASSERT_EQ(b.focus(), "");
  b.box->setCaret(3, 1, 3, false);
  CClipboard::setText(CString("old"));
  ASSERT_EQ(test::CControlTree::run(b.box, "copy"), "");
  CString copied;
  CClipboard::getText(copied);
  EXPECT_EQ(text(copied), "hello");
  // Ctrl+C copies the selection only.
  ASSERT_EQ(b.key(CReadOutAlt::kKeyCopy, true), "");
  CClipboard::getText(copied);
  EXPECT_EQ(text(copied), "el");
}

// One editing case: the starting text and caret (anchor, end), then keys; the end state.
struct Key {
  int32_t code;
  bool ctrl = false;
  bool shift = false;
};

TEST(ReadOutAlt, EditingKeys) {
  using K = CReadOutAlt;
  struct Case {
    const char* name;
    const char* start;
    int32_t caret, anchor, end;
    std::vector<Key> keys;
    const char* state;
  } cases[] = {
      {"Left with a selection goes to lo", "abcdef", 4, 1, 4, {{K::kKeyLeft}}, "abcdef 1 -1 -1"},
      {"Right with a selection goes to hi", "abcdef", 1, 4, 1, {{K::kKeyRight}}, "abcdef 4 -1 -1"},
      {"Shift+Right twice", "abcdef", 2, -1, -1, {{K::kKeyRight, false, true}, {K::kKeyRight, false, true}},
       "abcdef 4 2 4"},
      {"then Shift+Left", "abcdef", 2, -1, -1,
       {{K::kKeyRight, false, true}, {K::kKeyRight, false, true}, {K::kKeyLeft, false, true}}, "abcdef 3 2 3"},
      {"Home", "abcdef", 3, -1, -1, {{K::kKeyHome}}, "abcdef 0 -1 -1"},
      {"Page Up", "abcdef", 3, -1, -1, {{K::kKeyPageUp}}, "abcdef 0 -1 -1"},
      {"Up", "abcdef", 3, -1, -1, {{K::kKeyUp}}, "abcdef 0 -1 -1"},
      {"End", "abcdef", 3, -1, -1, {{K::kKeyEnd}}, "abcdef 6 -1 -1"},
      {"Page Down", "abcdef", 3, -1, -1, {{K::kKeyPageDown}}, "abcdef 6 -1 -1"},
      {"Down", "abcdef", 3, -1, -1, {{K::kKeyDown}}, "abcdef 6 -1 -1"},
      {"Shift+Home selects back", "abcdef", 3, -1, -1, {{K::kKeyHome, false, true}}, "abcdef 0 3 0"},
      {"Left stops at 0", "ab", 0, -1, -1, {{K::kKeyLeft}}, "ab 0 -1 -1"},
      {"Right stops at the end", "ab", 2, -1, -1, {{K::kKeyRight}}, "ab 2 -1 -1"},
      {"Ctrl+Left from 5", "ab cd", 5, -1, -1, {{K::kKeyLeft, true}}, "ab cd 3 -1 -1"},
      {"Ctrl+Left twice", "ab cd", 5, -1, -1, {{K::kKeyLeft, true}, {K::kKeyLeft, true}}, "ab cd 0 -1 -1"},
      {"Ctrl+Right from 0", "ab cd", 0, -1, -1, {{K::kKeyRight, true}}, "ab cd 3 -1 -1"},
      {"Ctrl+Right twice", "ab cd", 0, -1, -1, {{K::kKeyRight, true}, {K::kKeyRight, true}}, "ab cd 5 -1 -1"},
      {"Ctrl+Delete at 0", "ab cd", 0, -1, -1, {{K::kKeyDelete, true}}, "cd 0 -1 -1"},
      {"Ctrl+Backspace at 5", "ab cd", 5, -1, -1, {{K::kKeyBackspace, true}}, "ab  3 -1 -1"},
      {"Ctrl+Backspace from a word start", "ab c", 4, -1, -1, {{K::kKeyBackspace, true}}, " 0 -1 -1"},
      {"Backspace", "abc", 2, -1, -1, {{K::kKeyBackspace}}, "ac 1 -1 -1"},
      {"Backspace at 0", "abc", 0, -1, -1, {{K::kKeyBackspace}}, "abc 0 -1 -1"},
      {"Delete", "abc", 1, -1, -1, {{K::kKeyDelete}}, "ac 1 -1 -1"},
      {"Delete at the end", "abc", 3, -1, -1, {{K::kKeyDelete}}, "abc 3 -1 -1"},
      {"Delete a selection", "abcdef", 1, 1, 4, {{K::kKeyDelete}}, "aef 1 -1 -1"},
      {"typing replaces a selection", "abcdef", 4, 1, 4, {{'x'}}, "axef 2 -1 -1"},
      {"select all", "abc", 1, -1, -1, {{K::kKeySelectAll, true}}, "abc 3 0 3"},
      {"cut", "abcdef", 4, 1, 4, {{K::kKeyCut, true}}, "aef 1 -1 -1"},
      {"code 0 does nothing", "abc", 1, -1, -1, {{0}}, "abc 1 -1 -1"},
      {"code 0xE000 does nothing", "abc", 1, -1, -1, {{0xE000}}, "abc 1 -1 -1"},
      {"codes past redo do nothing", "abc", 1, -1, -1, {{0xE01A}, {0xE010}}, "abc 1 -1 -1"},
  };
  for (const Case& c : cases) {
    EditBox b(test::CAttrs{{"word-break-chars", " "}, {"title", c.start}});
    ASSERT_EQ(b.focus(), "") << c.name;
    b.box->setCaret(c.caret, c.anchor, c.end, false);
    for (const Key& k : c.keys) EXPECT_EQ(b.key(k.code, k.ctrl, k.shift), "") << c.name;
    EXPECT_EQ(b.state(), c.state) << c.name;
  }
}

TEST(ReadOutAlt, FullFieldsAndPastes) {
  EditBox b(test::CAttrs{{"max-paragraph-length", "4"}, {"title", "abcd"}});
  ASSERT_EQ(b.focus(), "");
  // Full: a typed character is ignored even over a selection.
  b.box->setCaret(3, 1, 3, false);
  EXPECT_EQ(b.key('x'), "");
  EXPECT_EQ(b.state(), "abcd 3 1 3");
  // A paste is cut at the maximum.
  b.box->setCaret(0, 0, 4, false);
  CClipboard::setText(CString("123456"));
  EXPECT_EQ(b.key(CReadOutAlt::kKeyPaste, true), "");
  EXPECT_EQ(b.state(), "1234 4 -1 -1");
  // Only filtered characters: nothing pasted.
  EditBox digits(test::CAttrs{{"accept-chars", "0123456789"}, {"title", "12"}});
  ASSERT_EQ(digits.focus(), "");
  digits.box->setCaret(2, -1, -1, false);
  CClipboard::setText(CString("ab"));
  EXPECT_EQ(digits.key(CReadOutAlt::kKeyPaste, true), "");
  EXPECT_EQ(digits.state(), "12 2 -1 -1");
  EXPECT_EQ(digits.key('x'), "");
  EXPECT_EQ(digits.key('7'), "");
  EXPECT_EQ(digits.state(), "127 3 -1 -1");
}

TEST(ReadOutAlt, UndoStepsFallOnWords) {
  EditBox b(test::CAttrs{{"word-break-chars", " "}});
  ASSERT_EQ(b.focus(), "");
  b.type("ab cd");
  EXPECT_EQ(b.state(), "ab cd 5 -1 -1");
  ASSERT_EQ(b.key(CReadOutAlt::kKeyUndo, true), "");
  EXPECT_EQ(text(b.box->text), "ab ");
  ASSERT_EQ(b.key(CReadOutAlt::kKeyUndo, true), "");
  EXPECT_EQ(text(b.box->text), "");
  // The oldest state: another undo changes nothing.
  ASSERT_EQ(b.key(CReadOutAlt::kKeyUndo, true), "");
  EXPECT_EQ(text(b.box->text), "");
  ASSERT_EQ(b.key(CReadOutAlt::kKeyRedo, true), "");
  EXPECT_EQ(text(b.box->text), "ab ");
  ASSERT_EQ(b.key(CReadOutAlt::kKeyRedo, true), "");
  EXPECT_EQ(b.state(), "ab cd 5 -1 -1");
  ASSERT_EQ(b.key(CReadOutAlt::kKeyRedo, true), "");
  EXPECT_EQ(b.state(), "ab cd 5 -1 -1");
}

TEST(ReadOutAlt, FocusAndClicksSelect) {
  struct Case {
    const char* name;
    bool selectAllOnFocus;
    bool tab;
    std::vector<std::vector<std::pair<const char*, std::string>>> clicks;  // press, move, release
    const char* state;
  } cases[] = {
      {"Tab selects all", false, true, {}, "abcdef 6 0 6"},
      {"a click's focus selects nothing", false, false, {}, "abcdef -1 -1 -1"},
      {"with select-all-on-focus a click's focus selects all", true, false, {}, "abcdef 6 0 6"},
      // x 20: 60 % into the third glyph (16 + 4.8 = 20.8 > 20) puts the caret before it.
      {"a click places the caret", false, false, {{{"x", "20"}}}, "abcdef 2 2 2"},
      {"left of 60 % of a glyph", false, false, {{{"x", "20.7"}}}, "abcdef 2 2 2"},
      {"right of 60 % of a glyph", false, false, {{{"x", "20.9"}}}, "abcdef 3 3 3"},
      {"that click and its drag keep the select-all", true, false, {{{"x", "20"}}, {{"x", "30"}}}, "abcdef 6 0 6"},
      {"a double click selects all", false, false, {{{"x", "20"}, {"is-double-click", "1"}}}, "abcdef 6 0 6"},
      {"a drag selects", false, false, {{{"x", "9"}}, {{"x", "30"}}}, "abcdef 4 1 4"},
  };
  for (const Case& c : cases) {
    EditBox b(test::CAttrs{{"title", "abcdef"}, {"is-select-all-on-focus", c.selectAllOnFocus ? "true" : "false"}});
    ASSERT_EQ(b.focus(c.tab), "") << c.name;
    for (size_t i = 0; i < c.clicks.size(); ++i) {
      std::vector<std::pair<const char*, std::string>> data(c.clicks[i].begin(), c.clicks[i].end());
      EXPECT_EQ(test::CControlTree::run(b.box, i == 0 ? "mouse-press" : "mouse-move", data), "") << c.name;
    }
    if (!c.clicks.empty()) {
      EXPECT_EQ(test::CControlTree::run(b.box, "mouse-release"), "") << c.name;
    }
    EXPECT_EQ(b.state(), c.state) << c.name;
  }
  // After the select-all click is released, a second click places the caret.
  EditBox b(test::CAttrs{{"title", "abcdef"}, {"is-select-all-on-focus", "true"}});
  ASSERT_EQ(b.focus(), "");
  ASSERT_EQ(test::CControlTree::run(b.box, "mouse-press", {{"x", "20"}}), "");
  ASSERT_EQ(test::CControlTree::run(b.box, "mouse-release"), "");
  ASSERT_EQ(test::CControlTree::run(b.box, "mouse-press", {{"x", "20"}}), "");
  EXPECT_EQ(b.state(), "abcdef 2 2 2");
}

TEST(ReadOutAlt, CaretBlinks) {
  EditBox b(test::CAttrs{{"title", "abc"}});
  ASSERT_EQ(b.focus(), "");
  b.box->moveCaret(1, false);
  // A moved caret stays shown for the next tick, then toggles every tick.
  std::vector<int> shown;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(test::CControlTree::run(b.box, "cursor-timer"), "");
    shown.push_back(b.box->isCaretShown);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0, 1}));
  // The caret rectangle: 2 x scale wide, one pixel left of the boundary, a line high.
  EXPECT_DOUBLE_EQ(b.box->caretRect[0], 8.0 - 1.0);
  EXPECT_DOUBLE_EQ(b.box->caretRect[2], 2.0);
  EXPECT_DOUBLE_EQ(b.box->caretRect[3], 13.0);
}

// Edit boxes in a shown window, whose renderer gives and takes the key focus.
struct FocusWindow {
  FocusWindow() {
    test::ensureTextControlTypes();
    test::loadTextControlTemplates(editor.root);
    listener = dynamic_cast<test::CListenerView*>(make("test:listener", "listener", {}));
  }
  CObject* make(const char* type, const char* name, const test::CAttrs& attrs, CObject* parent = nullptr) {
    return test::makeChild(parent ? parent : editor.main, type, name, attrs);
  }
  CReadOutAlt* field(const char* name, test::CAttrs attrs, CObject* parent = nullptr) {
    attrs.push_back({"placement", "top"});
    attrs.push_back({"width", "100"});
    attrs.push_back({"height", "20"});
    attrs.push_back({"is-focusable", "true"});
    return dynamic_cast<CReadOutAlt*>(make("ui:readout-alt", name, attrs, parent));
  }
  std::string focus(CReadOutAlt* f) { return test::takeMessage(editor.data->setKeyFocus(f, false)); }
  std::string key(CReadOutAlt* f, int32_t code, bool shift = false) {
    return test::CControlTree::run(f, "key-press", {{"keycode", std::to_string(code)}, {"is-ctrl", "0"},
                                                    {"is-shift", shift ? "1" : "0"}});
  }
  std::string focused() const { return text(editor.data->keyFocusViewPath); }

  test::CEditor editor;
  test::CListenerView* listener = nullptr;
};

TEST(ReadOutAlt, EscapeRestoresAndReturnSends) {
  struct Case {
    const char* name;
    int32_t endKey;
    const char* text;
    size_t sent;
  } cases[] = {
      {"Escape", CReadOutAlt::kKeyEscape, "abc", 0},
      {"Return", CReadOutAlt::kKeyReturn, "abcxy", 1},
  };
  for (const Case& c : cases) {
    FocusWindow w;
    CReadOutAlt* box = w.field("box", {{"title", "abc"}});
    ASSERT_NE(box, nullptr);
    w.listener->listenTo(box);
    ASSERT_EQ(w.focus(box), "") << c.name;
    ASSERT_TRUE(box->hasKeyFocus) << c.name;
    box->setCaret(3, -1, -1, false);
    for (int32_t k : {int32_t('x'), int32_t('y'), int32_t(CReadOutAlt::kKeyBackspace), int32_t('y')})
      EXPECT_EQ(w.key(box, k), "") << c.name;
    EXPECT_EQ(text(box->text), "abcxy") << c.name;
    ASSERT_EQ(w.key(box, c.endKey), "") << c.name;
    CRunLoop::current()->runPending();
    EXPECT_FALSE(box->hasKeyFocus) << c.name;
    EXPECT_EQ(w.focused(), "") << c.name;
    EXPECT_EQ(text(box->text), c.text) << c.name;
    EXPECT_EQ(text(box->getAttrString("title")), c.text) << c.name;
    EXPECT_EQ(box->caret, -1) << c.name;
    ASSERT_EQ(w.listener->heard.size(), c.sent) << c.name;
    if (c.sent) {
      EXPECT_EQ(w.listener->heard[0].event, "editbox-text-changed");
      EXPECT_EQ(w.listener->heard[0].data,
                (std::map<std::string, std::string>{{"text", "abcxy"},
                                                     {"paragraph-index", "0"},
                                                     {"is-cancelled", "0"},
                                                     {"event-name", "editbox-text-changed"},
                                                     {"sender", "ui.main.box"}}));
    }
  }
}

TEST(ReadOutAlt, TabRing) {
  FocusWindow w;
  EXPECT_EQ(text(CTextView::tabGroupListNameOf(CString("a.b#c"))), ".tab-group-value-list-a--b--c");
  const test::CAttrs group = {{"tab-group", "a.b#c"}, {"value-list-manual-tag", "ui:value-list-manual"}};
  CView* frame = dynamic_cast<CView*>(w.make("ui:view", "frame", {{"placement", "top"}, {"width", "100"}, {"height", "60"}}));
  CReadOutAlt* f[3];
  for (int i = 0; i < 3; ++i) {
    test::CAttrs attrs = group;
    attrs.push_back({"title", "field" + std::to_string(i)});
    f[i] = w.field(("f" + std::to_string(i)).c_str(), attrs, frame);
    ASSERT_NE(f[i], nullptr);
  }
  auto* list = dynamic_cast<CValueList*>(w.editor.main->findObject(CString(".tab-group-value-list-a--b--c")));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->titles().count(), 3);
  test::layoutWindow(w.editor.main, 1.0);

  struct Step {
    int from;
    bool shift;
    int to;
  } steps[] = {{2, false, 0}, {0, true, 2}, {0, false, 1}, {1, true, 0}};
  for (const Step& s : steps) {
    ASSERT_EQ(w.focus(f[s.from]), "");
    ASSERT_EQ(w.key(f[s.from], CReadOutAlt::kKeyTab, s.shift), "");
    EXPECT_EQ(w.focused(), text(f[s.to]->getFullName())) << s.from << (s.shift ? " back" : "");
    // Focus by Tab selects the whole text.
    EXPECT_EQ(f[s.to]->selectionAnchor, 0);
    EXPECT_EQ(f[s.to]->selectionEnd, 6);
    EXPECT_FALSE(f[s.from]->hasKeyFocus);
  }
  // A disabled or hidden member is skipped.
  for (const char* how : {"disabled", "hidden"}) {
    if (std::string(how) == "disabled") {
      ASSERT_EQ(f[1]->setDisabled(true), nullptr);
    } else {
      ASSERT_EQ(f[1]->setDisabled(false), nullptr);
      ASSERT_EQ(test::takeMessage(f[1]->setAttr(CString("is-hidden"), CString("true"), true)), "");
      test::layoutWindow(w.editor.main, 1.0);
    }
    ASSERT_EQ(w.focus(f[0]), "");
    ASSERT_EQ(w.key(f[0], CReadOutAlt::kKeyTab), "");
    EXPECT_EQ(w.focused(), text(f[2]->getFullName())) << how;
  }
  // A member that left the ring ignores Tab.
  f[2]->leaveTabGroup();
  EXPECT_EQ(list->titles().count(), 2);
  ASSERT_EQ(w.focus(f[2]), "");
  ASSERT_EQ(w.key(f[2], CReadOutAlt::kKeyTab), "");
  EXPECT_EQ(w.focused(), text(f[2]->getFullName()));
}

TEST(ReadOutAlt, VirtualKeys) {
  FocusWindow w;
  CReadOutAlt* box = w.field("box", {{"title", "ab"}});
  CObject* caps = w.make("core:object", "caps", {{"is-active", "false"}});
  ASSERT_EQ(w.focus(box), "");
  box->setCaret(2, -1, -1, false);
  const std::string capsPath = text(caps->getFullName());
  auto press = [&](const char* label) {
    return test::CControlTree::run(box, "virtual-keyboard-press", {{"key", label}, {"caps-button", capsPath}});
  };
  struct Step {
    const char* key;
    const char* text;
    const char* capsActive;
  } steps[] = {
      {"Q", "abq", "0"},       {"CAPS", "abq", "1"},    {"Q", "abqQ", "1"},      {"CAPS", "abqQ", "0"},
      {"7", "abqQ7", "0"},     {"Bkspace", "abqQ", "0"}, {"xyz", "abqQx", "0"},  {"", "abqQx", "0"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(press(s.key), "") << s.key;
    EXPECT_EQ(text(box->text), s.text) << s.key;
    EXPECT_EQ(caps->getAttrBool("is-active") ? "1" : "0", std::string(s.capsActive)) << s.key;
  }
  // "Cancel" restores the text of the edit's start and ends the edit; "OK" ends it too.
  EXPECT_EQ(press("Cancel"), "");
  EXPECT_EQ(text(box->text), "ab");
  EXPECT_FALSE(box->hasKeyFocus);
  ASSERT_EQ(w.focus(box), "");
  box->setCaret(2, -1, -1, false);
  EXPECT_EQ(press("Z"), "");
  EXPECT_EQ(press("OK"), "");
  EXPECT_EQ(text(box->text), "abz");
  EXPECT_FALSE(box->hasKeyFocus);
}

TEST(ReadOutAlt, KeyboardRequests) {
  struct Case {
    const char* name;
    const char* allowed;
    const char* setting;
    bool requested;
  } cases[] = {
      {"allowed and on", "true", "true", true},
      {"setting off", "true", "false", false},
      {"not allowed", "false", "true", false},
  };
  for (const Case& c : cases) {
    FocusWindow w;
    w.make("ui:global-settings", "global-settings", {{"show-virtual-keyboard", c.setting}}, w.editor.root->findObject(CString("ui")));
    CReadOutAlt* box = w.field("box", {{"is-virtual-keyboard-allowed", c.allowed}});
    w.editor.window->focusKeepTime = 0.0;
    ASSERT_EQ(w.focus(box), "") << c.name;
    EXPECT_EQ(box->isKeyboardRequested != 0, c.requested) << c.name;
    // The window keeps the focus for 0.2 s while the keyboard window opens.
    EXPECT_DOUBLE_EQ(w.editor.window->focusKeepTime, c.requested ? box->getCurrentTime() + 0.2 : 0.0) << c.name;
  }
}

// The keyboard opens with the layout after the focus; the second field's keyboard
// replaces the first's window.
TEST(ReadOutAlt, ASecondFieldsKeyboardClosesTheFirsts) {
  FocusWindow w;
  w.make("ui:global-settings", "global-settings", {{"show-virtual-keyboard", "true"}},
         w.editor.root->findObject(CString("ui")));
  CReadOutAlt* f[2];
  for (int i = 0; i < 2; ++i) {
    f[i] = w.field(("f" + std::to_string(i)).c_str(),
                   {{"is-virtual-keyboard-allowed", "true"}, {"virtual-keyboard-tag", "test:list-popup"}});
    ASSERT_NE(f[i], nullptr);
  }
  test::layoutWindow(w.editor.main, 1.0);
  // The keyboard window open after the next layout pass, and the field it was opened for.
  auto keyboard = [&]() -> std::pair<std::string, std::string> {
    EXPECT_EQ(test::takeMessage(w.editor.main->getArea()->runLayoutPasses()), "");
    CRunLoop::current()->runPending();
    CWindowRenderer* popup = w.editor.data->getPopupWindow();
    if (!popup) return {"", ""};
    CObject* root = popup->getRootView();
    return {text(popup->getFullName()), root ? text(root->getAttrString("opener")) : "?"};
  };
  ASSERT_EQ(keyboard().first, "");
  ASSERT_EQ(w.focus(f[0]), "");
  const auto first = keyboard();
  ASSERT_NE(first.first, "");
  EXPECT_EQ(first.second, text(f[0]->getFullName()));
  ASSERT_EQ(w.focus(f[1]), "");
  const auto second = keyboard();
  ASSERT_NE(second.first, "");
  EXPECT_NE(second.first, first.first);
  EXPECT_EQ(second.second, text(f[1]->getFullName()));
  EXPECT_EQ(w.editor.root->findObject(CString(first.first.c_str())), nullptr) << "the first keyboard is closed";
}

TEST(ReadOutAlt, AShorterTitleWhileEditingKeepsPositionsInside) {
  EditBox b(test::CAttrs{{"title", "abcdef"}});
  ASSERT_EQ(b.focus(), "");
  b.box->setCaret(6, 2, 6, false);
  ASSERT_EQ(test::takeMessage(b.box->setAttr(CString("title"), CString("ab"), true)), "");
  EXPECT_EQ(b.state(), "ab 2 2 2");
  // Typing goes on at the end.
  EXPECT_EQ(b.key('x'), "");
  EXPECT_EQ(text(b.box->text), "abx");
}

}  // namespace
}  // namespace zun
