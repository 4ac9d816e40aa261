#include "CIntervalTimer.h"

#include <cmath>

#include "CClassRegistration.h"
#include "CLog.h"
#include "CView.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "ClockNsec.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CIntervalTimer";

uint64_t now() {
  return clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
}

}  // namespace

CIntervalTimer::CIntervalTimer() : lastTick(now()) {}

CObject* CIntervalTimer::create() {
  return poolNew<CIntervalTimer>();
}

void CIntervalTimer::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CIntervalTimer, kPath> r(info);
  r.setter<&CIntervalTimer::attrInterval>("interval");
  r.handler<&CIntervalTimer::onUpdateTimer>("update-timer");
}

CError* CIntervalTimer::attrInterval(CAttrValue& value) {
  const double v = value.getDouble();
  interval = std::isfinite(v) ? v : 0.0;
  return nullptr;
}

CError* CIntervalTimer::initChilds() {
  if (CError* e = CObject::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  CView* view = nullptr;
  CWindowSharedData* shared = nullptr;
  for (CObject* o = getParent(); o && !view; o = o->getParent()) {
    view = dynamic_cast<CView*>(o);
    if (!shared) shared = dynamic_cast<CWindowSharedData*>(o);
  }
  if (!view) {
    // The editor's own services (the window opener's retry) have no view above them: they
    // ride on the frames of the main window, which lives as long as the editor.
    if (CWindowRenderer* window = shared ? shared->getMainWindow() : nullptr)
      listenObject(window->getFullName(), CString("render"), CString("update-timer"));
    return nullptr;
  }
  if (CWindowRenderer* window = view->getWindow()) {
    listenObject(window->getFullName(), CString("render"), CString("update-timer"));
    return nullptr;
  }
  const CByteBuffer name = getFullName().toUTF8();
  CConsole::printLine("No parent CView for the interval timer! // %s",
                      reinterpret_cast<const char*>(name.data()));
  return nullptr;
}

CError* CIntervalTimer::onUpdateTimer() {
  const uint64_t t = now();
  if (double(t - lastTick) * 1e-9 < interval) return nullptr;
  lastTick = t;
  if (CError* e = sendEvent(CString("tick"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
