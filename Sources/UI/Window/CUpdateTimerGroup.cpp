#include "CUpdateTimerGroup.h"

#include "CClassRegistration.h"
#include "CUpdateTimer.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CUpdateTimerGroup";

int32_t timerIndexOf(const CArray<CUpdateTimer*, 8>& list, CUpdateTimer* timer) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list[i] == timer) return i;
  return -1;
}

}  // namespace

CObject* CUpdateTimerGroup::create() {
  return poolNew<CUpdateTimerGroup>();
}

void CUpdateTimerGroup::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CUpdateTimerGroup, kPath, CRegErrors::kPassed> r(info);
  r.handler<&CUpdateTimerGroup::onSystemTimerTick>("system-timer-tick");
}

void CUpdateTimerGroup::deinit() {
  // Dying with the shared data: its map must not keep pointing here.
  if (auto* data = dynamic_cast<CWindowSharedData*>(getParent())) {
    for (auto* node = data->timerGroups.first(); node; node = data->timerGroups.next(node)) {
      if (node->value == this) {
        data->timerGroups.removeNode(node);
        break;
      }
    }
  }
  timers.clear();
  firing = nullptr;
  CObject::deinit();
}

CError* CUpdateTimerGroup::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  const int32_t ms = getAttrInt("interval");
  CAttrMap creation;
  creation.findOrInsert(CString("interval"))->value.setDouble(ms * 0.001);
  CObject* timer = nullptr;
  if (CError* e = createChild(&timer, getAttrString("timer-tag"), CString("system-timer"), true,
                              &creation, nullptr))
    return ZUN_LOCATION(kPath, e, getFullName());
  listenObject(timer->getFullName(), CString("tick"), CString("system-timer-tick"));
  return nullptr;
}

void CUpdateTimerGroup::addTimer(CUpdateTimer* timer) {
  int32_t at = 0;
  while (at < timers.count() && timers[at]->order > timer->order) ++at;
  timers.add(timer);
  for (int32_t i = timers.count() - 1; i > at; --i) timers[i] = timers[i - 1];
  timers[at] = timer;
}

void CUpdateTimerGroup::removeTimer(CUpdateTimer* timer) {
  const int32_t i = timerIndexOf(timers, timer);
  if (i >= 0) timers.removeAt(i);
  if (firing) {
    const int32_t j = timerIndexOf(*firing, timer);
    if (j >= 0) firing->removeAt(j);
    if (firing->isEmpty()) firing = nullptr;
  }
}

CError* CUpdateTimerGroup::onSystemTimerTick() {
  if (timers.isEmpty()) return nullptr;
  CArray<CUpdateTimer*, 8> copy;
  for (CUpdateTimer* t : timers) copy.add(t);
  firing = &copy;
  ticking = true;
  CError* error = nullptr;
  // The list is highest order first: fire from the end.
  while (firing && !copy.isEmpty()) {
    CUpdateTimer* timer = copy[copy.count() - 1];
    copy.removeAt(copy.count() - 1);
    if (copy.isEmpty()) firing = nullptr;
    if (CError* e = timer->fire()) {
      error = ZUN_LOCATION(kPath, e, getFullName());
      break;
    }
  }
  firing = nullptr;
  ticking = false;
  // A handler removed the last timer: the group could not die while it was firing.
  if (orphaned) destroy();
  return error;
}

}  // namespace zun
