#pragma once

// Event bridges: an interface that carries a copy of an event to the thread that made
// the bridge, and the tree object that runs such copies there.

#include "CAttrValue.h"
#include "CCheckedObject.h"
#include "CObject.h"

namespace zun {

class CError;

class CObjectEventBridge : public CCheckedObject {
public:
  virtual ~CObjectEventBridge() = default;
  // Carries a copy of data to the bridge's thread. An error when the copy cannot be
  // delivered (the bridge or its thread is gone).
  virtual CError* postEvent(CAttrMap& data) = 0;
};

class CObjectEventBridgeHandler : public CObject {
public:
  // Runs one delivered copy on its listener, when that listener still exists.
  virtual CError* runBridgedEvent(CAttrMap& data);
};

}  // namespace zun
