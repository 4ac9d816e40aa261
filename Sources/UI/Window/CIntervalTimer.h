#pragma once

// "ui:interval-timer": sends "tick" on the first frame of its window at least "interval"
// seconds after the last tick. It rides on the window's "render" event, so its
// resolution is one frame; below the window shared data, with no view above it, on the
// main window's.

#include <cstdint>

#include "CObject.h"

namespace zun {

class CIntervalTimer : public CObject {
public:
  CIntervalTimer();
  ~CIntervalTimer() override = default;

  CError* initChilds() override;
  virtual CError* attrInterval(CAttrValue& value);
  virtual CError* onUpdateTimer();

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  double interval = 0.0;
  uint64_t lastTick = 0;
};

}  // namespace zun
