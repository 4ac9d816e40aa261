// Pop-ups views open: the request "popup-toggle" makes (name, opener, position, width),
// closing by a second toggle, replacing, waiting for the replaced window, results that
// travel along "popup-result-target", and the press outside that closes a pop-up.

#include <gtest/gtest.h>

#include "CRunLoop.h"
#include "CWindowCloser.h"
#include "ClockNsec.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using Names = std::vector<std::string>;
using test::CEditor;
using test::CRecView;
using test::str;

constexpr const char* kPopup = "ui.main.top.button.popup-1";

class Popups : public testing::Test {
protected:
  void SetUp() override {
    editor = std::make_unique<CEditor>(scale);
    button = editor->at<CRecView>("ui.main.top.button");
    // The windows' attributes "actual-x", "actual-y" follow the native window.
    ASSERT_EQ(CEditor::run(editor->window, "update-window-origin"), "");
    test::notes().clear();
  }
  void TearDown() override { editor.reset(); }
  std::string toggle(CView* view, CEditor::Params extra = {}) {
    CEditor::Params params{{"popup-tag", "test:list-popup"}};
    params.insert(params.end(), extra.begin(), extra.end());
    return CEditor::run(view, "popup-toggle", params);
  }
  // Lets the event bridge deliver what was posted (the released windows go).
  void deliver() { CRunLoop::current()->runPending(); }
  CView* popupRoot(const char* path = kPopup) {
    return dynamic_cast<CView*>(editor->root->findObject(CString(path)));
  }
  CWindowOpener* opener() {
    return editor->at<CWindowOpener>("ui.window-shared-data.window-opener");
  }

  double scale = 1.0;
  std::unique_ptr<CEditor> editor;
  CRecView* button = nullptr;
};

TEST_F(Popups, FirstToggleOpensBelowTheOpenerSecondCloses) {
  ASSERT_EQ(toggle(button), "");
  CView* root = popupRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(str(root->getAttrString("opener")), "ui.main.top.button");
  EXPECT_EQ(str(root->getAttrString("popup-width")), "compact");
  EXPECT_EQ(str(root->getAttrString("window-tag")), "test:list-popup");
  // Below the button (0, 0, 80, 100) of a window whose content stands at (520, 313).
  EXPECT_EQ(root->getAttrDouble("window-x"), 520.0);
  EXPECT_EQ(root->getAttrDouble("window-y"), 413.0);
  EXPECT_TRUE(button->isPopupOpen);
  EXPECT_EQ(str(button->localPopupWindow), std::string(kPopup) + ".window");
  auto* popupWindow = dynamic_cast<CWindowRenderer*>(root->getWindow());
  ASSERT_NE(popupWindow, nullptr);
  EXPECT_EQ(editor->data->getPopupWindow(), popupWindow);
  EXPECT_EQ(editor->data->getPopupRootView(), root);
  // The pop-up's own window: level 101, a child of the main window, at the position.
  ASSERT_NE(popupWindow->nativeWindow(), nullptr);
  EXPECT_EQ(popupWindow->nativeWindow()->level(), 101);
  EXPECT_EQ(popupWindow->nativeWindow()->parentWindow(), editor->window->nativeWindow());
  EXPECT_EQ(popupWindow->appliedFrame, (CWindowRenderer::CFrame{520, 413, 120, 80}));
  EXPECT_EQ(test::noteNames(), (Names{"button:popup-created"}));
  EXPECT_EQ(test::notes()[0].params.at("is-local-popup"), "1");

  test::notes().clear();
  ASSERT_EQ(toggle(button), "");
  EXPECT_FALSE(button->isPopupOpen);
  EXPECT_TRUE(button->localPopupWindow.isEmpty());
  EXPECT_EQ(test::noteNames(), (Names{"button:popup-closed"}));
  EXPECT_EQ(editor->data->getPopupWindow(), nullptr);
  deliver();
  EXPECT_EQ(popupRoot(), nullptr);
}

TEST_F(Popups, ManualCoordinatesAndTheSameWidth) {
  ASSERT_EQ(toggle(button, {{"is-manual-coords", "1"}, {"shift-x", "10"}, {"shift-y", "20"},
                            {"is-same-width", "1"}, {"width-modif", "10"}}),
            "");
  CView* root = popupRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getAttrDouble("window-x"), 530.0);
  EXPECT_EQ(root->getAttrDouble("window-y"), 333.0);
  EXPECT_EQ(root->getAttrInt("is-manual-coords"), 1);
  EXPECT_EQ(root->getAttrDouble("popup-width"), 90.0);  // 80 wide + 10
  for (const char* gone : {"shift-x", "shift-y", "is-same-width", "width-modif"})
    EXPECT_TRUE(root->getAttrString(CString(gone)).isEmpty()) << gone;
}

class PopupsAtScale2 : public Popups {
protected:
  void SetUp() override {
    scale = 2.0;
    Popups::SetUp();
  }
};

TEST_F(PopupsAtScale2, SameWidthIsInLayoutUnits) {
  // "inner" is 100 layout units, 200 pixels at layout scale 2.
  CView* inner = editor->at("ui.main.bottom.inner");
  ASSERT_EQ(inner->getArea()->totalRect.width, 200.0);
  ASSERT_EQ(toggle(inner, {{"is-same-width", "1"}, {"width-modif", "10"}}), "");
  CView* root = popupRoot("ui.main.bottom.inner.popup-1");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->getAttrDouble("popup-width"), 110.0);
}

TEST_F(Popups, AlwaysCreateWaitsForTheOldPopup) {
  ASSERT_EQ(toggle(button), "");
  ASSERT_EQ(toggle(button, {{"is-popup-toggle-always-create", "1"}}), "");
  // The old window closed; the new request waits until it is gone.
  EXPECT_EQ(editor->data->getPopupWindow(), nullptr);
  ASSERT_EQ(opener()->requests.count(), 1);
  EXPECT_EQ(str(opener()->requests[0]->name), "popup-2");
  ASSERT_NE(opener()->updateTimer, nullptr);
  EXPECT_EQ(CEditor::run(opener(), "update-timer"), "");
  EXPECT_EQ(popupRoot("ui.main.top.button.popup-2"), nullptr);
  deliver();
  EXPECT_EQ(CEditor::run(opener(), "update-timer"), "");
  EXPECT_NE(popupRoot("ui.main.top.button.popup-2"), nullptr);
  EXPECT_EQ(opener()->requests.count(), 0);
  EXPECT_EQ(opener()->updateTimer, nullptr);
  EXPECT_TRUE(button->isPopupOpen);
}

// Nobody runs the opener's timer by hand: it rides on the main window's frames, so the
// replacement opens a frame after the old window is gone.
TEST_F(Popups, TheReplacementOpensOnTheFramesOfTheMainWindow) {
  NSView* content = editor->window->nativeWindow()->contentView();
  ASSERT_NE(content, nullptr);
  content->setNeedsDisplay(YES);
  content->displayIfNeeded();  // the window renders from its first paint on
  ASSERT_EQ(toggle(button), "");
  ASSERT_EQ(toggle(button, {{"is-popup-toggle-always-create", "1"}}), "");
  ASSERT_EQ(opener()->requests.count(), 1);
  int frames = 0;
  for (; frames < 5 && !popupRoot("ui.main.top.button.popup-2"); ++frames) {
    deliver();
    test::tickTimerGroups(editor->data, 1);
  }
  EXPECT_NE(popupRoot("ui.main.top.button.popup-2"), nullptr);
  EXPECT_LE(frames, 2);
  EXPECT_EQ(opener()->requests.count(), 0);
  EXPECT_EQ(opener()->updateTimer, nullptr);
  EXPECT_TRUE(button->isPopupOpen);
}

TEST_F(Popups, AWaitingRequestIsDroppedAfterTheTimeout) {
  clock_nsec_override_begin(1000000000000ull);
  ASSERT_EQ(toggle(button), "");
  // The old window never goes (its release is not delivered).
  ASSERT_EQ(toggle(button, {{"is-popup-toggle-always-create", "1"}}), "");
  ASSERT_EQ(opener()->requests.count(), 1);
  clock_nsec_override_advance(4.9);
  EXPECT_EQ(CEditor::run(opener(), "update-timer"), "");
  EXPECT_EQ(opener()->requests.count(), 1);
  clock_nsec_override_advance(0.2);
  EXPECT_EQ(CEditor::run(opener(), "update-timer"), "");
  EXPECT_EQ(opener()->requests.count(), 0);
  EXPECT_EQ(opener()->updateTimer, nullptr);
  clock_nsec_override_end();
  deliver();
  EXPECT_EQ(popupRoot("ui.main.top.button.popup-2"), nullptr);
}

TEST_F(Popups, AToggleAfterThePopupClosedItselfOpensANewOne) {
  ASSERT_EQ(toggle(button), "");
  ASSERT_EQ(CEditor::run(popupRoot()->getWindow(), "close-window"), "");
  deliver();
  EXPECT_TRUE(button->isPopupOpen);  // nothing told the button
  ASSERT_EQ(toggle(button), "");
  EXPECT_NE(popupRoot("ui.main.top.button.popup-2"), nullptr);
  EXPECT_TRUE(button->isPopupOpen);
}

TEST_F(Popups, APressOutsideClosesThePopup) {
  NSWindow* w = editor->window->nativeWindow();
  ASSERT_EQ(toggle(button), "");
  test::notes().clear();
  // A press on "bottom" (outside the pop-up, which hangs below the button).
  NSInputStandIn::press(w, 200, 280, 0, 0);
  NSInputStandIn::release(w, 200, 280, 0, 0);
  EXPECT_EQ(editor->data->getPopupWindow(), nullptr);
  EXPECT_EQ(test::noteNames(),
            (Names{"button:popup-closed", "bottom:mouse-press", "bottom:mouse-release"}));
  // A press inside an open pop-up goes to the pop-up's view.
  deliver();
  ASSERT_EQ(toggle(button), "");
  test::notes().clear();
  NSInputStandIn::press(w, 10, 110, 0, 0);  // 10 below the button: the pop-up's "item"
  EXPECT_EQ(test::noteNames(), (Names{"item:mouse-press"}));
  EXPECT_NE(editor->data->getPopupWindow(), nullptr);
}

TEST_F(Popups, ResultsTravelToTheirTargetAndStopAtALoop) {
  test::CaptureConsole console;
  CView* a = editor->at("ui.main.top");
  CView* b = editor->at("ui.main.bottom");
  CView* c = editor->at("ui.main.bottom.inner");
  CError::free(a->setAttr(CString("popup-result-target"), CString("ui.main.bottom"), true));
  CError::free(b->setAttr(CString("popup-result-target"), CString("ui.main.bottom.inner"), true));
  CError::free(c->setAttr(CString("popup-result-target"), CString("ui.main.top"), true));
  EXPECT_EQ(CEditor::run(a, "popup-result", {{"value", "3"}}), "");
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"Infinite loop caused by popup-result-target // ui.main.top"}));
  // Two views pointing at each other end the same way.
  console.lines.clear();
  CError::free(b->setAttr(CString("popup-result-target"), CString("ui.main.top"), true));
  EXPECT_EQ(CEditor::run(a, "popup-result", {{"value", "3"}}), "");
  EXPECT_EQ(console.lines,
            (std::vector<std::string>{"Infinite loop caused by popup-result-target // ui.main.top"}));
}

}  // namespace
}  // namespace zun
