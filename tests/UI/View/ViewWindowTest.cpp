// The window seen from a view: the mouse relative to the view, cursor moves, the
// window's screen position, the top window's root view, the error message pop-up and
// the debug dump of the tree below a view.

#include <gtest/gtest.h>

#include "CGEvent.h"
#include "CRunLoop.h"
#include "NSWindow.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::CEditor;
using test::str;

class ViewWindow : public testing::Test {
protected:
  void SetUp() override {
    editor = std::make_unique<CEditor>(scale);
    inner = editor->at("ui.main.bottom.inner");
  }
  void TearDown() override { editor.reset(); }
  // A root view with no window of its own, under "ui".
  CView* looseView() {
    return dynamic_cast<CView*>(test::addInitialised(
        editor->root->findObject(CString("ui")), "test:rec", "loose",
        {{"is-root-view", "true"}, {"width", "50"}, {"height", "40"}}));
  }
  double scale = 1.0;
  std::unique_ptr<CEditor> editor;
  CView* inner = nullptr;
};

TEST_F(ViewWindow, MousePositionAgainstTheClipRectangle) {
  // "inner" is (0, 250, 100, 50) in a window whose content stands at (520, 313).
  struct Case {
    double x, y;
    bool inside;
  } cases[] = {
      {520 + 50, 313 + 275, true},        {520 + 100.005, 313 + 275, true},
      {520 + 100.02, 313 + 275, false},   {520 - 0.005, 313 + 275, true},
      {520 - 0.02, 313 + 275, false},     {520 + 50, 313 + 250 - 0.005, true},
      {520 + 50, 313 + 300.02, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    editor->data->hid.pointerX = c.x;
    editor->data->hid.pointerY = c.y;
    double x = 0, y = 0;
    EXPECT_EQ(inner->getMousePosition(x, y, true, true), c.inside);
    EXPECT_NEAR(x, c.x - 520, 1e-9);
    EXPECT_NEAR(y, c.y - 313 - 250, 1e-9);
  }
  // Not relative: window pixels, and whether the pointer is inside the window.
  double x = 0, y = 0;
  editor->window->mouseInside = true;
  EXPECT_TRUE(inner->getMousePosition(x, y, true, false));
  EXPECT_NEAR(y, 300.02, 1e-9);
}

TEST_F(ViewWindow, WithoutAWindowNothingIsKnown) {
  CView* loose = looseView();
  ASSERT_NE(loose, nullptr);
  double x = 5, y = 5;
  EXPECT_FALSE(loose->getMousePosition(x, y, false, true));
  EXPECT_EQ(x, -1.0);
  EXPECT_EQ(y, -1.0);
  loose->getWindowScreenPos(x, y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  EXPECT_EQ(loose->getTopRootView(), nullptr);
  CGStandInWarps().clear();
  loose->moveMouseCursor(10, 10);
  EXPECT_TRUE(CGStandInWarps().empty());
  EXPECT_EQ(loose->getMonitorScale(), 1.0);
}

TEST_F(ViewWindow, ScreenPositionAndTopRootView) {
  double x = 0, y = 0;
  inner->getWindowScreenPos(x, y);
  EXPECT_EQ(x, 520.0);
  EXPECT_EQ(y, 313.0);
  EXPECT_EQ(inner->getTopRootView(), editor->main);
  // From inside a pop-up, the top root view is the main window's.
  ASSERT_EQ(CEditor::run(inner, "popup-toggle", {{"popup-tag", "test:list-popup"}}), "");
  CView* item = editor->at("ui.main.bottom.inner.popup-1.item");
  EXPECT_EQ(item->getTopRootView(), editor->main);
  EXPECT_EQ(item->getWindow()->getRootWindow(), editor->window);
  EXPECT_EQ(item->getWindow()->getParentWindow(), editor->window);
}

class ViewWindowAtScale2 : public ViewWindow {
protected:
  void SetUp() override {
    scale = 2.0;
    ViewWindow::SetUp();
  }
};

TEST_F(ViewWindowAtScale2, CursorMovesInWindowPixels) {
  // Layout scale 2 with pixel ratio 1: window pixels are points.
  CGStandInWarps().clear();
  inner->moveMouseCursor(10, 20);
  ASSERT_EQ(CGStandInWarps().size(), 1u);
  EXPECT_EQ(CGStandInWarps()[0].x, 520 - 200 + 10.0);  // 800 x 600 centred: x 320
  EXPECT_EQ(editor->window->getAttrDouble("actual-x"), 320.0);
  CGStandInWarps().clear();
  inner->moveMouseCursorLocal(10, 20);  // "inner" starts at y 500
  ASSERT_EQ(CGStandInWarps().size(), 1u);
  EXPECT_EQ(CGStandInWarps()[0].y, editor->window->getAttrDouble("actual-y") + 520.0);
  EXPECT_EQ(editor->data->hid.pointerY, CGStandInWarps()[0].y);
}

TEST_F(ViewWindow, ErrorMessagesOpenThePopup) {
  EXPECT_FALSE(inner->showErrorMessage(nullptr, CString("Title"), true));
  CError::free(inner->setAttr(CString("win-error-message-tag"), CString("test:list-popup"), true));
  CError* e = CError::make(nullptr, CString("x"), 1, CString(), CString("Disk full"));
  EXPECT_TRUE(inner->showErrorMessage(e, CString("Saving"), false));
  CView* popup = editor->at("ui.main.bottom.inner.popup-1");
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(str(popup->getAttrString("title-message")), "Disk full\n");
  EXPECT_EQ(str(popup->getAttrString("title")), "Saving");
  EXPECT_EQ(popup->getAttrInt("is-copy-to-clipboard-hidden"), 1);
  EXPECT_EQ(str(popup->getAttrString("owner-window")), "ui.main");
  // An error with an empty message still opens it (a new one: always created).
  EXPECT_TRUE(inner->showErrorMessage(CError::make(nullptr, CString("x"), 1, CString(), CString()),
                                      CString(), true));
  EXPECT_EQ(editor->data->popupCounter, 2u);
}

TEST_F(ViewWindow, WheelGoesToAScrollerOnlyWhenThereIsOne) {
  test::notes().clear();
  CAttrMap data;
  data.findOrInsert(CString("delta"))->value.setInt(1);
  EXPECT_EQ(test::takeMessage(editor->at("ui.main.bottom.text")->forwardMouseWheel(data)), "");
  EXPECT_EQ(test::takeMessage(inner->forwardMouseWheel(data)), "");
  EXPECT_TRUE(test::notes().empty());
}

TEST_F(ViewWindow, DumpListsTheTreeWithIndents) {
  test::CaptureConsole console;
  CView* bottom = editor->at("ui.main.bottom");
  EXPECT_EQ(test::takeMessage(bottom->dump(nullptr, 0, nullptr)), "");
  const std::vector<std::string>& l = console.lines;
  ASSERT_GT(l.size(), 6u);
  EXPECT_EQ(l.front(), "<test:rec> // ui.main.bottom");
  EXPECT_EQ(l.back(), "</test:rec>");
  EXPECT_EQ(l[1].rfind("    * COMPACT-SIZE", 0), 0u) << l[1];
  auto has = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); };
  EXPECT_TRUE(has("    placement=\"bottom\""));
  EXPECT_TRUE(has("    <test:rec>    "));
  EXPECT_TRUE(has("        placement=\"left\""));  // "inner", one level deeper
  EXPECT_TRUE(has("    </test:text>    "));
  // Extra lines follow the header at the first indent.
  console.lines.clear();
  CStringList extra;
  extra.add(CString("note"));
  EXPECT_EQ(test::takeMessage(bottom->dump(nullptr, 0, &extra)), "");
  EXPECT_EQ(console.lines[1], "    note");
}

}  // namespace
}  // namespace zun
