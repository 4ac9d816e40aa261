#pragma once

// Pointer and key input for the editor tests: the window's pointer record a control reads,
// the data of a pointer event sent to a view, and clicks and keys through the native
// window stand-in (window points, bottom-left origin as the platform has them).

#include <cstdint>
#include <string>

#include "CAttrValue.h"
#include "NSEvent.h"
#include "TestTree.h"

namespace zun {
class CHIDInfo;
}

namespace zun::test {

// Where the next pointer event happens, in screen points: the event's place and the
// pointer's alike, as the window's input record keeps them.
void pointerAt(CHIDInfo& hid, double x, double y);
// The same, moved by (dx, dy) from the last event's place.
void pointerBy(CHIDInfo& hid, double dx, double dy);

// The data of a pointer event at (x, y) in the view, with more keys typed from their text.
CAttrMap pointerData(double x, double y, const CTreeAttrs& more = {});

// A left click at (x, y): the pointer moves there, presses (clicks of a multiple click)
// and releases.
void clickAt(NSWindow* window, double x, double y, int64_t clicks = 1);
// A key pressed and let go, with its characters.
void typeKey(NSWindow* window, uint16_t keyCode, const std::u16string& characters,
             NSEventModifierFlags modifiers = 0);

}  // namespace zun::test
