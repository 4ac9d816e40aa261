// Keys routed through the window to a focused text view: typed characters and the
// Ctrl shortcuts the window translates (select all, copy, paste, undo) reach the view's
// text and the clipboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CClipboard.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "support/LoopInstance.h"
#include "support/TextFixtures.h"
#include "support/TextWindowSupport.h"
#include "support/WindowTestSupport.h"

using namespace zun;
using test::CEditor;

namespace {

std::string clipboardText() {
  CString s;
  CClipboard::getText(s);
  return test::str(s);
}

TEST(TextViewRouting, KeysThroughTheWindowEditTheFocusedView) {
  test::ensureLoopEnvironment();
  test::ensureTextViewTypes();
  auto editor = std::make_unique<CEditor>();
  // The fixture font under the shared object the view resolves "shared::" paths in.
  textfixtures::CTextWorld world;
  // A text view in the window, beside its recording views.
  auto* view = dynamic_cast<CTextView*>(test::addInitialised(
      editor->at("ui.main.bottom"), "ui:textview", "edit",
      {{"placement", "right"}, {"width", "100"}, {"height", "full-simple"}}));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isTextView());
  ASSERT_NE(view->getWrapper(), nullptr);
  ASSERT_EQ(test::takeMessage(view->setAttr(CString("font-name"), CString("shared::font.base"), true)), "");
  view->focusable = true;  // as "is-focusable" would make it
  ASSERT_EQ(test::takeMessage(editor->data->setKeyFocus(view, false)), "");
  EXPECT_TRUE(view->hasFocus);
  auto key = [&](int32_t code, bool ctrl) {
    const std::string c = std::to_string(code);
    EXPECT_EQ(CEditor::run(editor->window, "key-press",
                           {{"keycode", c.c_str()}, {"is-ctrl", ctrl ? "1" : "0"}, {"is-shift", "0"}}),
              "")
        << code;
  };
  auto text = [&] { return test::str(view->getWrapper()->paragraph(0).rawText); };
  const struct {
    int32_t code;
    bool ctrl;
    const char* text;       // the view's text after the key
    const char* clipboard;  // the clipboard after it
  } kSteps[] = {
      {'a', false, "a", "(before)"},   {'b', false, "ab", "(before)"},
      {'a', true, "ab", "(before)"},   {'c', true, "ab", "ab"},
      {'x', false, "x", "ab"},         {'v', true, "xab", "ab"},
      {'z', true, "x", "ab"},
  };
  CClipboard::setText(CString("(before)"));
  for (const auto& s : kSteps) {
    SCOPED_TRACE(testing::Message() << s.code << (s.ctrl ? " with Ctrl" : ""));
    key(s.code, s.ctrl);
    EXPECT_EQ(text(), s.text);
    EXPECT_EQ(clipboardText(), s.clipboard);
  }
}

}  // namespace
