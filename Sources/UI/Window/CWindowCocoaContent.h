#pragma once

// The native side of an editor window. The content view turns the platform's drawing,
// mouse, wheel, key, backing and drop callbacks into the window renderer's named events
// with parameter maps; the drop variant accepts dragged file names; CWindowCocoa is the
// window the system opens for pop-ups and tool windows. The plug-in's AudioUnit view
// derives from the content view. Main thread only.

#include <cstdint>

#include "AppKit.h"
#include "CAttrValue.h"
#include "NSEvent.h"
#include "NSWindow.h"

namespace zun {
class CWindowRenderer;
}

class CWindowCocoaContent_k4tzrw0e : public NSView {
public:
  // Mouse entered and exited, mouse moved, active in the active application.
  static constexpr uint32_t kTrackingOptions = 67;
  // Private key codes of the native virtual key codes (first match wins).
  static uint32_t privateKeyCode(uint16_t virtualKeyCode);

  static CWindowCocoaContent_k4tzrw0e* alloc() { return new CWindowCocoaContent_k4tzrw0e(); }
  // Releasing a view the renderer did not close runs "close-window" on it.
  ~CWindowCocoaContent_k4tzrw0e() override;
  virtual CWindowCocoaContent_k4tzrw0e* initZunWindow(zun::CWindowRenderer* renderer);
  zun::CWindowRenderer* zunWindow() const { return m_zunWindow; }
  // Called by the renderer before it closes the view itself.
  void setDontNeedDestroyZunWindow() { m_needDestroyZunWindow = false; }
  // The key-focus holder's hook: the renderer's content view becomes the first responder.
  static void makeFirstResponderOf(zun::CWindowRenderer* renderer, void* context);
  // The content view of a renderer's window; null when it has none.
  static CWindowCocoaContent_k4tzrw0e* contentViewOf(zun::CWindowRenderer* renderer);

  BOOL acceptsFirstMouse(NSEvent*) override { return YES; }
  BOOL acceptsFirstResponder() override { return YES; }
  BOOL isOpaque() const { return YES; }
  BOOL mouseDownCanMoveWindow() const { return NO; }

  void drawRect(NSRect rect) override;
  void viewDidMoveToWindow() override;
  // Replaces the tracking area with one over the current bounds.
  void updateTrackingAreaSize();
  bool hasTrackingArea() const { return m_hasTrackingArea; }
  NSRect trackingRect() const { return m_trackingRect; }
  void viewDidChangeBackingProperties() override;

  void mouseEntered(NSEvent* event) override;
  void mouseExited(NSEvent* event) override;
  void mouseMoved(NSEvent* event) override;
  void mouseDown(NSEvent* event) override;
  void mouseDragged(NSEvent* event) override;
  void mouseUp(NSEvent* event) override;
  void rightMouseDown(NSEvent* event) override;
  void rightMouseDragged(NSEvent* event) override;
  void rightMouseUp(NSEvent* event) override;
  void otherMouseDown(NSEvent* event) override;
  void otherMouseUp(NSEvent* event) override;
  void scrollWheel(NSEvent* event) override;
  void keyDown(NSEvent* event) override;
  void keyUp(NSEvent* event) override;

  void runZunMouseEvent(NSEvent* event, int32_t button, bool isDown, bool isMove, bool isWheel);
  // Runs the event on the renderer; an error is logged and freed.
  void runZunEvent(const char* name);
  void runZunEvent(const char* name, zun::CAttrMap& params);

protected:
  CWindowCocoaContent_k4tzrw0e() = default;
  // "x", "y": the cursor now, global points with a top-left origin.
  static void putCursor(zun::CAttrMap& params);

private:
  void removeFromRegistry();
  zun::CWindowRenderer* m_zunWindow = nullptr;
  bool m_needDestroyZunWindow = false;
  bool m_hasTrackingArea = false;
  NSRect m_trackingRect{{0, 0}, {0, 0}};
};

class CWindowCocoaContentDropFiles_k4tzrw0e : public CWindowCocoaContent_k4tzrw0e {
public:
  static CWindowCocoaContentDropFiles_k4tzrw0e* alloc() {
    return new CWindowCocoaContentDropFiles_k4tzrw0e();
  }
  CWindowCocoaContent_k4tzrw0e* initZunWindow(zun::CWindowRenderer* renderer) override;
  NSDragOperation draggingEntered(NSDraggingInfo* info) override;
  // Runs "drop-files" with "0", "1", ... (paths), "count", "x" and "y"; always YES.
  BOOL performDragOperation(NSDraggingInfo* info) override;

protected:
  CWindowCocoaContentDropFiles_k4tzrw0e() = default;
};

class CWindowCocoa_k4tzrw0e : public NSWindow {
public:
  static CWindowCocoa_k4tzrw0e* alloc() { return new CWindowCocoa_k4tzrw0e(); }
  // Makes the content view (the drop variant when the renderer's "is-drop-files-enabled"
  // is set) over the current content bounds and makes it the first responder.
  CWindowCocoa_k4tzrw0e* initZunWindow(zun::CWindowRenderer* renderer, bool isPopupWindow,
                                       bool isMainWindow);
  BOOL canBecomeKeyWindow() override { return m_isPopupWindow ? NO : YES; }
  bool isPopupWindow() const { return m_isPopupWindow; }
  bool isMainWindow() const { return m_isMainWindow; }

private:
  CWindowCocoa_k4tzrw0e() = default;
  bool m_isPopupWindow = false;
  bool m_isMainWindow = false;
};
