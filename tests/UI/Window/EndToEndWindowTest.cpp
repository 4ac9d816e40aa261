// The editor end to end, headless: WindowPaint.xml opens in the content view a host
// window gives it (as the AudioUnit view does), the run loop's clock ticks paint the
// framebuffer, which matches the reference pictures kept beside this test
// (window-scale1.png, window-scale2.png; the fills are exact, 0 per channel allowed);
// input reaches the views; a pop-up opens below its opener, above it near the bottom of
// the screen, and closes on a press outside; dropped files reach the view under the
// pointer; the host letting the view go closes the window through the closer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "CRunLoop.h"
#include "CSectorMap.h"
#include "CUpdateTimerGroup.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "support/LoopInstance.h"
#include "support/ViewPaintSupport.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::CPaintEditor;

// Host window frame (bottom-left platform coordinates) with its top at y.
NSRect hostFrameAt(double top) {
  return NSMakeRect(100, 900 - (top + 358), 530, 358);
}

// The system timers of the editor's update-timer groups fire.
void tickFrames(CPaintEditor& editor, int frames) {
  test::tickTimerGroups(editor.data, frames);
}

TEST(EndToEndWindow, TicksPaintTheReferencePixels) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    CPaintEditor editor(true, s);
    ASSERT_TRUE(editor.window->hosted);
    EXPECT_EQ(editor.window->appliedFrame, (CWindowRenderer::CFrame{0, 0, 530, 358}));
    // The host shows the view: the first paint.
    editor.content()->setNeedsDisplay(YES);
    editor.hostWindow->displayIfNeeded();
    ASSERT_EQ(editor.window->paintCount, 1u);
    EXPECT_EQ(editor.window->scaleRecord()->pixelRatio, double(s));
    // A view changes colour; the next clock ticks repaint it.
    CObject* cell = editor.root->findObject(CString("ui.main.row.cell2"));
    ASSERT_EQ(test::takeMessage(cell->setAttr(CString("color"), CString("Cover"), true)), "");
    tickFrames(editor, 2);
    editor.hostWindow->displayIfNeeded();
    EXPECT_GE(editor.window->paintCount, 2u);
    NSView* view = editor.content();
    ASSERT_EQ(view->pixelsWide(), 530 * s);
    ASSERT_EQ(view->pixelsHigh(), 358 * s);
    const test::CPicture picture = test::pictureOf(view);
    const std::string name = "window-scale" + std::to_string(s) + ".png";
    const std::filesystem::path reference = std::filesystem::path(ZUN_WINDOW_TEST_DATA) / name;
    EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 0,
                                       "window-scale" + std::to_string(s) + "_err.png"),
              "");
  }
}

TEST(EndToEndWindow, InputPopupsDropsAndTheHostLettingGo) {
  test::ensureLoopEnvironment();
  CPaintEditor editor(true, 1.0);
  NSWindow* host = editor.hostWindow;
  editor.content()->setNeedsDisplay(YES);
  host->displayIfNeeded();
  CWindowSharedData* data = editor.data;
  // Input: a press on the side panel (x 20, y 150 in the view) reaches it.
  NSInputStandIn::enter(host);
  NSInputStandIn::press(host, 20, 150, 0, 0);
  EXPECT_EQ(test::str(data->pressedViewPath), "ui.main.side");
  NSInputStandIn::release(host, 20, 150, 0, 0);
  EXPECT_TRUE(data->pressedViewPath.isEmpty());

  // A pop-up below its opener (header's "opener": 6, 6, 88, 28) ...
  CView* opener = dynamic_cast<CView*>(editor.root->findObject(CString("ui.main.header.opener")));
  ASSERT_NE(opener, nullptr);
  auto toggle = [&] {
    return test::CEditor::run(opener, "popup-toggle", {{"popup-tag", "test:paint-popup"}});
  };
  ASSERT_EQ(test::CEditor::run(editor.window, "update-window-origin"), "");
  const double top = 900 - (host->frame().origin.y + 358);
  ASSERT_EQ(toggle(), "");
  CWindowRenderer* popup = data->getPopupWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->appliedFrame.x, 106);
  EXPECT_EQ(popup->appliedFrame.y, int32_t(top + 34));
  // ... an own window at level 101, a child of nothing under a hosted main window.
  ASSERT_NE(popup->nativeWindow(), nullptr);
  EXPECT_EQ(popup->nativeWindow()->level(), 101);
  EXPECT_EQ(popup->nativeWindow()->parentWindow(), nullptr);
  // A press outside closes it.
  NSInputStandIn::press(host, 300, 300, 0, 0);
  NSInputStandIn::release(host, 300, 300, 0, 0);
  EXPECT_EQ(data->getPopupWindow(), nullptr);
  CRunLoop::current()->runPending();

  // Near the bottom of the screen the pop-up opens above its opener.
  // (Its opener's bottom + 100 would pass 850, 50 above the visible frame's bottom.)
  host->setFrame(hostFrameAt(718), NO);
  ASSERT_EQ(test::CEditor::run(editor.window, "update-window-origin"), "");
  ASSERT_EQ(toggle(), "");
  popup = data->getPopupWindow();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->appliedFrame.y, 718 + 6 - 100);
  ASSERT_EQ(toggle(), "");  // the second toggle closes it
  EXPECT_EQ(data->getPopupWindow(), nullptr);
  CRunLoop::current()->runPending();

  // Files dropped on the side panel reach it (it takes drops).
  test::notes().clear();
  EXPECT_TRUE(NSInputStandIn::dropFiles(host, 20, 150, {"/tmp/kick.wav"}));
  ASSERT_EQ(test::noteNames(), std::vector<std::string>{"side:drop-files"});
  EXPECT_EQ(test::notes()[0].params.at("0"), "/tmp/kick.wav");
  EXPECT_EQ(test::notes()[0].params.at("count"), "1");

  // The host lets the view go: the window closes through the closer and the root view
  // goes with the next turn of the run loop.
  host->close();
  editor.hostWindow = nullptr;
  EXPECT_FALSE(editor.window->shown);
  CRunLoop::current()->runPending();
  EXPECT_EQ(editor.root->findObject(CString("ui.main")), nullptr);
}

}  // namespace
}  // namespace zun
