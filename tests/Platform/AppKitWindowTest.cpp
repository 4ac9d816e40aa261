// The AppKit window stand-in: frames and orders, the content view's framebuffer and its
// display cycle, synthetic input reaching the views as the system delivers it, drops,
// panels, cursor warps and delayed performs on the main run loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFStringText.h"
#include "CGEvent.h"
#include "CRunLoop.h"
#include "NSEvent.h"
#include "NSPanel.h"
#include "NSWindow.h"

namespace {

// A view that records what reaches it.
class Probe : public NSView {
public:
  static Probe* alloc() { return new Probe(); }
  std::vector<std::string> log;
  std::vector<NSRect> drawn;
  std::vector<NSPoint> locations;
  std::vector<std::string> dropped;
  bool focusedWhileDrawing = false;
  bool acceptDrops = true;
  int backingChanges = 0;
  int moves = 0;

  void drawRect(NSRect rect) override {
    drawn.push_back(rect);
    focusedWhileDrawing = NSView::focusView() == this;
  }
  BOOL acceptsFirstResponder() override { return YES; }
  void mouseDown(NSEvent* e) override { note("down", e); }
  void mouseDragged(NSEvent* e) override { note("drag", e); }
  void mouseUp(NSEvent* e) override { note("up", e); }
  void rightMouseDown(NSEvent* e) override { note("rdown", e); }
  void rightMouseUp(NSEvent* e) override { note("rup", e); }
  void otherMouseDown(NSEvent* e) override { note("odown" + std::to_string(e->buttonNumber()), e); }
  void otherMouseUp(NSEvent* e) override { note("oup" + std::to_string(e->buttonNumber()), e); }
  void mouseMoved(NSEvent* e) override {
    ++moves;
    note("move", e);
  }
  void mouseExited(NSEvent*) override { log.push_back("exit"); }
  void scrollWheel(NSEvent* e) override { note("wheel" + std::to_string(e->deltaY()), e); }
  void keyDown(NSEvent* e) override {
    if (e->keyCode() == 99) return NSView::keyDown(e);  // passed on to the host
    log.push_back("key" + std::to_string(e->keyCode()) + ":" +
                  std::to_string(e->characters().empty() ? 0 : e->characters()[0]));
  }
  void viewDidChangeBackingProperties() override { ++backingChanges; }
  NSDragOperation draggingEntered(NSDraggingInfo* info) override {
    return acceptDrops && info->draggingPasteboard()->propertyListForType(NSFilenamesPboardType)
               ? NSDragOperationCopy
               : NSDragOperationNone;
  }
  BOOL performDragOperation(NSDraggingInfo* info) override {
    for (CFStringRef name : *info->draggingPasteboard()->propertyListForType(NSFilenamesPboardType))
      dropped.push_back(cfStringToUtf8(name));
    return YES;
  }

private:
  void note(const std::string& what, NSEvent* e) {
    log.push_back(what + (e->modifierFlags() & NSEventModifierFlagControl ? "+ctl" : "") +
                  (e->clickCount() > 1 ? "x" + std::to_string(e->clickCount()) : ""));
    locations.push_back(e->locationInWindow());
  }
};

// A 300 x 200 window whose top left is at (100, 80) in top-left screen points.
struct Win {
  NSWindow* window = nullptr;
  Probe* view = nullptr;
  Win() {
    NSScreen::standInReset();
    NSInputStandIn::reset();
    window = NSWindow::alloc()->initWithContentRect(NSMakeRect(100, 900 - 280, 300, 200), 0, 2, NO);
    window->setReleasedWhenClosed(NO);
    view = Probe::alloc();
    view->initWithFrame(NSMakeRect(0, 0, 1, 1));
    window->setContentView(view);
    objc_release(view);
  }
  ~Win() {
    NSInputStandIn::reset();
    objc_release(window);
  }
};

TEST(AppKitWindow, FramesOrdersAndChildren) {
  Win w;
  EXPECT_EQ(w.view->window(), w.window);
  EXPECT_DOUBLE_EQ(w.view->bounds().size.width, 300);
  // A refused width leaves the frame as it was; every call is recorded.
  w.window->standInRefuseWidth(401);
  w.window->setFrame(NSMakeRect(0, 0, 401, 250), YES);
  EXPECT_DOUBLE_EQ(w.window->frame().size.width, 300);
  w.window->setFrame(NSMakeRect(0, 0, 400, 250), YES);
  EXPECT_DOUBLE_EQ(w.window->frame().size.width, 400);
  EXPECT_DOUBLE_EQ(w.view->bounds().size.height, 250);
  EXPECT_EQ(w.window->standInFrameCalls().size(), 2u);
  EXPECT_EQ(w.window->screen(), NSScreen::mainScreen());

  NSWindow* child = NSWindow::alloc()->initWithContentRect(NSMakeRect(0, 0, 10, 10), 0, 2, NO);
  objc_retain(child);  // kept to look at after the close
  child->setLevel(NSPopUpMenuWindowLevel);
  w.window->addChildWindow(child, NSWindowAbove);
  EXPECT_EQ(child->parentWindow(), w.window);
  child->makeKeyAndOrderFront(nullptr);
  EXPECT_TRUE(child->isKeyWindow());
  EXPECT_EQ(NSWindow::standInWindows().front(), child);
  child->close();  // released when closed: our reference is the last
  EXPECT_EQ(child->retainCount(), 1);
  EXPECT_FALSE(child->isVisible());
  EXPECT_FALSE(child->isKeyWindow());
  EXPECT_EQ(child->standInOrderLog(), (std::vector<std::string>{"front", "key", "close"}));
  objc_release(child);
  EXPECT_TRUE(w.window->childWindows().empty());
  EXPECT_EQ(w.window->standInOrderLog(), (std::vector<std::string>{"child+", "child-"}));
}

TEST(AppKitWindow, FramebufferFollowsTheBackingScaleAndDrawsCollectedRectangles) {
  Win w;
  EXPECT_EQ(w.view->pixelsWide(), 300);
  w.window->standInSetBackingScaleFactor(2);
  EXPECT_EQ(w.view->backingChanges, 1);
  EXPECT_EQ(w.view->pixelsWide(), 600);
  EXPECT_EQ(w.view->pixelsHigh(), 400);
  w.window->standInSetBackingScaleFactor(2);
  EXPECT_EQ(w.view->backingChanges, 1);

  EXPECT_FALSE(w.view->displayIfNeeded());
  w.view->setNeedsDisplayInRect(NSMakeRect(10, 10, 20, 20));
  w.view->setNeedsDisplayInRect(NSMakeRect(50, 5, 10, 10));
  w.view->setNeedsDisplayInRect(NSMakeRect(290, 190, 50, 50));  // clipped to the bounds
  w.view->setNeedsDisplayInRect(NSMakeRect(400, 10, 5, 5));     // outside: nothing
  w.window->displayIfNeeded();
  ASSERT_EQ(w.view->drawn.size(), 1u);
  const NSRect r = w.view->drawn[0];
  EXPECT_DOUBLE_EQ(r.origin.x, 10);
  EXPECT_DOUBLE_EQ(r.origin.y, 5);
  EXPECT_DOUBLE_EQ(r.size.width, 290);
  EXPECT_DOUBLE_EQ(r.size.height, 195);
  EXPECT_TRUE(w.view->focusedWhileDrawing);
  EXPECT_EQ(NSView::focusView(), nullptr);
  EXPECT_FALSE(w.view->displayIfNeeded());
  // A host view drawing its subviews.
  NSView* host = NSView::alloc()->initWithFrame(NSMakeRect(0, 0, 500, 500));
  Probe* inner = Probe::alloc();
  inner->initWithFrame(NSMakeRect(20, 30, 100, 100));
  host->addSubview(inner);
  objc_release(inner);
  inner->setNeedsDisplay(YES);
  EXPECT_TRUE(host->displayIfNeeded());
  ASSERT_EQ(inner->drawn.size(), 1u);
  const NSRect inWindow = inner->convertRectToView(NSMakeRect(1, 2, 3, 4), nullptr);
  EXPECT_DOUBLE_EQ(inWindow.origin.x, 21);
  EXPECT_DOUBLE_EQ(inWindow.origin.y, 32);
  objc_release(host);
}

TEST(AppKitWindow, SyntheticInputReachesTheContentView) {
  Win w;
  // Left press with Control at (10, 20) in the content, top-left origin.
  NSInputStandIn::press(w.window, 10, 20, 0, NSEventModifierFlagControl);
  EXPECT_EQ(NSEvent::pressedMouseButtons(), 1u);
  CGEventRef now = CGEventCreate(nullptr);
  const CGPoint global = CGEventGetLocation(now);
  CFRelease(now);
  EXPECT_DOUBLE_EQ(global.x, 110);
  EXPECT_DOUBLE_EQ(global.y, 100);
  NSInputStandIn::move(w.window, 15, 25, 0);
  NSInputStandIn::release(w.window, 15, 25, 0, 0);
  EXPECT_EQ(NSEvent::pressedMouseButtons(), 0u);
  // Plain moves arrive only while the window asks for them.
  NSInputStandIn::move(w.window, 16, 25, 0);
  w.window->setAcceptsMouseMovedEvents(YES);
  NSInputStandIn::move(w.window, 17, 25, 0);
  NSInputStandIn::press(w.window, 17, 25, 1, 0, 2);
  NSInputStandIn::release(w.window, 17, 25, 1, 0);
  NSInputStandIn::press(w.window, 17, 25, 2, 0);
  NSInputStandIn::release(w.window, 17, 25, 2, 0);
  NSInputStandIn::press(w.window, 17, 25, 3, 0);
  NSInputStandIn::release(w.window, 17, 25, 3, 0);
  NSInputStandIn::wheel(w.window, 17, 25, -0.5, 0);
  NSInputStandIn::exit(w.window);
  EXPECT_EQ(w.view->log,
            (std::vector<std::string>{"down+ctl", "drag", "up", "move", "rdownx2", "rup", "odown2",
                                      "oup2", "odown3", "oup3", "wheel-0.500000", "exit"}));
  // Window coordinates at the bottom-left origin.
  EXPECT_DOUBLE_EQ(w.view->locations[0].x, 10);
  EXPECT_DOUBLE_EQ(w.view->locations[0].y, 180);
}

TEST(AppKitWindow, KeysGoToTheFirstResponderAndOnToTheHost) {
  Win w;
  static std::vector<NSView*> hooked;
  hooked.clear();
  NSWindow::s_firstResponderHook = [](NSWindow*, NSView* v) { hooked.push_back(v); };
  NSView* plain = NSView::alloc()->initWithFrame(NSMakeRect(0, 0, 5, 5));
  EXPECT_EQ(w.window->makeFirstResponder(plain), NO);  // does not accept
  EXPECT_EQ(w.window->makeFirstResponder(w.view), YES);
  EXPECT_EQ(hooked, (std::vector<NSView*>{w.view}));
  NSWindow::s_firstResponderHook = nullptr;
  objc_release(plain);
  NSView::passedKeys().clear();
  NSInputStandIn::key(w.window, true, 0, u"a", 0);
  NSInputStandIn::key(w.window, true, 53, u"\x1b", 0);
  NSInputStandIn::key(w.window, true, 99, u"", 0);
  NSInputStandIn::key(w.window, false, 0, u"a", 0);
  EXPECT_EQ(w.view->log, (std::vector<std::string>{"key0:97", "key53:27"}));
  ASSERT_EQ(NSView::passedKeys().size(), 2u);
  EXPECT_TRUE(NSView::passedKeys()[0].down);
  EXPECT_EQ(NSView::passedKeys()[0].keyCode, 99);
  EXPECT_FALSE(NSView::passedKeys()[1].down);
}

TEST(AppKitWindow, DroppedFilesReachARegisteredView) {
  Win w;
  const std::vector<std::string> paths = {"/a/one.cpf", "/b/t\xF0\x9F\x8E\xB8o.cpf"};
  // Not registered for file names: refused.
  EXPECT_EQ(NSInputStandIn::dropFiles(w.window, 5, 5, paths), NO);
  w.view->registerForDraggedTypes({NSFilenamesPboardType});
  EXPECT_EQ(NSInputStandIn::dropFiles(w.window, 5, 5, paths, false), NO);
  w.view->acceptDrops = false;
  EXPECT_EQ(NSInputStandIn::dropFiles(w.window, 5, 5, paths), NO);
  EXPECT_TRUE(w.view->dropped.empty());
  w.view->acceptDrops = true;
  EXPECT_EQ(NSInputStandIn::dropFiles(w.window, 5, 5, paths), YES);
  EXPECT_EQ(w.view->dropped, paths);
}

TEST(AppKitWindow, WarpsTerminationAndPanelsAreRecorded) {
  Win w;
  w.window->setAcceptsMouseMovedEvents(YES);
  CGStandInWarps().clear();
  CGAssociateMouseAndMouseCursorPosition(NO);
  CGWarpMouseCursorPosition(CGPointMake(300, 200));
  CGAssociateMouseAndMouseCursorPosition(YES);
  EXPECT_EQ(CGStandInWarps().size(), 1u);
  EXPECT_EQ(CGStandInAssociations(), (std::vector<bool>{false, true}));
  EXPECT_EQ(w.view->moves, 0);  // a warp makes no mouse event
  CGEventRef now = CGEventCreate(nullptr);
  EXPECT_DOUBLE_EQ(CGEventGetLocation(now).x, 300);
  CFRelease(now);
  CGStandInAssociations().clear();

  NSApplication::sharedApplication()->standInReset();
  NSApplication::sharedApplication()->terminate(nullptr);
  EXPECT_EQ(NSApplication::sharedApplication()->standInTerminations(), 1);

  // Without a backend every panel is cancelled.
  NSSavePanel::standInRequests().clear();
  NSOpenPanel* open = NSOpenPanel::openPanel();
  open->setCanChooseDirectories(YES);
  open->setCanChooseFiles(NO);
  EXPECT_EQ(open->runModal(), NSModalResponseCancel);
  EXPECT_TRUE(open->URLs().empty());
  objc_release(open);
  ASSERT_EQ(NSSavePanel::standInRequests().size(), 1u);
  EXPECT_EQ(NSSavePanel::standInRequests()[0].mode, 2);
}

TEST(AppKitWindow, DelayedPerformsRunOnTheMainLoopAndKeepTheirTarget) {
  CRunLoop* loop = CRunLoop::current();
  SetMainEventLoop(loop);
  static std::vector<int32_t> received;
  received.clear();
  NSWindow* target = NSWindow::alloc()->initWithContentRect(NSMakeRect(0, 0, 0, 0), 0, 2, NO);
  target->performSelectorAfterDelay([](NSObject*, int32_t arg) { received.push_back(arg); }, 7,
                                    0.0);
  target->performSelectorAfterDelay(
      [](NSObject* t, int32_t arg) {
        received.push_back(arg);
        static_cast<NSWindow*>(t)->close();
      },
      8, 0.0);
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(target->retainCount(), 3);
  // The second message closes the window, which lets go of its own reference; the
  // queued message keeps it alive until it has returned.
  EXPECT_EQ(loop->runPending(), 2);
  EXPECT_EQ(received, (std::vector<int32_t>{7, 8}));
  SetMainEventLoop(nullptr);
}

}  // namespace
