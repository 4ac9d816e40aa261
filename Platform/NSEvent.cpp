#include "NSEvent.h"

#include "CarbonEvents.h"

namespace {

uint64_t g_buttons = 0;
NSEventModifierFlags g_modifiers = 0;

// Carbon's view of the same keys.
UInt32 carbonModifiers(NSEventModifierFlags m) {
  UInt32 out = 0;
  if (m & NSEventModifierFlagCommand) out |= 1u << cmdKeyBit;
  if (m & NSEventModifierFlagShift) out |= 1u << shiftKeyBit;
  if (m & NSEventModifierFlagOption) out |= 1u << optionKeyBit;
  if (m & NSEventModifierFlagControl) out |= 1u << controlKeyBit;
  return out;
}

void setHeld(uint64_t buttons, NSEventModifierFlags modifiers) {
  g_buttons = buttons;
  g_modifiers = modifiers;
  CarbonStandInSetButtonState(UInt32(buttons & 3));
  CarbonStandInSetKeyModifiers(carbonModifiers(modifiers));
}

// Moves the global pointer to (x, y) in the window's content (top-left origin); returns
// the location in the window (bottom-left origin).
NSPoint placePointer(NSWindow* window, CGFloat x, CGFloat y) {
  const NSRect f = window->frame();
  const CGFloat mainHeight = CGDisplayBounds(CGMainDisplayID()).size.height;
  const CGFloat top = mainHeight - (f.origin.y + f.size.height);
  CGEventStandInSetPointerLocation(CGPointMake(f.origin.x + x, top + y));
  return NSPoint{x, f.size.height - y};
}

}  // namespace

uint64_t NSEvent::pressedMouseButtons() {
  return g_buttons;
}

NSEventModifierFlags NSEvent::currentModifierFlags() {
  return g_modifiers;
}

NSPasteboard::~NSPasteboard() {
  for (CFStringRef name : m_fileNames) CFRelease(name);
}

const std::vector<CFStringRef>* NSPasteboard::propertyListForType(const char* type) const {
  if (type != NSFilenamesPboardType) return nullptr;
  for (const char* t : m_types)
    if (t == type) return &m_fileNames;
  return nullptr;
}

namespace {

// Hands a built event to the view and lets it go.
template <typename F>
void deliver(NSEvent* event, F&& call) {
  call(event);
  objc_release(event);
}

}  // namespace

void NSInputStandIn::press(NSWindow* window, CGFloat x, CGFloat y, int button,
                           NSEventModifierFlags modifiers, int64_t clickCount) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return;
  auto* e = new NSEvent();
  e->m_window = window;
  e->m_location = placePointer(window, x, y);
  e->m_modifiers = modifiers;
  e->m_clickCount = clickCount;
  e->m_buttonNumber = button;
  setHeld(g_buttons | (uint64_t(1) << button), modifiers);
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) {
    if (button == 0) {
      e->m_type = NSEventTypeLeftMouseDown;
      view->mouseDown(ev);
    } else if (button == 1) {
      e->m_type = NSEventTypeRightMouseDown;
      view->rightMouseDown(ev);
    } else {
      e->m_type = NSEventTypeOtherMouseDown;
      view->otherMouseDown(ev);
    }
  });
  objc_release(view);
}

void NSInputStandIn::release(NSWindow* window, CGFloat x, CGFloat y, int button,
                             NSEventModifierFlags modifiers) {
  NSView* view = window ? window->contentView() : nullptr;
  setHeld(g_buttons & ~(uint64_t(1) << button), modifiers);
  if (!view) return;
  auto* e = new NSEvent();
  e->m_window = window;
  e->m_location = placePointer(window, x, y);
  e->m_modifiers = modifiers;
  e->m_clickCount = 1;
  e->m_buttonNumber = button;
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) {
    if (button == 0) {
      e->m_type = NSEventTypeLeftMouseUp;
      view->mouseUp(ev);
    } else if (button == 1) {
      e->m_type = NSEventTypeRightMouseUp;
      view->rightMouseUp(ev);
    } else {
      e->m_type = NSEventTypeOtherMouseUp;
      view->otherMouseUp(ev);
    }
  });
  objc_release(view);
}

void NSInputStandIn::move(NSWindow* window, CGFloat x, CGFloat y, NSEventModifierFlags modifiers) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return;
  const NSPoint location = placePointer(window, x, y);
  setHeld(g_buttons, modifiers);
  int held = -1;
  for (int b = 0; b < 64 && held < 0; ++b)
    if (g_buttons & (uint64_t(1) << b)) held = b;
  if (held < 0 && !window->acceptsMouseMovedEvents()) return;
  auto* e = new NSEvent();
  e->m_window = window;
  e->m_location = location;
  e->m_modifiers = modifiers;
  e->m_buttonNumber = held < 0 ? 0 : held;
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) {
    if (held < 0) {
      e->m_type = NSEventTypeMouseMoved;
      view->mouseMoved(ev);
    } else if (held == 0) {
      e->m_type = NSEventTypeLeftMouseDragged;
      view->mouseDragged(ev);
    } else if (held == 1) {
      e->m_type = NSEventTypeRightMouseDragged;
      view->rightMouseDragged(ev);
    } else {
      e->m_type = NSEventTypeOtherMouseDragged;
      view->otherMouseDragged(ev);
    }
  });
  objc_release(view);
}

void NSInputStandIn::wheel(NSWindow* window, CGFloat x, CGFloat y, CGFloat deltaY,
                           NSEventModifierFlags modifiers) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return;
  auto* e = new NSEvent();
  e->m_type = NSEventTypeScrollWheel;
  e->m_window = window;
  e->m_location = placePointer(window, x, y);
  e->m_modifiers = modifiers;
  e->m_deltaY = deltaY;
  setHeld(g_buttons, modifiers);
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) { view->scrollWheel(ev); });
  objc_release(view);
}

void NSInputStandIn::enter(NSWindow* window) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return;
  auto* e = new NSEvent();
  e->m_type = NSEventTypeMouseEntered;
  e->m_window = window;
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) { view->mouseEntered(ev); });
  objc_release(view);
}

void NSInputStandIn::exit(NSWindow* window) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return;
  auto* e = new NSEvent();
  e->m_type = NSEventTypeMouseExited;
  e->m_window = window;
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) { view->mouseExited(ev); });
  objc_release(view);
}

void NSInputStandIn::key(NSWindow* window, bool down, uint16_t keyCode,
                         const std::u16string& characters, NSEventModifierFlags modifiers) {
  if (!window) return;
  NSView* view = window->firstResponder() ? window->firstResponder() : window->contentView();
  if (!view) return;
  auto* e = new NSEvent();
  e->m_type = down ? NSEventTypeKeyDown : NSEventTypeKeyUp;
  e->m_window = window;
  e->m_modifiers = modifiers;
  e->m_characters = characters;
  e->m_keyCode = keyCode;
  setHeld(g_buttons, modifiers);
  objc_retain(view);
  deliver(e, [&](NSEvent* ev) {
    if (down)
      view->keyDown(ev);
    else
      view->keyUp(ev);
  });
  objc_release(view);
}

BOOL NSInputStandIn::dropFiles(NSWindow* window, CGFloat x, CGFloat y,
                               const std::vector<std::string>& paths, bool fileNames) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return NO;
  auto* board = new NSPasteboard();
  if (fileNames) {
    board->m_types.push_back(NSFilenamesPboardType);
    for (const std::string& p : paths)
      board->m_fileNames.push_back(CFStringCreateWithBytes(
          nullptr, reinterpret_cast<const UInt8*>(p.data()), CFIndex(p.size()),
          kCFStringEncodingUTF8, false));
  }
  NSDraggingInfo info;
  info.m_pasteboard = board;
  info.m_location = placePointer(window, x, y);
  BOOL done = NO;
  bool registered = false;
  for (const char* t : view->registeredDraggedTypes())
    if (fileNames && t == NSFilenamesPboardType) registered = true;
  objc_retain(view);
  if (registered && (view->draggingEntered(&info) & NSDragOperationCopy))
    done = view->performDragOperation(&info);
  objc_release(view);
  objc_release(board);
  return done;
}

void NSInputStandIn::reset() {
  setHeld(0, 0);
}
