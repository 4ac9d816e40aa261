#pragma once

// "ui:update-timer-group": the update timers of one interval, fired one after the other
// at each tick of the group's own system timer (its child "system-timer").

#include "CArray.h"
#include "CObject.h"

namespace zun {

class CUpdateTimer;

class CUpdateTimerGroup : public CObject {
public:
  CUpdateTimerGroup() = default;
  ~CUpdateTimerGroup() override = default;

  CError* init() override;
  void deinit() override;
  virtual CError* onSystemTimerTick();

  // Keeps the list in descending order; a new timer goes before equal orders.
  void addTimer(CUpdateTimer* timer);
  // Also takes the timer out of a running tick.
  void removeTimer(CUpdateTimer* timer);
  bool isEmpty() const { return timers.isEmpty(); }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  CArray<CUpdateTimer*, 8> timers;
  // The timers still to fire in the running tick; null outside a tick.
  CArray<CUpdateTimer*, 8>* firing = nullptr;
  bool ticking = false;
  // Emptied during its own tick: the tick destroys the group when it ends.
  bool orphaned = false;
};

}  // namespace zun
