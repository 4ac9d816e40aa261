// Input routing: synthetic native input on the main window (400 x 300 points: "top"
// with "button" on its left and the intercepting "grab" on its right, "bottom" with
// "inner" on the left and the text view "text" on the right) reaches the views as view
// events with view-relative positions; buttons, capture, cancel, keys, wheel, hover,
// auto-click and the cursor's wrap-around.

#include <gtest/gtest.h>

#include "CGEvent.h"
#include "CKeyFocusHolder.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "support/LoopInstance.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using Names = std::vector<std::string>;
using test::CEditor;
using test::noteNames;
using test::notes;

constexpr int kLeft = 0, kRight = 1, kMiddle = 2;

class InputRouting : public testing::Test {
protected:
  void SetUp() override {
    test::ensureLoopEnvironment();
    editor = std::make_unique<CEditor>();
    w = editor->window->nativeWindow();
    ASSERT_NE(w, nullptr);
    // The pointer enters: the window takes mouse moves from now on.
    NSInputStandIn::enter(w);
    notes().clear();
  }
  void TearDown() override { editor.reset(); }
  void press(double x, double y, int button = kLeft, NSEventModifierFlags m = 0, int clicks = 1) {
    NSInputStandIn::press(w, x, y, button, m, clicks);
  }
  void release(double x, double y, int button = kLeft, NSEventModifierFlags m = 0) {
    NSInputStandIn::release(w, x, y, button, m);
  }
  // The notes that are not hover bookkeeping.
  Names routed() {
    Names out;
    for (const std::string& n : noteNames())
      if (n.find("enter") == std::string::npos && n.find("exit") == std::string::npos) out.push_back(n);
    return out;
  }
  const test::CNote& last(const char* event) {
    for (auto it = notes().rbegin(); it != notes().rend(); ++it)
      if (it->event == event) return *it;
    static test::CNote none;
    ADD_FAILURE() << "no " << event;
    return none;
  }
  std::unique_ptr<CEditor> editor;
  NSWindow* w = nullptr;
};

TEST_F(InputRouting, PressAndReleaseReachTheViewUnderThePointer) {
  press(10, 20);
  release(12, 22);
  EXPECT_EQ(routed(), (Names{"button:mouse-press", "button:mouse-release"}));
  const test::CNote& p = last("mouse-press");
  EXPECT_EQ(p.params.at("x"), "10.0000");  // relative to the view, window pixels
  EXPECT_EQ(p.params.at("y"), "20.0000");
  EXPECT_EQ(p.params.at("is-double-click"), "0");
  EXPECT_EQ(test::str(editor->data->keyFocusViewPath), "ui.main.top.button");
  EXPECT_EQ(editor->data->getLastPressWindow(), editor->window);
  EXPECT_EQ(editor->data->pressedButton, '?');
  // Relative to the view's own corner: "inner" starts at y 250.
  press(30, 260);
  EXPECT_EQ(last("mouse-press").params.at("y"), "10.0000");
}

TEST_F(InputRouting, ButtonsAndModifiers) {
  struct Case {
    const char* name;
    int button;
    NSEventModifierFlags modifiers;
    Names expected;
  } cases[] = {
      // Control with the left button is a simulated right click, released as right.
      {"control-left", kLeft, NSEventModifierFlagControl,
       {"button:mouse-press-r", "button:mouse-release-r"}},
      {"middle", kMiddle, 0, {"button:mouse-press-r", "button:mouse-release-r"}},
      {"right", kRight, 0, {"button:mouse-press-r", "button:mouse-release-r"}},
      {"left", kLeft, 0, {"button:mouse-press", "button:mouse-release"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notes().clear();
    press(10, 20, c.button, c.modifiers);
    release(10, 20, c.button, c.modifiers);
    EXPECT_EQ(routed(), c.expected);
    EXPECT_EQ(editor->data->pressedButton, '?');
  }
}

TEST_F(InputRouting, ClickCountsGiveDoubleClicks) {
  for (int clicks : {1, 2, 3, 4}) {
    SCOPED_TRACE(clicks);
    press(10, 20, kLeft, 0, clicks);
    release(10, 20);
    EXPECT_EQ(last("mouse-press").params.at("is-double-click"), clicks % 2 == 0 ? "1" : "0");
  }
}

TEST_F(InputRouting, ReleaseElsewhereCancelsThePress) {
  press(10, 20);
  NSInputStandIn::move(w, 200, 50, 0);
  release(200, 50);
  // The press went to "button"; "top" under the release gets nothing.
  Names r = routed();
  r.erase(std::remove_if(r.begin(), r.end(), [](const std::string& n) {
            return n.find("mouse-move") != std::string::npos;
          }),
          r.end());
  EXPECT_EQ(r, (Names{"button:mouse-press", "button:mouse-cancel"}));
  // A release over a child of the pressed view: cancel, then the release for the pressed
  // view itself (the child lies inside it, in the same window).
  notes().clear();
  press(200, 270);  // "bottom", between "inner" and "text"
  release(50, 270);  // "inner"
  EXPECT_EQ(routed(), (Names{"bottom:mouse-press", "bottom:mouse-cancel", "bottom:mouse-release"}));
}

TEST_F(InputRouting, AnotherButtonWhileOneIsHeldIsIgnored) {
  press(10, 20, kLeft);
  press(10, 20, kRight);
  release(10, 20, kRight);
  release(10, 20, kLeft);
  EXPECT_EQ(routed(), (Names{"button:mouse-press", "button:mouse-release"}));
  // A Control-click while the left button is held is ignored, and the left button's
  // release still reads as the left one.
  notes().clear();
  press(10, 20, kLeft);
  press(10, 20, kLeft, NSEventModifierFlagControl);
  release(10, 20, kLeft);
  EXPECT_EQ(routed(), (Names{"button:mouse-press", "button:mouse-release"}));
  EXPECT_EQ(editor->data->pressedButton, '?');
  // A release with no press on record reaches nobody and frees a captured view.
  notes().clear();
  editor->data->capturedViewPath = CString("ui.main.top.grab");
  release(10, 20, kLeft);
  EXPECT_TRUE(routed().empty());
  EXPECT_TRUE(editor->data->capturedViewPath.isEmpty());
}

TEST_F(InputRouting, AnInterceptingViewCapturesTheMouse) {
  press(350, 50);  // "grab"
  EXPECT_EQ(test::str(editor->data->capturedViewPath), "ui.main.top.grab");
  NSInputStandIn::move(w, 10, 200, 0);
  EXPECT_EQ(last("mouse-move").view, "grab");
  EXPECT_EQ(last("mouse-move").params.at("x"), "-310.0000");
  EXPECT_EQ(last("mouse-move").params.at("button"), "76");
  release(10, 200);
  EXPECT_EQ(last("mouse-release").view, "grab");
  EXPECT_TRUE(editor->data->capturedViewPath.isEmpty());
}

TEST_F(InputRouting, DisabledAndBlockedViewsGetNothing) {
  CError::free(editor->at("ui.main.top")->setAttr(CString("is-disabled"), CString("true"), true));
  press(10, 20);
  release(10, 20);
  EXPECT_TRUE(routed().empty());
  CError::free(editor->at("ui.main.top")->setAttr(CString("is-disabled"), CString("false"), true));
  CError::free(editor->main->setAttr(CString("is-blocked"), CString("1"), true));
  press(10, 20);
  release(10, 20);
  NSInputStandIn::key(w, true, 0, u"a", 0);
  EXPECT_TRUE(routed().empty());
}

TEST_F(InputRouting, WheelDeltasAreSigns) {
  NSInputStandIn::wheel(w, 30, 270, 2.5, 0);
  EXPECT_EQ(last("mouse-wheel").view, "inner");
  EXPECT_EQ(last("mouse-wheel").params.at("delta"), "1");
  NSInputStandIn::wheel(w, 30, 270, -0.5, 0);
  EXPECT_EQ(last("mouse-wheel").params.at("delta"), "-1");
  EXPECT_EQ(last("mouse-wheel").params.at("y"), "20.0000");
}

TEST_F(InputRouting, MovesHoverAndExit) {
  NSInputStandIn::move(w, 30, 270, 0);
  EXPECT_EQ(last("mouse-move").view, "inner");
  EXPECT_TRUE(editor->window->mouseInside);
  EXPECT_TRUE(editor->window->mouseMoved);
  ASSERT_GT(editor->data->topHoverChain.count(), 0);
  EXPECT_EQ(test::str(*editor->data->topHoverChain[0]), "ui.main.bottom.inner");
  CError::free(editor->window->runEvent(CString("mouse-exit")));
  EXPECT_FALSE(editor->window->mouseInside);
  EXPECT_EQ(editor->data->topHoverChain.count(), 0);
}

// A view shown under a pointer that does not move takes the hover at once (its
// "mouse-enter" runs from the top hover update).
TEST_F(InputRouting, AViewShownUnderAStillPointerTakesTheHover) {
  CView* inner = editor->at("ui.main.bottom.inner");
  ASSERT_EQ(test::takeMessage(inner->setAttrInt(CString("is-hidden"), 1, true)), "");
  NSInputStandIn::move(w, 30, 270, 0);
  ASSERT_GT(editor->data->topHoverChain.count(), 0);
  EXPECT_EQ(test::str(*editor->data->topHoverChain[0]), "ui.main.bottom");
  ASSERT_EQ(test::takeMessage(inner->setAttrInt(CString("is-hidden"), 0, true)), "");
  ASSERT_GT(editor->data->topHoverChain.count(), 0);
  EXPECT_EQ(test::str(*editor->data->topHoverChain[0]), "ui.main.bottom.inner");
}

TEST_F(InputRouting, KeysAreTranslatedForTheKeyFocus) {
  struct Case {
    int32_t code;
    bool ctrl, shift;
    int32_t expected;  // 0: nothing delivered
  } cases[] = {
      {'c', true, false, 0xE016},   {'C', true, false, 0xE016},  {'z', true, true, 0xE019},
      {'y', true, false, 0xE019},   {'z', true, false, 0xE018},  {'a', true, false, 0xE014},
      {'x', true, false, 0xE015},   {'v', true, false, 0xE017},  {'b', true, false, 0},
      {'[', true, false, 0},        {0xE005, true, false, 0},    {0xE002, true, false, 0xE016},
      {0xE002, false, true, 0xE017}, {0xE00B, true, false, 0xE00B}, {0xE006, true, false, 0},
      {0xE00F, false, false, 0},    {0, false, false, 0},        {'q', false, false, 'q'},
      {0xE001, false, false, 0xE001},
  };
  ASSERT_EQ(test::takeMessage(editor->data->setKeyFocus(editor->at("ui.main.top.button"), false)), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    notes().clear();
    const std::string code = std::to_string(c.code);
    EXPECT_EQ(CEditor::run(editor->window, "key-press",
                           {{"keycode", code.c_str()},
                            {"is-ctrl", c.ctrl ? "1" : "0"},
                            {"is-shift", c.shift ? "1" : "0"}}),
              "");
    if (c.expected == 0) {
      EXPECT_TRUE(routed().empty());
    } else {
      ASSERT_EQ(routed(), (Names{"button:key-press"}));
      EXPECT_EQ(notes().back().params.at("keycode"), std::to_string(c.expected));
    }
  }
  // Native keys: Escape and both Return keys by key code.
  for (auto [keyCode, expected] : {std::pair{53, 0xE001}, {36, 0xE006}, {76, 0xE006}}) {
    notes().clear();
    NSInputStandIn::key(w, true, uint16_t(keyCode), u"\r", 0);
    ASSERT_EQ(routed(), (Names{"button:key-press"}));
    EXPECT_EQ(notes().back().params.at("keycode"), std::to_string(expected));
  }
}

TEST_F(InputRouting, FocusLostWaitsForTheKeepTime) {
  CView* button = editor->at("ui.main.top.button");
  CWindowRenderer* win = editor->window;
  ASSERT_EQ(test::takeMessage(editor->data->setKeyFocus(button, false)), "");
  editor->data->frameTime = 10.0;
  win->focusKeepTime = 10.5;
  EXPECT_EQ(CEditor::run(win, "focus-lost"), "");
  EXPECT_EQ(test::str(editor->data->keyFocusViewPath), "ui.main.top.button");
  editor->data->frameTime = 10.6;
  EXPECT_EQ(CEditor::run(win, "focus-lost"), "");
  EXPECT_TRUE(editor->data->keyFocusViewPath.isEmpty());
  // By default the focus goes at once; "change-key-focus" brings it back.
  win->focusKeepTime = 0.0;
  EXPECT_EQ(CEditor::run(win, "change-key-focus", {{"key-focus-view", "ui.main.top.button"}}), "");
  EXPECT_EQ(test::str(editor->data->keyFocusViewPath), "ui.main.top.button");
  EXPECT_EQ(CEditor::run(win, "focus-lost"), "");
  EXPECT_TRUE(editor->data->keyFocusViewPath.isEmpty());
}

TEST_F(InputRouting, AutoClickRepeatsOverATextView) {
  CWindowRenderer* win = editor->window;
  NSInputStandIn::move(w, 350, 270, 0);  // over "text"
  notes().clear();
  editor->data->frameTime = 10.0;
  EXPECT_EQ(CEditor::run(win, "auto-click-timer"), "");  // arms: due 10.5
  editor->data->frameTime = 10.4;
  EXPECT_EQ(CEditor::run(win, "auto-click-timer"), "");
  EXPECT_TRUE(routed().empty());
  editor->data->frameTime = 10.5;
  EXPECT_EQ(CEditor::run(win, "auto-click-timer"), "");
  ASSERT_EQ(routed(), (Names{"text:auto-click"}));
  EXPECT_EQ(notes().back().params.at("x"), "50.0000");
  // A reset pushes the next click out by the timeout again.
  editor->data->frameTime = 10.9;
  EXPECT_EQ(CEditor::run(win, "reset-auto-click"), "");
  editor->data->frameTime = 11.3;
  EXPECT_EQ(CEditor::run(win, "auto-click-timer"), "");
  EXPECT_EQ(routed().size(), 1u);
  // Not over a text view: nothing.
  NSInputStandIn::move(w, 30, 270, 0);
  notes().clear();
  editor->data->frameTime = 20.0;
  EXPECT_EQ(CEditor::run(win, "auto-click-timer"), "");
  EXPECT_TRUE(routed().empty());
}

TEST_F(InputRouting, CursorWrapsAroundAtTheScreenEdges) {
  struct Case {
    double x, y;
    bool moves;
    double toX, toY;
  } cases[] = {
      {1430, 400, true, 130, 400},
      {30, 400, true, 1330, 400},
      {700, 400, false, 0, 0},
      {700, 880, true, 700, 145},  // near the bottom of the visible frame (25 + 875)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CGStandInWarps().clear();
    editor->data->hid.pointerX = c.x;
    editor->data->hid.pointerY = c.y;
    EXPECT_EQ(CEditor::run(editor->window, "wrap-around-mouse-cursor"), "");
    if (!c.moves) {
      EXPECT_TRUE(CGStandInWarps().empty());
      continue;
    }
    ASSERT_EQ(CGStandInWarps().size(), 1u);
    EXPECT_EQ(CGStandInWarps()[0].x, c.toX);
    EXPECT_EQ(CGStandInWarps()[0].y, c.toY);
    EXPECT_EQ(editor->data->hid.pointerX, c.toX);
  }
}

TEST_F(InputRouting, DroppedFilesReachTheDropTargetUnderThePointer) {
  // "inner" takes no files; its parent "bottom" does.
  EXPECT_TRUE(NSInputStandIn::dropFiles(w, 30, 270, {"/tmp/a.wav", "/tmp/b c.wav"}));
  const test::CNote& drop = last("drop-files");
  EXPECT_EQ(drop.view, "bottom");
  EXPECT_EQ(drop.params.at("count"), "2");
  EXPECT_EQ(drop.params.at("0"), "/tmp/a.wav");
  EXPECT_EQ(drop.params.at("1"), "/tmp/b c.wav");
  notes().clear();
  EXPECT_TRUE(NSInputStandIn::dropFiles(w, 30, 20, {"/tmp/a.wav"}));
  EXPECT_TRUE(routed().empty());
}

}  // namespace
}  // namespace zun
