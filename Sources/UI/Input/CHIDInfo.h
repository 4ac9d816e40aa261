#pragma once

// The window's record of the pointer, the mouse buttons and the modifier keys, kept in
// the window shared data. Positions are screen points with the origin at the top left
// of the main display. The pointer pair is the position as last read; the event pair is
// the position of the last mouse event or cursor warp, which drags read; the drag-start
// pair is set by the paint. Main thread only.

#include <cstdint>

#include "CArray.h"
#include "CAttrValue.h"

namespace zun {

class CHIDInfoUpdateHandler;

class CHIDInfo {
public:
  bool alt = false;       // Option
  bool ctrl = false;      // Command from the system, "is-ctrl" from event data
  bool left = false;
  bool right = false;
  bool shift = false;
  double pointerX = 0.0;
  double pointerY = 0.0;
  double eventX = 0.0;
  double eventY = 0.0;
  double dragStartX = 0.0;
  double dragStartY = 0.0;
  // The running drags (not owned).
  CArray<CHIDInfoUpdateHandler*, 8> handlers;

  // Modifiers and buttons from the system; withPosition also the pointer, and with
  // setStart the event position becomes the pointer position too.
  void readSystemState(bool withPosition, bool setStart);
  // Pointer from "x" and "y"; unless skipButtons, the buttons ("is-button-l",
  // "is-button-r") and the modifiers; the event position becomes the pointer position.
  void readEventParams(CAttrMap& data, bool skipButtons);
  // "is-alt", "is-ctrl", "is-shift".
  void readModifierParams(CAttrMap& data);

  // The handler list: each handler once.
  void addHandler(CHIDInfoUpdateHandler* handler);
  void removeHandler(CHIDInfoUpdateHandler* handler);
  // onHIDUpdate of every registered handler, in registration order.
  void notifyHandlers();
};

}  // namespace zun
