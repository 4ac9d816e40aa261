#pragma once

// Objects told when the window moves the pointer itself (a running drag), registered in
// the window's CHIDInfo for as long as they need it.

#include "CCheckedObject.h"

namespace zun {

class CHIDInfoUpdateHandler : public CCheckedObject {
public:
  virtual ~CHIDInfoUpdateHandler() = default;
  // The window moved the pointer; the new position is in the HID record.
  virtual void onHIDUpdate() = 0;
};

}  // namespace zun
