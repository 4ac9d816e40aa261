#pragma once

// Stand-in for AppKit input: events, the held buttons and modifiers, and the drag
// pasteboard, with a synthetic input entry that plays the user on a window. Positions
// given to the entry are points inside the window's content, top-left origin; the entry
// moves the global pointer (CGEventCreate) to the same place in top-left screen points,
// updates the held buttons and modifiers, builds the event and hands it to the window's
// content view (keys to its first responder), as the system does.

#include <cstdint>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CFString.h"
#include "NSWindow.h"

typedef uint64_t NSEventModifierFlags;
enum : NSEventModifierFlags {
  NSEventModifierFlagShift = 1ull << 17,
  NSEventModifierFlagControl = 1ull << 18,
  NSEventModifierFlagOption = 1ull << 19,
  NSEventModifierFlagCommand = 1ull << 20,
};

typedef uint32_t NSEventType;
enum : NSEventType {
  NSEventTypeLeftMouseDown = 1,
  NSEventTypeLeftMouseUp = 2,
  NSEventTypeRightMouseDown = 3,
  NSEventTypeRightMouseUp = 4,
  NSEventTypeMouseMoved = 5,
  NSEventTypeLeftMouseDragged = 6,
  NSEventTypeRightMouseDragged = 7,
  NSEventTypeMouseEntered = 8,
  NSEventTypeMouseExited = 9,
  NSEventTypeKeyDown = 10,
  NSEventTypeKeyUp = 11,
  NSEventTypeScrollWheel = 22,
  NSEventTypeOtherMouseDown = 25,
  NSEventTypeOtherMouseUp = 26,
  NSEventTypeOtherMouseDragged = 27,
};

class NSEvent : public NSObject {
public:
  NSEventType type() const { return m_type; }
  NSWindow* window() const { return m_window; }
  // In the window's content, bottom-left origin.
  NSPoint locationInWindow() const { return m_location; }
  NSEventModifierFlags modifierFlags() const { return m_modifiers; }
  int64_t clickCount() const { return m_clickCount; }
  int64_t buttonNumber() const { return m_buttonNumber; }
  CGFloat deltaY() const { return m_deltaY; }
  // The typed text as UTF-16 units (empty for a dead key).
  const std::u16string& characters() const { return m_characters; }
  uint16_t keyCode() const { return m_keyCode; }

  // The buttons held now: bit 0 left, bit 1 right, bit 2 middle, ...
  static uint64_t pressedMouseButtons();
  // The modifier keys held now.
  static NSEventModifierFlags currentModifierFlags();

private:
  friend struct NSInputStandIn;
  NSEvent() = default;
  NSEventType m_type = 0;
  NSWindow* m_window = nullptr;
  NSPoint m_location{0, 0};
  NSEventModifierFlags m_modifiers = 0;
  int64_t m_clickCount = 0;
  int64_t m_buttonNumber = 0;
  CGFloat m_deltaY = 0;
  std::u16string m_characters;
  uint16_t m_keyCode = 0;
};

// --- Drag pasteboard --------------------------------------------------------------------
class NSPasteboard : public NSObject {
public:
  const std::vector<const char*>& types() const { return m_types; }
  // The file names as platform strings (not owned), or null when there are none.
  const std::vector<CFStringRef>* propertyListForType(const char* type) const;
  ~NSPasteboard() override;

private:
  friend struct NSInputStandIn;
  NSPasteboard() = default;
  std::vector<const char*> m_types;
  std::vector<CFStringRef> m_fileNames;
};

class NSDraggingInfo {
public:
  NSPasteboard* draggingPasteboard() const { return m_pasteboard; }
  NSDragOperation draggingSourceOperationMask() const { return m_sourceMask; }
  NSPoint draggingLocation() const { return m_location; }

private:
  friend struct NSInputStandIn;
  NSPasteboard* m_pasteboard = nullptr;
  NSDragOperation m_sourceMask = NSDragOperationCopy;
  NSPoint m_location{0, 0};
};

// --- The synthetic input entry ------------------------------------------------------------
struct NSInputStandIn {
  // Buttons: 0 left, 1 right, 2 middle, 3 and 4 the side buttons.
  // A press: clickCount counts presses of a multiple click (1 for a single one).
  static void press(NSWindow* window, CGFloat x, CGFloat y, int button,
                    NSEventModifierFlags modifiers, int64_t clickCount = 1);
  static void release(NSWindow* window, CGFloat x, CGFloat y, int button,
                      NSEventModifierFlags modifiers);
  // A move: a drag of the lowest held button, else a plain move (sent only while the
  // window accepts mouse-moved events, as the system does).
  static void move(NSWindow* window, CGFloat x, CGFloat y, NSEventModifierFlags modifiers);
  static void wheel(NSWindow* window, CGFloat x, CGFloat y, CGFloat deltaY,
                    NSEventModifierFlags modifiers);
  static void enter(NSWindow* window);
  static void exit(NSWindow* window);
  // Key down or up to the window's first responder (the content view when none).
  static void key(NSWindow* window, bool down, uint16_t keyCode, const std::u16string& characters,
                  NSEventModifierFlags modifiers);
  // Drags files (UTF-8 paths) to (x, y): draggingEntered, and performDragOperation when
  // that accepted a copy. Returns what performDragOperation returned (NO when refused).
  // fileNames false drags a pasteboard without the file-name type.
  static BOOL dropFiles(NSWindow* window, CGFloat x, CGFloat y,
                        const std::vector<std::string>& paths, bool fileNames = true);
  // Lets go of every button and modifier.
  static void reset();

private:
  // An event of type for the window's content view, with the pointer at (x, y) when
  // placed; calls deliver(view, event) and lets both go. Nothing without a content view.
  template <typename F>
  static void send(NSWindow* window, NSEventType type, bool placed, CGFloat x, CGFloat y,
                   NSEventModifierFlags modifiers, F&& fill, NSView* view = nullptr);
};
