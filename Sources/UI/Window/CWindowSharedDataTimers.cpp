#include "CUpdateTimer.h"
#include "CUpdateTimerGroup.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/UI/CWindowSharedData";
}

CError* CWindowSharedData::addUpdateTimer(CUpdateTimer* timer) {
  CUpdateTimerGroup* group = nullptr;
  if (auto* node = timerGroups.find(timer->interval)) {
    group = node->value;
  } else {
    CAttrMap creation;
    creation.findOrInsert(CString("interval"))->value.setInt(timer->interval);
    if (CError* e = createChild(&group, CString("ui:update-timer-group"), CString("group-timer"),
                                true, &creation, nullptr))
      return ZUN_LOCATION(kPath, e, getFullName());
    timerGroups.findOrInsert(timer->interval)->value = group;
  }
  group->addTimer(timer);
  return nullptr;
}

void CWindowSharedData::removeUpdateTimer(CUpdateTimer* timer) {
  auto* node = timerGroups.find(timer->interval);
  if (!node) return;
  CUpdateTimerGroup* group = node->value;
  group->removeTimer(timer);
  if (!group->isEmpty()) return;
  timerGroups.removeNode(node);
  if (group->ticking)
    group->orphaned = true;
  else
    group->destroy();
}

}  // namespace zun
