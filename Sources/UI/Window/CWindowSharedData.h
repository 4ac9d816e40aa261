#pragma once

// "ui:window-shared-data": the state shared by all windows of one editor, found at
// "ui.window-shared-data": the list of the editor's windows and the update-timer groups,
// one per interval.

#include <cstdint>

#include "CMap.h"
#include "CObject.h"
#include "CStringList.h"

namespace zun {

class CUpdateTimer;
class CUpdateTimerGroup;

class CWindowSharedData : public CObject {
public:
  CWindowSharedData() = default;
  ~CWindowSharedData() override = default;

  static CObject* create();

  // Finds or makes the group of the timer's interval and adds the timer.
  CError* addUpdateTimer(CUpdateTimer* timer);
  // Takes the timer from its group; a group left empty dies.
  void removeUpdateTimer(CUpdateTimer* timer);

  // Full names of the editor's window renderers, in the order they registered.
  CStringList windows;
  CMap<int32_t, CUpdateTimerGroup*> timerGroups;
};

}  // namespace zun
