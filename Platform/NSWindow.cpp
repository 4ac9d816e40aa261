#include "NSWindow.h"

#include <algorithm>

namespace {

// Released at exit.
struct ScreenList {
  std::vector<NSScreen*> screens;
  ~ScreenList() {
    for (NSScreen* screen : screens) objc_release(screen);
  }
};

std::vector<NSScreen*>& screenList() {
  static ScreenList list;
  return list.screens;
}

std::vector<NSWindow*>& windowList() {
  static std::vector<NSWindow*> list;
  return list;
}

}  // namespace

const std::vector<NSScreen*>& NSScreen::screens() {
  if (screenList().empty()) standInReset();
  return screenList();
}

NSScreen* NSScreen::mainScreen() {
  const auto& list = screens();
  return list.empty() ? nullptr : list.front();
}

void NSScreen::standInSetScreens(const std::vector<Setup>& setups) {
  for (NSScreen* screen : screenList()) objc_release(screen);
  screenList().clear();
  // Flipping needs the main display's height: the first screen's.
  const CGFloat h = setups.empty() ? 0 : setups.front().frame.size.height;
  auto flip = [h](NSRect r) {
    return NSMakeRect(r.origin.x, h - (r.origin.y + r.size.height), r.size.width, r.size.height);
  };
  for (const Setup& s : setups) {
    NSScreen* screen = new NSScreen();
    screen->m_frame = flip(s.frame);
    screen->m_visibleFrame = flip(s.visibleFrame);
    screen->m_scale = s.backingScale > 0 ? s.backingScale : 1.0;
    screenList().push_back(screen);
  }
}

void NSScreen::standInReset() {
  standInSetScreens({{NSMakeRect(0, 0, 1440, 900), NSMakeRect(0, 25, 1440, 875), 1.0}});
}

CGDirectDisplayID CGMainDisplayID() {
  return 1;
}

CGRect CGDisplayBounds(CGDirectDisplayID) {
  NSScreen* main = NSScreen::mainScreen();
  if (!main) return CGRect{{0, 0}, {0, 0}};
  const NSRect f = main->frame();
  return CGRect{{f.origin.x, f.origin.y}, {f.size.width, f.size.height}};
}

std::vector<CGPoint>& CGStandInWarps() {
  static std::vector<CGPoint> warps;
  return warps;
}

std::vector<bool>& CGStandInAssociations() {
  static std::vector<bool> calls;
  return calls;
}

CGError CGWarpMouseCursorPosition(CGPoint point) {
  CGStandInWarps().push_back(point);
  CGEventStandInSetPointerLocation(point);
  return 0;
}

CGError CGAssociateMouseAndMouseCursorPosition(BOOL connected) {
  CGStandInAssociations().push_back(connected != NO);
  return 0;
}

void (*NSWindow::s_firstResponderHook)(NSWindow*, NSView*) = nullptr;

NSWindow::~NSWindow() {
  auto& list = windowList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (NSApplication::sharedApplication()->m_keyWindow == this)
    NSApplication::sharedApplication()->m_keyWindow = nullptr;
  for (NSWindow* child : m_children) child->m_parent = nullptr;
  if (m_parent) m_parent->removeChildWindow(this);
  if (m_contentView) {
    m_contentView->setWindow(nullptr);
    objc_release(m_contentView);
  }
}

NSWindow* NSWindow::initWithContentRect(NSRect rect, NSWindowStyleMask, NSBackingStoreType, BOOL) {
  m_frame = rect;
  if (NSScreen* main = NSScreen::mainScreen()) m_scale = main->backingScaleFactor();
  windowList().insert(windowList().begin(), this);
  m_listed = true;
  return this;
}

void NSWindow::setFrame(NSRect frame, BOOL) {
  m_frameCalls.push_back(frame);
  if (std::find(m_refusedWidths.begin(), m_refusedWidths.end(), frame.size.width) !=
      m_refusedWidths.end())
    return;
  m_frame = frame;
  if (m_contentView) m_contentView->setFrame(NSMakeRect(0, 0, frame.size.width, frame.size.height));
}

void NSWindow::setFrameOrigin(NSPoint origin) {
  m_frame.origin = origin;
}

NSScreen* NSWindow::screen() const {
  const NSPoint centre{m_frame.origin.x + m_frame.size.width / 2,
                       m_frame.origin.y + m_frame.size.height / 2};
  for (NSScreen* s : NSScreen::screens())
    if (NSPointInRect(centre, s->frame())) return s;
  // Else, as the system does, the screen that holds the largest part of the window.
  NSScreen* best = nullptr;
  CGFloat most = 0;
  for (NSScreen* s : NSScreen::screens()) {
    const NSRect f = s->frame();
    const CGFloat w = std::min(f.origin.x + f.size.width, m_frame.origin.x + m_frame.size.width) -
                      std::max(f.origin.x, m_frame.origin.x);
    const CGFloat h = std::min(f.origin.y + f.size.height, m_frame.origin.y + m_frame.size.height) -
                      std::max(f.origin.y, m_frame.origin.y);
    if (w > 0 && h > 0 && w * h > most) {
      most = w * h;
      best = s;
    }
  }
  return best;
}

void NSWindow::setContentView(NSView* view) {
  if (view == m_contentView) return;
  if (view) objc_retain(view);
  if (m_contentView) {
    if (m_firstResponder == m_contentView) m_firstResponder = nullptr;
    m_contentView->setWindow(nullptr);
    objc_release(m_contentView);
  }
  m_contentView = view;
  if (!view) return;
  view->setFrame(NSMakeRect(0, 0, m_frame.size.width, m_frame.size.height));
  view->setBackingScale(m_scale);
  view->setWindow(this);
}

BOOL NSWindow::makeFirstResponder(NSView* view) {
  if (view && !view->acceptsFirstResponder()) return NO;
  m_firstResponder = view;
  if (s_firstResponderHook) s_firstResponderHook(this, view);
  return YES;
}

void NSWindow::addChildWindow(NSWindow* child, NSWindowOrderingMode) {
  if (!child || child == this) return;
  if (child->m_parent) child->m_parent->removeChildWindow(child);
  child->m_parent = this;
  m_children.push_back(child);
  m_orderLog.push_back("child+");
}

void NSWindow::removeChildWindow(NSWindow* child) {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it == m_children.end()) return;
  m_children.erase(it);
  child->m_parent = nullptr;
  m_orderLog.push_back("child-");
}

void NSWindow::orderFront(NSObject*) {
  m_visible = true;
  auto& list = windowList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (m_listed) list.insert(list.begin(), this);
  m_orderLog.push_back("front");
}

void NSWindow::orderOut(NSObject*) {
  m_visible = false;
  if (NSApplication::sharedApplication()->m_keyWindow == this)
    NSApplication::sharedApplication()->m_keyWindow = nullptr;
  m_orderLog.push_back("out");
}

void NSWindow::miniaturize(NSObject*) {
  m_orderLog.push_back("miniaturize");
}

void NSWindow::makeKeyAndOrderFront(NSObject* sender) {
  orderFront(sender);
  if (canBecomeKeyWindow()) {
    NSApplication::sharedApplication()->m_keyWindow = this;
    m_orderLog.push_back("key");
  }
}

BOOL NSWindow::isKeyWindow() const {
  return NSApplication::sharedApplication()->m_keyWindow == this;
}

void NSWindow::close() {
  m_visible = false;
  if (NSApplication::sharedApplication()->m_keyWindow == this)
    NSApplication::sharedApplication()->m_keyWindow = nullptr;
  auto& list = windowList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  m_listed = false;
  m_orderLog.push_back("close");
  if (m_releasedWhenClosed) objc_release(this);
}

void NSWindow::displayIfNeeded() {
  if (m_contentView) m_contentView->displayIfNeeded();
}

void NSWindow::standInSetBackingScaleFactor(CGFloat scale) {
  m_scale = scale > 0 ? scale : 1.0;
  if (m_contentView) m_contentView->setBackingScale(m_scale);
}

const std::vector<NSWindow*>& NSWindow::standInWindows() {
  return windowList();
}

NSApplication* NSApplication::sharedApplication() {
  static NSApplication* app = new NSApplication();
  return app;
}
