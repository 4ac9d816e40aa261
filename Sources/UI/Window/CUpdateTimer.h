#pragma once

// "ui:update-timer": a periodic "tick" on the main thread. Timers of one interval share
// one group (and so one system timer) and fire together in ascending "order-asc".

#include <cstdint>

#include "CObject.h"

namespace zun {

class CUpdateTimer : public CObject {
public:
  CUpdateTimer() = default;
  ~CUpdateTimer() override = default;

  CError* init() override;
  void deinit() override;
  virtual CError* attrFps(CAttrValue& value);
  virtual CError* attrInterval(CAttrValue& value);

  // Moves the timer to the group of interval (ms; below 2 counts as 1).
  CError* registerTimer(int32_t interval);
  // Sends "tick" to the listeners.
  virtual CError* fire();

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // Milliseconds of the group it is in; -1 until the first registration.
  int32_t interval = -1;
  int32_t order = 0;
};

}  // namespace zun
