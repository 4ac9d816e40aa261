#include "CHIDInfo.h"

#include "CAttrMapValues.h"
#include "CGEvent.h"
#include "CHIDInfoUpdateHandler.h"
#include "CarbonEvents.h"

namespace zun {

void CHIDInfo::readSystemState(bool withPosition, bool setStart) {
  if (withPosition) {
    CGEventRef event = CGEventCreate(nullptr);
    const CGPoint p = CGEventGetLocation(event);
    CFRelease(event);
    pointerX = p.x;
    pointerY = p.y;
    if (setStart) {
      eventX = pointerX;
      eventY = pointerY;
    }
  }
  const UInt32 keys = GetCurrentKeyModifiers();
  alt = (keys >> optionKeyBit) & 1;
  ctrl = (keys >> cmdKeyBit) & 1;
  shift = (keys >> shiftKeyBit) & 1;
  const UInt32 buttons = GetCurrentButtonState();
  left = buttons & 1;
  right = (buttons >> 1) & 1;
}

void CHIDInfo::readEventParams(CAttrMap& data, bool skipButtons) {
  pointerX = attrDouble(data, "x");
  pointerY = attrDouble(data, "y");
  if (!skipButtons) {
    left = attrBool(data, "is-button-l");
    right = attrBool(data, "is-button-r");
    readModifierParams(data);
  }
  eventX = pointerX;
  eventY = pointerY;
}

void CHIDInfo::readModifierParams(CAttrMap& data) {
  alt = attrBool(data, "is-alt");
  ctrl = attrBool(data, "is-ctrl");
  shift = attrBool(data, "is-shift");
}

void CHIDInfo::addHandler(CHIDInfoUpdateHandler* handler) {
  for (CHIDInfoUpdateHandler* h : handlers)
    if (h == handler) return;
  handlers.add(handler);
}

void CHIDInfo::removeHandler(CHIDInfoUpdateHandler* handler) {
  for (int32_t i = 0; i < handlers.count(); ++i)
    if (handlers[i] == handler) {
      handlers.removeAt(i);
      return;
    }
}

void CHIDInfo::notifyHandlers() {
  // A handler may leave the list while it is told.
  for (int32_t i = 0; i < handlers.count(); ++i) {
    CHIDInfoUpdateHandler* h = handlers[i];
    h->onHIDUpdate();
    if (i < handlers.count() && handlers[i] != h) --i;
  }
}

}  // namespace zun
