#include "NSEvent.h"

#include "CarbonEvents.h"

namespace {

uint64_t g_nsButtons = 0;
NSEventModifierFlags g_nsModifiers = 0;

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
  g_nsButtons = buttons;
  g_nsModifiers = modifiers;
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
  return g_nsButtons;
}

NSEventModifierFlags NSEvent::currentModifierFlags() {
  return g_nsModifiers;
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

template <typename F>
void NSInputStandIn::send(NSWindow* window, NSEventType type, bool placed, CGFloat x, CGFloat y,
                          NSEventModifierFlags modifiers, F&& deliver, NSView* view) {
  if (!view) view = window ? window->contentView() : nullptr;
  if (!view) return;
  auto* e = new NSEvent();
  e->m_type = type;
  e->m_window = window;
  if (placed) e->m_location = placePointer(window, x, y);
  e->m_modifiers = modifiers;
  objc_retain(view);
  deliver(view, e);
  objc_release(view);
  objc_release(e);
}

void NSInputStandIn::press(NSWindow* window, CGFloat x, CGFloat y, int button,
                           NSEventModifierFlags modifiers, int64_t clickCount) {
  if (!window || !window->contentView()) return;
  setHeld(g_nsButtons | (uint64_t(1) << button), modifiers);
  const NSEventType type = button == 0   ? NSEventTypeLeftMouseDown
                           : button == 1 ? NSEventTypeRightMouseDown
                                         : NSEventTypeOtherMouseDown;
  send(window, type, true, x, y, modifiers, [&](NSView* view, NSEvent* e) {
    e->m_clickCount = clickCount;
    e->m_buttonNumber = button;
    if (button == 0)
      view->mouseDown(e);
    else if (button == 1)
      view->rightMouseDown(e);
    else
      view->otherMouseDown(e);
  });
}

void NSInputStandIn::release(NSWindow* window, CGFloat x, CGFloat y, int button,
                             NSEventModifierFlags modifiers) {
  setHeld(g_nsButtons & ~(uint64_t(1) << button), modifiers);
  const NSEventType type = button == 0   ? NSEventTypeLeftMouseUp
                           : button == 1 ? NSEventTypeRightMouseUp
                                         : NSEventTypeOtherMouseUp;
  send(window, type, true, x, y, modifiers, [&](NSView* view, NSEvent* e) {
    e->m_clickCount = 1;
    e->m_buttonNumber = button;
    if (button == 0)
      view->mouseUp(e);
    else if (button == 1)
      view->rightMouseUp(e);
    else
      view->otherMouseUp(e);
  });
}

void NSInputStandIn::move(NSWindow* window, CGFloat x, CGFloat y, NSEventModifierFlags modifiers) {
  if (!window || !window->contentView()) return;
  setHeld(g_nsButtons, modifiers);
  int held = -1;
  for (int b = 0; b < 64 && held < 0; ++b)
    if (g_nsButtons & (uint64_t(1) << b)) held = b;
  if (held < 0 && !window->acceptsMouseMovedEvents()) {
    placePointer(window, x, y);
    return;
  }
  const NSEventType type = held < 0    ? NSEventTypeMouseMoved
                           : held == 0 ? NSEventTypeLeftMouseDragged
                           : held == 1 ? NSEventTypeRightMouseDragged
                                       : NSEventTypeOtherMouseDragged;
  send(window, type, true, x, y, modifiers, [&](NSView* view, NSEvent* e) {
    e->m_buttonNumber = held < 0 ? 0 : held;
    if (held < 0)
      view->mouseMoved(e);
    else if (held == 0)
      view->mouseDragged(e);
    else if (held == 1)
      view->rightMouseDragged(e);
    else
      view->otherMouseDragged(e);
  });
}

void NSInputStandIn::wheel(NSWindow* window, CGFloat x, CGFloat y, CGFloat deltaY,
                           NSEventModifierFlags modifiers) {
  setHeld(g_nsButtons, modifiers);
  send(window, NSEventTypeScrollWheel, true, x, y, modifiers, [&](NSView* view, NSEvent* e) {
    e->m_deltaY = deltaY;
    view->scrollWheel(e);
  });
}

void NSInputStandIn::enter(NSWindow* window) {
  send(window, NSEventTypeMouseEntered, false, 0, 0, g_nsModifiers,
       [](NSView* view, NSEvent* e) { view->mouseEntered(e); });
}

void NSInputStandIn::exit(NSWindow* window) {
  send(window, NSEventTypeMouseExited, false, 0, 0, g_nsModifiers,
       [](NSView* view, NSEvent* e) { view->mouseExited(e); });
}

void NSInputStandIn::key(NSWindow* window, bool down, uint16_t keyCode,
                         const std::u16string& characters, NSEventModifierFlags modifiers) {
  if (!window) return;
  setHeld(g_nsButtons, modifiers);
  send(
      window, down ? NSEventTypeKeyDown : NSEventTypeKeyUp, false, 0, 0, modifiers,
      [&](NSView* view, NSEvent* e) {
        e->m_characters = characters;
        e->m_keyCode = keyCode;
        if (down)
          view->keyDown(e);
        else
          view->keyUp(e);
      },
      window->firstResponder());
}

BOOL NSInputStandIn::dropFiles(NSWindow* window, CGFloat x, CGFloat y,
                               const std::vector<std::string>& paths, bool fileNames) {
  NSView* view = window ? window->contentView() : nullptr;
  if (!view) return NO;
  auto* board = new NSPasteboard();
  if (fileNames) {
    board->m_types.push_back(NSFilenamesPboardType);
    for (const std::string& p : paths)
      board->m_fileNames.push_back(
          CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(p.data()),
                                  CFIndex(p.size()), kCFStringEncodingUTF8, false));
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
