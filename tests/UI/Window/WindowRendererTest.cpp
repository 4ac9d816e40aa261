// The window renderer as an object: registration, ids and the opening log line, the
// scale record, the native frame (a refused width), placement by alignment and stored
// positions, scale-mode errors, and the close protocol with its queue.

#include <gtest/gtest.h>

#include <regex>
#include <vector>

#include "CAppData.h"
#include "CParamInterfaceClient.h"
#include "CRunLoop.h"
#include "CSectorMap.h"
#include "CWindowCloser.h"
#include "CWindowCocoaContent.h"
#include "NSWindow.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using Names = std::vector<std::string>;
using test::CEditor;
using test::CRecView;
using test::takeMessage;

class WindowRenderer : public testing::Test {
protected:
  void SetUp() override { test::ensureLoopEnvironment(); }
};

TEST_F(WindowRenderer, OpensItsMainWindowWithAnIdAndALogLine) {
  test::CaptureConsole console;
  const uint32_t before = CWindowRenderer::windowIdCounter();
  CEditor editor;
  CWindowRenderer* w = editor.window;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowId, before + 1);
  EXPECT_TRUE(CWindowRenderer::isLiveWindowId(w->windowId));
  EXPECT_TRUE(w->shown);
  EXPECT_FALSE(w->hosted);
  EXPECT_EQ(test::str(editor.main->getAttrString("window")), "ui.main.window");
  EXPECT_EQ(editor.data->getMainWindow(), w);
  EXPECT_EQ(test::str(w->uniqueName), "main-window");
  const std::regex opened(R"(Open window on: \d+\.\d{4} s // ui\.main\.window)");
  EXPECT_EQ(std::count_if(console.lines.begin(), console.lines.end(),
                          [&](const std::string& l) { return std::regex_match(l, opened); }),
            1);
  // An own main window: miniaturizable, centred on the main screen's visible frame.
  NSWindow* native = w->nativeWindow();
  ASSERT_NE(native, nullptr);
  EXPECT_EQ(w->appliedFrame, (CWindowRenderer::CFrame{520, 313, 400, 300}));
  EXPECT_EQ(native->frame().origin.y, 900 - (313 + 300));
  const uint32_t id = w->windowId;
  editor.root->destroy();
  editor.root = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  EXPECT_FALSE(CWindowRenderer::isLiveWindowId(id));
}

// What the opening poll was given; the product's poll comes back when the scope ends.
struct OpeningPolls {
  static inline std::vector<CObject*> windows;
  static CError* record(CObject* window) {
    windows.push_back(window);
    return nullptr;
  }
  OpeningPolls() {
    windows.clear();
    CWindowRenderer::setMainWindowOpenPoll(&record);
  }
  ~OpeningPolls() {
    CWindowRenderer::setMainWindowOpenPoll(&CParamInterfaceClient::pollEditorClient);
  }
};

TEST_F(WindowRenderer, AMainWindowRunsTheOpeningPollOnceWithItself) {
  OpeningPolls polls;
  CEditor editor;
  ASSERT_NE(editor.window, nullptr);
  EXPECT_EQ(OpeningPolls::windows, std::vector<CObject*>{editor.window});
}

TEST_F(WindowRenderer, ScaleFromVisualScaleBackingAndRetina) {
  struct Case {
    double visual, backing;
    bool retina;
    double ratio, scale;
  } cases[] = {
      {1.25, 2.0, false, 2.0, 2.5},  {1.25, 1.0, true, 2.0, 2.5},   {1.0, 0.005, false, 1.0, 1.0},
      {1.0, 0.0, false, 1.0, 1.0},   {1.5, 1.0, false, 1.0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.visual << " " << c.backing << " " << c.retina);
    CEditor editor(c.visual);
    CWindowRenderer* w = editor.window;
    // Before the window is painted the ratio is 1.
    EXPECT_EQ(w->scaleRecord()->pixelRatio, 1.0);
    EXPECT_EQ(w->scaleRecord()->scale, c.visual);
    if (c.retina) {
      ASSERT_EQ(takeMessage(w->setAttr(CString("is-retina-mode"), CString("1"), true)), "");
    }
    w->nativeWindow()->standInSetBackingScaleFactor(c.backing);  // "update-pixel-size"
    EXPECT_EQ(w->scaleRecord()->pixelRatio, c.ratio);
    EXPECT_EQ(w->scaleRecord()->scale, c.scale);
    EXPECT_EQ(w->scaleRecord()->inversePixelRatio, 1.0 / c.ratio);
    EXPECT_EQ(editor.main->getArea()->clipRect.width, 400 * c.scale);
  }
}

TEST_F(WindowRenderer, ARefusedWidthIsAskedOnePointNarrower) {
  CEditor editor;
  CWindowRenderer* w = editor.window;
  NSWindow* native = w->nativeWindow();
  native->standInRefuseWidth(500);
  const size_t calls = native->standInFrameCalls().size();
  ASSERT_EQ(takeMessage(editor.main->setAttr(CString("width"), CString("500"), true)), "");
  ASSERT_EQ(takeMessage(editor.main->ensureLayout()), "");
  // Shown but not painted yet: the frame follows at once.
  const std::vector<NSRect>& frames = native->standInFrameCalls();
  ASSERT_EQ(frames.size(), calls + 2);
  EXPECT_EQ(frames[calls].size.width, 500);
  EXPECT_EQ(frames[calls + 1].size.width, 499);
  EXPECT_EQ(frames[calls + 1].origin.x, frames[calls].origin.x);
  EXPECT_EQ(frames[calls + 1].size.height, frames[calls].size.height);
}

TEST_F(WindowRenderer, AlignmentAndStoredPositions) {
  CEditor editor;
  CWindowRenderer* w = editor.window;
  CView* main = editor.main;
  // "cursor": 5 right of and 3 below the mouse.
  editor.data->hid.pointerX = 200;
  editor.data->hid.pointerY = 100;
  CError::free(main->setAttr(CString("window-alignment"), CString("cursor"), true));
  ASSERT_EQ(takeMessage(w->createWindow()), "");
  EXPECT_EQ(w->windowX, 205.0);
  EXPECT_EQ(w->windowY, 103.0);
  CError::free(main->setAttr(CString("window-alignment"), CString("diagonal"), true));
  EXPECT_EQ(takeMessage(w->createWindow()), "Invalid window alignment 'diagonal'");
  EXPECT_EQ(w->windowX, 205.0);
  // Stored positions: a top window of 400 x 300 on the visible frame (0, 25, 1440, 875).
  for (auto [k, v] : {std::pair{"is-window-position-storing-enabled", "true"},
                      {"window-position-id", "test-main"}})
    CError::free(main->setAttr(CString(k), CString(v), true));
  w->positionStored = true;
  struct Case {
    const char* stored;
    double x, y;
  } cases[] = {{"120 80", 120, 80}, {"1300 80", 1040, 80}, {"12", 1040, 80}, {"-500 2000", 1040, 80},
                 {"1300 800", 1040, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(CAppData::writeString(CAppData::local(), CString("winpos-test-main"), CString(c.stored),
                                      nullptr));
    ASSERT_EQ(takeMessage(w->restoreWindowPosition()), "");
    EXPECT_EQ(w->windowX, c.x);
    EXPECT_EQ(w->windowY, c.y);
  }
  // Storing writes the actual position, once the window saw the mouse.
  w->mouseMoved = false;
  CAppData::writeString(CAppData::local(), CString("winpos-test-main"), CString("1 1"), nullptr);
  w->storeWindowPosition();
  EXPECT_EQ(test::str(CAppData::readString(CAppData::local(), CString("winpos-test-main"), CString())), "1 1");
  w->mouseMoved = true;
  w->storeWindowPosition();
  EXPECT_EQ(test::str(CAppData::readString(CAppData::local(), CString("winpos-test-main"), CString())),
            "1040 600");
  CError::free(main->setAttr(CString("window-position-id"), CString(""), true));
  EXPECT_EQ(takeMessage(w->restoreWindowPosition()), "Window position ID is empty.");
}

TEST_F(WindowRenderer, ScaleModes) {
  CEditor editor;
  for (const char* mode : {"0", "3"})
    EXPECT_EQ(CEditor::run(editor.window, "update-window-scale", {{"mode", mode}}), "Invalid mode.");
  EXPECT_EQ(CEditor::run(editor.window, "update-window-scale", {{"mode", "2"}}), "");
  EXPECT_EQ(CEditor::run(editor.window, "update-window-scale", {{"mode", "1"}}), "");
}

TEST_F(WindowRenderer, AWindowDraggedOffTheScreenComesBack) {
  CEditor editor;
  CWindowRenderer* w = editor.window;
  NSWindow* native = w->nativeWindow();
  ASSERT_EQ(takeMessage(editor.main->setAttr(CString("height"), CString("400"), true)), "");
  ASSERT_EQ(takeMessage(editor.main->setAttr(CString("width"), CString("500"), true)), "");
  ASSERT_EQ(takeMessage(editor.main->ensureLayout()), "");
  // 400 of its 500 points out on the right: more than two thirds.
  native->setFrame(NSMakeRect(1340, 300, 500, 400), NO);
  ASSERT_EQ(CEditor::run(w, "constrain-window"), "");
  EXPECT_EQ(w->windowX, 940.0);
  EXPECT_EQ(native->frame().origin.x, 940.0);
  // Out by no more than two thirds: it stays.
  native->setFrame(NSMakeRect(1200, 300, 500, 400), NO);
  ASSERT_EQ(CEditor::run(w, "constrain-window"), "");
  EXPECT_EQ(native->frame().origin.x, 1200.0);
}

class WindowClose : public WindowRenderer {
protected:
  void SetUp() override {
    WindowRenderer::SetUp();
    editor = std::make_unique<CEditor>();
    ASSERT_EQ(CEditor::run(editor->at("ui.main.top.button"), "popup-toggle",
                           {{"popup-tag", "test:list-popup"}}),
              "");
    popup = editor->data->getPopupWindow();
    ASSERT_NE(popup, nullptr);
    closer = editor->at<CWindowCloser>("ui.window-shared-data.window-closer");
    test::notes().clear();
  }
  void TearDown() override { editor.reset(); }
  std::unique_ptr<CEditor> editor;
  CWindowRenderer* popup = nullptr;
  CWindowCloser* closer = nullptr;
};

TEST_F(WindowClose, AConfirmingViewClosesTheWindow) {
  // The main window's root view confirms; the pop-up's root (a plain view) too.
  ASSERT_EQ(CEditor::run(editor->window, "close-window"), "");
  EXPECT_EQ(test::noteNames(), (Names{"main:pre-close-window"}));
  EXPECT_FALSE(editor->window->shown);
  EXPECT_TRUE(closer->queues.isEmpty());
  CRunLoop::current()->runPending();
  EXPECT_EQ(editor->root->findObject(CString("ui.main")), nullptr);
}

TEST_F(WindowClose, ADenialKeepsTheWindowOpen) {
  auto* main = static_cast<CRecView*>(editor->main);
  for (auto answer : {CRecView::Answer::kDeny, CRecView::Answer::kFail}) {
    main->answer = answer;
    ASSERT_EQ(CEditor::run(editor->window, "close-window"), "");
    EXPECT_TRUE(editor->window->shown);
    EXPECT_TRUE(closer->queues.isEmpty());
  }
}

TEST_F(WindowClose, ADenialBeforeAnEarlierAnswerEndsTheQueue) {
  const uint32_t id = closer->createQueue(editor->window->getFullName());
  closer->addQueueView(id, CString("ui.main"));
  closer->addQueueView(id, CString("ui.main.top.button.popup-1"));
  const std::string queue = std::to_string(id);
  // The second view denies while the first has not answered.
  ASSERT_EQ(CEditor::run(closer, "deny-close-window",
                         {{"queue-id", queue.c_str()}, {"window", "ui.main.top.button.popup-1"}}),
            "");
  EXPECT_FALSE(closer->hasQueue(id));
  // The late confirmation finds no queue: nothing closes.
  ASSERT_EQ(CEditor::run(closer, "confirm-close-window", {{"queue-id", queue.c_str()}, {"window", "ui.main"}}),
            "");
  EXPECT_TRUE(editor->window->shown);
  // A confirmation for a queue that never was changes nothing either.
  ASSERT_EQ(CEditor::run(closer, "confirm-close-window", {{"queue-id", "999"}, {"window", "ui.main"}}), "");
  EXPECT_TRUE(editor->window->shown);
}

TEST_F(WindowClose, AnAnswerGivenLaterCompletesTheClose) {
  auto* main = static_cast<CRecView*>(editor->main);
  main->answer = CRecView::Answer::kLater;
  ASSERT_EQ(CEditor::run(editor->window, "close-window"), "");
  EXPECT_TRUE(editor->window->shown);
  ASSERT_EQ(takeMessage(main->answerCloseWindow(main->heldClose, true, false)), "");
  EXPECT_FALSE(editor->window->shown);
}

TEST_F(WindowClose, AModalLoopDefersTheClose) {
  editor->data->pumping = true;
  NSWindow* native = popup->nativeWindow();
  ASSERT_EQ(CEditor::run(popup, "close-window"), "");
  EXPECT_TRUE(popup->closePending);
  EXPECT_FALSE(native->isVisible());  // ordered out at once
  EXPECT_TRUE(popup->shown);
  editor->data->pumping = false;
  CRunLoop::current()->runPending();  // the loop is over: the bridged close arrives
  EXPECT_EQ(editor->data->getPopupWindow(), nullptr);
  CRunLoop::current()->runPending();
  EXPECT_EQ(editor->root->findObject(CString("ui.main.top.button.popup-1")), nullptr);
}

}  // namespace
}  // namespace zun
