#include "CUpdateTimer.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CUpdateTimer";

CWindowSharedData* findSharedData(CObject* from) {
  return dynamic_cast<CWindowSharedData*>(from->findObject(CString("ui.window-shared-data")));
}

}  // namespace

CObject* CUpdateTimer::create() {
  return poolNew<CUpdateTimer>();
}

void CUpdateTimer::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CUpdateTimer, kPath> r(info);
  r.setter<&CUpdateTimer::attrFps>("fps");
  r.setter<&CUpdateTimer::attrInterval>("interval");
}

CError* CUpdateTimer::init() {
  if (CError* e = CObject::init()) return e;
  order = getAttrInt("order-asc");
  return nullptr;
}

void CUpdateTimer::deinit() {
  if (CWindowSharedData* data = findSharedData(this)) data->removeUpdateTimer(this);
  CObject::deinit();
}

CError* CUpdateTimer::attrFps(CAttrValue& value) {
  double fps = value.getDouble();
  // NaN takes the slowest rate, like 0.
  fps = !(fps >= 0.001) ? 0.001 : std::min(fps, 1000.0);
  return registerTimer(int32_t(std::round(1000.0 / fps)));
}

CError* CUpdateTimer::attrInterval(CAttrValue& value) {
  const double seconds = value.getDouble();
  // Out-of-range and NaN periods end up at the fastest rate rather than overflowing.
  const double ms = std::round(seconds * 1000.0);
  return registerTimer(ms >= 2.0 && ms < 2147483647.0 ? int32_t(ms) : ms >= 2.0 ? INT32_MAX : 1);
}

CError* CUpdateTimer::registerTimer(int32_t newInterval) {
  if (newInterval < 2) newInterval = 1;
  if (newInterval == interval) return nullptr;
  // Without the shared data (an editor always makes it first) the timer stays idle.
  CWindowSharedData* data = findSharedData(this);
  if (!data) return nullptr;
  data->removeUpdateTimer(this);
  interval = newInterval;
  if (CError* e = data->addUpdateTimer(this)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CUpdateTimer::fire() {
  return sendEvent(CString("tick"), false);
}

}  // namespace zun
