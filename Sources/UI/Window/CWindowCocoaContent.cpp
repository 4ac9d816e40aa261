#include "CWindowCocoaContent.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CGEvent.h"
#include "CKeyFocusHolder.h"
#include "CSystem.h"
#include "CWindowRenderer.h"

namespace {

// Content views by renderer: a key that belongs to another window goes to its view.
// Never destroyed: a host may release a view from its own exit-time destructors, after
// this module's statics are gone.
std::vector<CWindowCocoaContent_k4tzrw0e*>& registry() {
  static auto* views = new std::vector<CWindowCocoaContent_k4tzrw0e*>();
  return *views;
}

constexpr int32_t kCocoaButtonL = 'L';
constexpr int32_t kCocoaButtonR = 'R';
constexpr int32_t kCocoaButtonNone = '?';

void setBool(zun::CAttrMap& p, const char* key, bool v) {
  p.findOrInsert(zun::CString(key))->value.setInt(v ? 1 : 0);
}
void setInt(zun::CAttrMap& p, const char* key, int32_t v) {
  p.findOrInsert(zun::CString(key))->value.setInt(v);
}

void putModifiers(zun::CAttrMap& p, NSEventModifierFlags flags) {
  setBool(p, "is-alt", flags & NSEventModifierFlagOption);
  setBool(p, "is-ctrl", flags & NSEventModifierFlagCommand);
  setBool(p, "is-shift", flags & NSEventModifierFlagShift);
}

}  // namespace

uint32_t CWindowCocoaContent_k4tzrw0e::privateKeyCode(uint16_t code) {
  static const struct {
    uint16_t native;
    uint32_t code;
  } kTable[] = {{51, 0xE004},  {48, 0xE005},  {36, 0xE006},  {76, 0xE006},  {53, 0xE001},
                {117, 0xE003}, {115, 0xE007}, {119, 0xE008}, {116, 0xE009}, {121, 0xE00A},
                {123, 0xE00B}, {124, 0xE00C}, {126, 0xE00D}, {125, 0xE00E}};
  for (const auto& row : kTable)
    if (row.native == code) return row.code;
  return 0;
}

CWindowCocoaContent_k4tzrw0e::~CWindowCocoaContent_k4tzrw0e() {
  if (m_needDestroyZunWindow) {
    m_needDestroyZunWindow = false;
    runZunEvent("close-window");
  }
  m_hasTrackingArea = false;
  removeFromRegistry();
}

void CWindowCocoaContent_k4tzrw0e::removeFromRegistry() {
  auto& r = registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void CWindowCocoaContent_k4tzrw0e::makeFirstResponderOf(zun::CWindowRenderer* renderer, void*) {
  CWindowCocoaContent_k4tzrw0e* view = contentViewOf(renderer);
  if (view && view->window()) view->window()->makeFirstResponder(view);
}

CWindowCocoaContent_k4tzrw0e* CWindowCocoaContent_k4tzrw0e::initZunWindow(
    zun::CWindowRenderer* renderer) {
  m_needDestroyZunWindow = true;
  m_hasTrackingArea = false;
  m_zunWindow = renderer;
  removeFromRegistry();
  if (renderer) registry().push_back(this);
  return this;
}

CWindowCocoaContent_k4tzrw0e* CWindowCocoaContent_k4tzrw0e::contentViewOf(
    zun::CWindowRenderer* renderer) {
  if (!renderer) return nullptr;
  for (CWindowCocoaContent_k4tzrw0e* view : registry())
    if (view->m_zunWindow == renderer) return view;
  return nullptr;
}

void CWindowCocoaContent_k4tzrw0e::runZunEvent(const char* name) {
  if (!m_zunWindow) return;
  if (zun::CError* e = m_zunWindow->runEvent(zun::CString(name))) {
    zun::CError::log(e);
    zun::CError::free(e);
  }
}

void CWindowCocoaContent_k4tzrw0e::runZunEvent(const char* name, zun::CAttrMap& params) {
  if (!m_zunWindow) return;
  if (zun::CError* e = m_zunWindow->runEvent(zun::CString(name), params)) {
    zun::CError::log(e);
    zun::CError::free(e);
  }
}

void CWindowCocoaContent_k4tzrw0e::drawRect(NSRect rect) {
  if (!m_zunWindow) return;
  zun::CAttrMap p;
  p.findOrInsert(zun::CString("x"))->value.setDouble(rect.origin.x);
  p.findOrInsert(zun::CString("y"))
      ->value.setDouble(bounds().size.height - (rect.origin.y + rect.size.height));
  p.findOrInsert(zun::CString("width"))->value.setDouble(rect.size.width);
  p.findOrInsert(zun::CString("height"))->value.setDouble(rect.size.height);
  runZunEvent("paint", p);
}

void CWindowCocoaContent_k4tzrw0e::viewDidMoveToWindow() {
  if (window()) updateTrackingAreaSize();
}

void CWindowCocoaContent_k4tzrw0e::updateTrackingAreaSize() {
  m_trackingRect = bounds();
  m_hasTrackingArea = true;
}

void CWindowCocoaContent_k4tzrw0e::viewDidChangeBackingProperties() {
  runZunEvent("update-pixel-size");
}

void CWindowCocoaContent_k4tzrw0e::mouseEntered(NSEvent*) {
  if (m_zunWindow && window()) window()->setAcceptsMouseMovedEvents(YES);
}

void CWindowCocoaContent_k4tzrw0e::mouseExited(NSEvent*) {
  if (!m_zunWindow) return;
  if (window()) window()->setAcceptsMouseMovedEvents(NO);
  runZunEvent("mouse-exit");
}

void CWindowCocoaContent_k4tzrw0e::mouseMoved(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonNone, false, true, false);
}
void CWindowCocoaContent_k4tzrw0e::mouseDown(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonL, true, false, false);
}
void CWindowCocoaContent_k4tzrw0e::mouseDragged(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonL, true, true, false);
}
void CWindowCocoaContent_k4tzrw0e::mouseUp(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonL, false, false, false);
}
void CWindowCocoaContent_k4tzrw0e::rightMouseDown(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonR, true, false, false);
}
void CWindowCocoaContent_k4tzrw0e::rightMouseDragged(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonR, true, true, false);
}
void CWindowCocoaContent_k4tzrw0e::rightMouseUp(NSEvent* e) {
  runZunMouseEvent(e, kCocoaButtonR, false, false, false);
}
void CWindowCocoaContent_k4tzrw0e::otherMouseDown(NSEvent* e) {
  runZunMouseEvent(e, int32_t(e->buttonNumber()), true, false, false);
}
void CWindowCocoaContent_k4tzrw0e::otherMouseUp(NSEvent* e) {
  runZunMouseEvent(e, int32_t(e->buttonNumber()), false, false, false);
}

void CWindowCocoaContent_k4tzrw0e::scrollWheel(NSEvent* e) {
  if (!(std::fabs(e->deltaY()) >= 0.01)) return;
  runZunMouseEvent(e, kCocoaButtonNone, false, false, true);
}

void CWindowCocoaContent_k4tzrw0e::putCursor(zun::CAttrMap& p) {
  CGEventRef now = CGEventCreate(nullptr);
  const CGPoint at = CGEventGetLocation(now);
  if (now) CFRelease(now);
  p.findOrInsert(zun::CString("x"))->value.setDouble(at.x);
  p.findOrInsert(zun::CString("y"))->value.setDouble(at.y);
}

void CWindowCocoaContent_k4tzrw0e::runZunMouseEvent(NSEvent* e, int32_t button, bool isDown,
                                                    bool isMove, bool isWheel) {
  if (!m_zunWindow) return;
  zun::CAttrMap p;
  const int64_t clicks = isWheel ? 0 : e->clickCount();
  if (button == kCocoaButtonL && isDown && (e->modifierFlags() & NSEventModifierFlagControl)) {
    setBool(p, "is-right-click-simulated", true);
    button = kCocoaButtonR;
  }
  if (isWheel) {
    setInt(p, "delta", e->deltaY() > 0 ? 1 : -1);
  } else if (!isMove) {
    setInt(p, "button", button);
    setBool(p, "is-button-down", isDown);
    setBool(p, "is-double-click", clicks > 0 && clicks % 2 == 0);
  }
  putCursor(p);
  const uint64_t held = NSEvent::pressedMouseButtons();
  setBool(p, "is-button-l", held & 1);
  setBool(p, "is-button-r", held & 2);
  putModifiers(p, e->modifierFlags());
  const char* name = isWheel ? "mouse-wheel" : isMove ? "mouse-move" : "mouse-button";
  if (button == 4 || button == 3) {
    setInt(p, "xbutton", button == 4 ? 1 : 2);
    name = "mouse-xbutton";
  }
  runZunEvent(name, p);
}

void CWindowCocoaContent_k4tzrw0e::keyDown(NSEvent* e) {
  if (!m_zunWindow) return;
  zun::CWindowRenderer* holder = nullptr;
  {
    zun::CKeyFocusHolder::CLock lock;
    holder = zun::CKeyFocusHolder::instance().holder();
  }
  if (!holder) return NSView::keyDown(e);
  if (holder != m_zunWindow) {
    if (CWindowCocoaContent_k4tzrw0e* other = contentViewOf(holder))
      if (other != this) other->keyDown(e);
    return;
  }
  // A dead key has no character: nothing to send.
  if (e->characters().empty()) return;
  const auto& chars = e->characters();
  uint32_t code = chars[0];
  // A character above the basic plane comes as a pair of UTF-16 units: one code point.
  if (code >= 0xD800 && code < 0xDC00 && chars.size() > 1 && chars[1] >= 0xDC00 && chars[1] < 0xE000)
    code = 0x10000 + ((code - 0xD800) << 10) + (uint32_t(chars[1]) - 0xDC00);
  if (uint32_t mapped = privateKeyCode(e->keyCode())) code = mapped;
  zun::CAttrMap p;
  putModifiers(p, e->modifierFlags());
  setInt(p, "keycode", int32_t(code));
  runZunEvent("key-press", p);
  if (window()) window()->flushBufferedKeyEvents();
}

void CWindowCocoaContent_k4tzrw0e::keyUp(NSEvent* e) {
  zun::CWindowRenderer* holder = nullptr;
  {
    zun::CKeyFocusHolder::CLock lock;
    holder = zun::CKeyFocusHolder::instance().holder();
  }
  if (!holder) NSView::keyUp(e);
}

CWindowCocoaContent_k4tzrw0e* CWindowCocoaContentDropFiles_k4tzrw0e::initZunWindow(
    zun::CWindowRenderer* renderer) {
  CWindowCocoaContent_k4tzrw0e::initZunWindow(renderer);
  registerForDraggedTypes({NSFilenamesPboardType});
  return this;
}

NSDragOperation CWindowCocoaContentDropFiles_k4tzrw0e::draggingEntered(NSDraggingInfo* info) {
  NSPasteboard* board = info ? info->draggingPasteboard() : nullptr;
  if (!board || !board->propertyListForType(NSFilenamesPboardType)) return NSDragOperationNone;
  return (info->draggingSourceOperationMask() & NSDragOperationCopy) ? NSDragOperationCopy
                                                                     : NSDragOperationNone;
}

BOOL CWindowCocoaContentDropFiles_k4tzrw0e::performDragOperation(NSDraggingInfo* info) {
  NSPasteboard* board = info ? info->draggingPasteboard() : nullptr;
  const std::vector<CFStringRef>* names =
      board ? board->propertyListForType(NSFilenamesPboardType) : nullptr;
  zun::CAttrMap p;
  int32_t count = 0;
  if (names)
    for (CFStringRef name : *names)
      p.findOrInsert(zun::CString::fromInt(count++))
          ->value.setLiteralString(zun::CSystem::fromCFStringJoined(name));
  setInt(p, "count", count);
  putCursor(p);
  runZunEvent("drop-files", p);
  return YES;
}

CWindowCocoa_k4tzrw0e* CWindowCocoa_k4tzrw0e::initZunWindow(zun::CWindowRenderer* renderer,
                                                            bool isPopupWindow, bool isMainWindow) {
  m_isPopupWindow = isPopupWindow;
  m_isMainWindow = isMainWindow;
  if (displaysWhenScreenProfileChanges()) setDisplaysWhenScreenProfileChanges(NO);
  setHasShadow(YES);
  const NSRect f = frame();
  CWindowCocoaContent_k4tzrw0e* view = renderer && renderer->getAttrBool("is-drop-files-enabled")
                                           ? CWindowCocoaContentDropFiles_k4tzrw0e::alloc()
                                           : CWindowCocoaContent_k4tzrw0e::alloc();
  view->initWithFrame(NSMakeRect(0, 0, f.size.width, f.size.height));
  view->initZunWindow(renderer);
  setContentView(view);
  makeFirstResponder(view);
  setReleasedWhenClosed(YES);
  objc_release(view);
  return this;
}
