#include "EditorInput.h"

#include "CHIDInfo.h"

namespace zun::test {

void pointerAt(CHIDInfo& hid, double x, double y) {
  hid.eventX = hid.pointerX = x;
  hid.eventY = hid.pointerY = y;
}

void pointerBy(CHIDInfo& hid, double dx, double dy) {
  pointerAt(hid, hid.eventX + dx, hid.eventY + dy);
}

CAttrMap pointerData(double x, double y, const CTreeAttrs& more) {
  CAttrMap data;
  data.findOrInsert(CString("x"))->value.setDouble(x);
  data.findOrInsert(CString("y"))->value.setDouble(y);
  for (const auto& [key, value] : more)
    data.findOrInsert(CString(key.c_str()))->value.setFromString(CString(value.c_str()));
  return data;
}

void clickAt(NSWindow* window, double x, double y, int64_t clicks) {
  NSInputStandIn::move(window, x, y, 0);
  NSInputStandIn::press(window, x, y, 0, 0, clicks);
  NSInputStandIn::release(window, x, y, 0, 0);
}

void typeKey(NSWindow* window, uint16_t keyCode, const std::u16string& characters,
             NSEventModifierFlags modifiers) {
  NSInputStandIn::key(window, true, keyCode, characters, modifiers);
  NSInputStandIn::key(window, false, keyCode, characters, modifiers);
}

}  // namespace zun::test
