#pragma once

// Stand-in for the AppKit windows, screens and the application object, kept in memory so
// that editor windows run without a display. Rectangles follow the platform: points with
// the origin at the bottom left of the main display (the first screen); code that wants
// top-left positions flips them with y' = H - (y + height), H the height of
// CGDisplayBounds(CGMainDisplayID()). Tests play the user: they set the screens and a
// window's backing scale, and read back frames, orders, warps and terminations.

#include <cstdint>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CGEvent.h"

// --- Displays -------------------------------------------------------------------------
typedef uint32_t CGDirectDisplayID;
struct CGSize {
  CGFloat width;
  CGFloat height;
};
struct CGRect {
  CGPoint origin;
  CGSize size;
};
CGDirectDisplayID CGMainDisplayID();
// The main display's frame: the first screen's (origin 0, 0).
CGRect CGDisplayBounds(CGDirectDisplayID display);

// Moves the pointer without making a mouse event; every warp is recorded.
typedef int32_t CGError;
CGError CGWarpMouseCursorPosition(CGPoint point);
CGError CGAssociateMouseAndMouseCursorPosition(BOOL connected);
// Stand-in only: the warps made so far (global points, top-left origin), and the
// association calls.
std::vector<CGPoint>& CGStandInWarps();
std::vector<bool>& CGStandInAssociations();

// --- Screens --------------------------------------------------------------------------
class NSScreen : public NSObject {
public:
  // The screens, the main one first (not owned by the caller). Default: one screen of
  // 1440 x 900 points whose visible frame leaves a 25-point menu bar at the top.
  static const std::vector<NSScreen*>& screens();
  static NSScreen* mainScreen();
  NSRect frame() const { return m_frame; }
  NSRect visibleFrame() const { return m_visibleFrame; }
  CGFloat backingScaleFactor() const { return m_scale; }

  // Stand-in only: replaces the screens. Rectangles are given in top-left coordinates
  // (as the editor reads them); the first screen's frame must start at (0, 0).
  struct Setup {
    NSRect frame;
    NSRect visibleFrame;
    CGFloat backingScale;
  };
  static void standInSetScreens(const std::vector<Setup>& screens);
  static void standInReset();

private:
  NSScreen() = default;
  NSRect m_frame{{0, 0}, {0, 0}};
  NSRect m_visibleFrame{{0, 0}, {0, 0}};
  CGFloat m_scale = 1.0;
};

// --- Windows --------------------------------------------------------------------------
typedef uint64_t NSWindowStyleMask;
typedef uint64_t NSBackingStoreType;
typedef int64_t NSWindowLevel;
typedef int64_t NSWindowOrderingMode;
enum : NSWindowOrderingMode { NSWindowBelow = -1, NSWindowOut = 0, NSWindowAbove = 1 };
enum : NSWindowLevel {
  NSNormalWindowLevel = 0,
  NSFloatingWindowLevel = 3,
  NSPopUpMenuWindowLevel = 101
};

class NSWindow : public NSObject {
public:
  static NSWindow* alloc() { return new NSWindow(); }
  ~NSWindow() override;
  // The window is entered in the window list (made visible only by an order call).
  NSWindow* initWithContentRect(NSRect rect, NSWindowStyleMask style, NSBackingStoreType backing,
                                BOOL defer);

  NSRect frame() const { return m_frame; }
  // Every call is recorded; a width the test refuses leaves the frame as it was.
  void setFrame(NSRect frame, BOOL display);
  void setFrameOrigin(NSPoint origin);
  // The screen under the window's centre, else the one holding most of it; null off every screen.
  NSScreen* screen() const;
  CGFloat backingScaleFactor() const { return m_scale; }

  NSView* contentView() const { return m_contentView; }
  // Retains the view, sizes it to the content area and tells it it moved to this window.
  void setContentView(NSView* view);
  NSView* firstResponder() const { return m_firstResponder; }
  // Refused (NO) when the view does not accept; calls the first-responder hook.
  BOOL makeFirstResponder(NSView* view);

  NSWindowLevel level() const { return m_level; }
  void setLevel(NSWindowLevel level) { m_level = level; }
  void addChildWindow(NSWindow* child, NSWindowOrderingMode order);
  void removeChildWindow(NSWindow* child);
  const std::vector<NSWindow*>& childWindows() const { return m_children; }
  NSWindow* parentWindow() const { return m_parent; }

  void orderFront(NSObject* sender);
  void orderOut(NSObject* sender);
  void makeKeyAndOrderFront(NSObject* sender);
  // Recorded as "miniaturize".
  void miniaturize(NSObject* sender);
  BOOL isVisible() const { return m_visible; }
  BOOL isKeyWindow() const;
  virtual BOOL canBecomeKeyWindow() { return YES; }
  // Orders out, leaves the window list and, when released when closed, releases it.
  void close();
  void setReleasedWhenClosed(BOOL flag) { m_releasedWhenClosed = flag; }
  void setHasShadow(BOOL flag) { m_hasShadow = flag; }
  BOOL hasShadow() const { return m_hasShadow; }
  void setAcceptsMouseMovedEvents(BOOL flag) { m_acceptsMoves = flag; }
  BOOL acceptsMouseMovedEvents() const { return m_acceptsMoves; }
  BOOL displaysWhenScreenProfileChanges() const { return m_displaysOnProfile; }
  void setDisplaysWhenScreenProfileChanges(BOOL flag) { m_displaysOnProfile = flag; }
  // Drops key events queued for the window (none are queued here).
  void flushBufferedKeyEvents() { ++m_flushes; }
  int32_t flushCount() const { return m_flushes; }
  // Draws the views that collected dirty rectangles.
  void displayIfNeeded();

  // Stand-in only -------------------------------------------------------------------
  // Sets the backing scale of the window and its views (viewDidChangeBackingProperties).
  void standInSetBackingScaleFactor(CGFloat scale);
  // setFrame:display: with this width changes nothing (as when a system refuses a size).
  void standInRefuseWidth(CGFloat width) { m_refusedWidths.push_back(width); }
  const std::vector<NSRect>& standInFrameCalls() const { return m_frameCalls; }
  // "front", "out", "key", "close", "child+", "child-", "miniaturize" in order.
  const std::vector<std::string>& standInOrderLog() const { return m_orderLog; }
  // The windows in the list (made and not closed), front to back.
  static const std::vector<NSWindow*>& standInWindows();
  // Called with every view made first responder (null clears); null hook by default.
  static void (*s_firstResponderHook)(NSWindow* window, NSView* view);

protected:
  NSWindow() = default;

private:
  NSRect m_frame{{0, 0}, {0, 0}};
  CGFloat m_scale = 1.0;
  NSView* m_contentView = nullptr;
  NSView* m_firstResponder = nullptr;
  NSWindowLevel m_level = NSNormalWindowLevel;
  std::vector<NSWindow*> m_children;
  NSWindow* m_parent = nullptr;
  bool m_visible = false;
  bool m_listed = false;
  bool m_releasedWhenClosed = true;
  bool m_hasShadow = false;
  bool m_acceptsMoves = false;
  bool m_displaysOnProfile = true;
  int32_t m_flushes = 0;
  std::vector<CGFloat> m_refusedWidths;
  std::vector<NSRect> m_frameCalls;
  std::vector<std::string> m_orderLog;
};

// --- Application ------------------------------------------------------------------------
class NSApplication : public NSObject {
public:
  static NSApplication* sharedApplication();
  // Recorded, nothing ends.
  void terminate(NSObject* sender) {
    (void)sender;
    ++m_terminations;
  }
  NSWindow* keyWindow() const { return m_keyWindow; }
  int32_t standInTerminations() const { return m_terminations; }
  void standInReset() {
    m_terminations = 0;
    m_keyWindow = nullptr;
  }

private:
  friend class NSWindow;
  NSApplication() = default;
  int32_t m_terminations = 0;
  NSWindow* m_keyWindow = nullptr;
};
