// Controls in headless windows over the loopback instance, driven only by synthetic platform
// input: a press on a three-item list button opens its pop-up below it, and dragging the
// pop-up's title bar (a window drag frame) moves the pop-up's window by the pointer's travel,
// whatever the number of moves; the release keeps it there (on screen) and a press in the
// pop-up does not close it. The status line in the pop-up jumps to the other edge.

#include <gtest/gtest.h>

#include "CNotifyServer.h"
#include "CUpdateTimerGroup.h"
#include "CRunLoop.h"
#include "CValueList.h"
#include "CView.h"
#include "CWinDrag.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "NSEvent.h"
#include "NSWindow.h"
#include "support/ControlsTestSupport.h"
#include "support/LoopInstance.h"
#include "palette/PaletteSupport.h"
#include "support/WindowTestSupport.h"

namespace zun {
namespace {

using test::takeMessage;

struct WindowEditor {
  WindowEditor() {
    NSScreen::standInReset();
    NSInputStandIn::reset();
    SetMainEventLoop(CRunLoop::current());
    ui = in.client->getParent();
    CError::free(in.editorRoot->setAttrDouble(CString("VisualScale"), 1.0, false));
    test::loadControlTemplates(in.editorRoot);
    test::addPalette(ui, {"Panel", "Button"});
    if (CError* e = ui->loadXMLData(CString("ControlsWindow.xml"), false)) ADD_FAILURE() << takeMessage(e);
    data = dynamic_cast<CWindowSharedData*>(ui->findObject(CString(".window-shared-data")));
    window = dynamic_cast<CWindowRenderer*>(ui->findObject(CString(".main.window")));
    auto* list = dynamic_cast<CValueList*>(ui->findObject(CString(".algorithms")));
    if (list) {
      CStringList titles;
      for (const char* t : {"Legacy", "Precise", "Precise U"}) titles.add(CString(t));
      CError::free(list->setValues(titles));
    }
  }
  ~WindowEditor() {
    in.editorRoot->destroy();
    in.editorRoot = poolNew<CObject>(poolNew<CNotifyServer>());
    CRunLoop::current()->runPending();
    SetMainEventLoop(nullptr);
    NSInputStandIn::reset();
  }
  // Window-local (top-left) coordinates of a screen point (top-left) in a native window.
  static NSPoint local(NSWindow* w, double screenX, double screenY) {
    const NSRect f = w->frame();
    const double top = NSScreen::mainScreen()->frame().size.height - (f.origin.y + f.size.height);
    return NSPoint{screenX - f.origin.x, screenY - top};
  }
  static NSPoint topLeft(NSWindow* w) { return local(w, 0, 0); }
  // The system timers of the editor's update-timer groups fire.
  void tick(int frames = 2) {
    test::tickTimerGroups(data, frames);
    CRunLoop::current()->runPending();
  }

  test::LoopInstance in;
  CObject* ui = nullptr;
  CWindowSharedData* data = nullptr;
  CWindowRenderer* window = nullptr;
};

TEST(ControlsWindow, ListButtonOpensADraggablePopup) {
  WindowEditor e;
  ASSERT_NE(e.data, nullptr);
  ASSERT_NE(e.window, nullptr);
  NSWindow* main = e.window->nativeWindow();
  ASSERT_NE(main, nullptr);
  // A press in the middle of the list button (centred in the top row) opens the pop-up below
  // it. (The opener's window position is read from its attributes, which only a refresh
  // with attributes writes.)
  ASSERT_EQ(takeMessage(e.window->runEvent(CString("update-window-origin"))), "");
  const uint32_t popups = e.data->popupCounter;
  NSInputStandIn::enter(main);
  NSInputStandIn::press(main, 100, 18, 0, 0);
  NSInputStandIn::release(main, 100, 18, 0, 0);
  e.tick();
  EXPECT_EQ(e.data->popupCounter, popups + 1);
  CWindowRenderer* popup = e.data->getPopupWindow();
  ASSERT_NE(popup, nullptr);
  NSWindow* native = popup->nativeWindow();
  ASSERT_NE(native, nullptr);
  auto* drag = dynamic_cast<CWinDrag*>(popup->getRootView()->findObject(CString(".title-bar")));
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->isDraggable());
  const CWindowRenderer::CFrame opened = popup->appliedFrame;
  // The button sits centred in the top row: its total rectangle 50, 0, 100 x 30 (with its
  // 6-point border), so the pop-up's top left is the main window's + (50, 30).
  EXPECT_EQ(opened.x, e.window->appliedFrame.x + 50);
  EXPECT_EQ(opened.y, e.window->appliedFrame.y + 30);

  // Drag the title bar: pressed at (60, 10) in the pop-up, moved through three points on
  // the screen, ending 30 right and 10 up from the press.
  const NSPoint origin = WindowEditor::topLeft(native);
  const double startX = -origin.x + 60, startY = -origin.y + 10;
  NSInputStandIn::press(native, 60, 10, 0, 0);
  EXPECT_TRUE(drag->isDragging());
  for (auto [dx, dy] : {std::pair{5.0, -1.0}, {-20.0, 40.0}, {30.0, -10.0}}) {
    const NSPoint p = WindowEditor::local(native, startX + dx, startY + dy);
    NSInputStandIn::move(native, p.x, p.y, 0);
  }
  EXPECT_EQ(popup->getAttrDouble("x"), opened.x + 30.0);
  EXPECT_EQ(popup->getAttrDouble("y"), opened.y - 10.0);
  const NSPoint end = WindowEditor::local(native, startX + 30, startY - 10);
  NSInputStandIn::release(native, end.x, end.y, 0, 0);
  CRunLoop::current()->runPending();
  EXPECT_FALSE(drag->isDragging());
  ASSERT_EQ(e.data->getPopupWindow(), popup) << "a press inside keeps the pop-up";
  EXPECT_EQ(popup->appliedFrame.x, opened.x + 30);
  EXPECT_EQ(popup->appliedFrame.y, opened.y - 10);
  const NSPoint moved = WindowEditor::topLeft(native);
  EXPECT_EQ(-moved.x, -origin.x + 30);
  EXPECT_EQ(-moved.y, -origin.y - 10);


  // Dragged up under the menu bar (to top 10, still on the screen), the release pulls the
  // window back into the visible frame, whose top is 25.
  NSInputStandIn::press(native, 60, 10, 0, 0);
  const NSPoint high = WindowEditor::local(native, startX + 30, startY - (opened.y - 10));
  NSInputStandIn::move(native, high.x, high.y, 0);
  EXPECT_EQ(popup->getAttrDouble("y"), 10.0);
  NSInputStandIn::release(native, high.x, high.y, 0, 0);
  CRunLoop::current()->runPending();
  EXPECT_EQ(popup->appliedFrame.x, opened.x + 30);
  EXPECT_EQ(popup->appliedFrame.y, 25);

  // The pointer comes over the status line at the pop-up's bottom: it jumps to the top.
  CObject* status = popup->getRootView()->findObject(CString(".status"));
  ASSERT_NE(status, nullptr);
  NSInputStandIn::enter(native);
  NSInputStandIn::move(native, 60, 72, 0);
  EXPECT_EQ(test::text(status->getAttrString("placement")), "top");
}

}  // namespace
}  // namespace zun
