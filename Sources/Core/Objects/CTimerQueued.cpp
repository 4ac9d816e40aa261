#include "CTimerQueued.h"

#include <algorithm>
#include <cmath>

#include "CClassRegistration.h"

namespace zun {

namespace {
constexpr const char* kPath = "Sources/Core/CTimerQueued";
constexpr const char* kHeader = "Sources/Core/CTimerQueued";
}  // namespace

CObject* CTimerQueued::create() {
  return poolNew<CTimerQueued>();
}

void CTimerQueued::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CTimerQueued, kHeader> r(info);
  r.setter<&CTimerQueued::attrFps>("fps");
  r.setter<&CTimerQueued::attrInterval>("interval");
  r.setter<&CTimerQueued::attrIsHighPrecision>("is-high-precision");
}

CError* CTimerQueued::setInterval(double interval) {
  const double old = m_interval;
  if (std::fabs(interval - old) <= (std::fabs(old) + std::fabs(interval)) * 2.2204461e-16)
    return nullptr;
  m_interval = interval;
  if (CError* e = initTimer()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTimerQueued::attrFps(const CAttrValue& value) {
  // The stored value caches its double form.
  const double f = const_cast<CAttrValue&>(value).getDouble();
  // NaN compares false everywhere, so it takes the slowest rate like 0 does.
  const double interval = !(f >= 0.001) ? 1000.0 : 1.0 / std::min(f, 1000.0);
  return setInterval(interval);
}

CError* CTimerQueued::attrInterval(const CAttrValue& value) {
  const double v = const_cast<CAttrValue&>(value).getDouble();
  return setInterval(!(v >= 0.001) ? 0.001 : v);
}

CError* CTimerQueued::attrIsHighPrecision(const CAttrValue&) {
  return nullptr;
}

CError* CTimerQueued::initTimer() {
  removeTimer();
  if (m_interval <= 0) return nullptr;
  m_timerProc = &CTimerQueued::onTimer;
  const OSStatus status = InstallEventLoopTimer(GetMainEventLoop(), m_interval, m_interval,
                                                m_timerProc, this, &m_timer);
  if (status != 0) {
    CString code;
    CString::fromInt16(code, static_cast<int16_t>(status & 0xffff), 0, 10);
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CTimerQueued_initTimer_createTimer Timer creation "
                                "error %1."),
                        code);
  }
  m_installed = 1;
  return nullptr;
}

void CTimerQueued::removeTimer() {
  if (!m_installed) return;
  RemoveEventLoopTimer(m_timer);
  m_timer = nullptr;
  m_installed = 0;
}

void CTimerQueued::deinit() {
  removeTimer();
  CObject::deinit();
}

void CTimerQueued::onTimer(EventLoopTimerRef, void* userData) {
  if (CError* e = static_cast<CTimerQueued*>(userData)->sendEvent(CString("tick"), true)) {
    CError::log(e);
    CError::free(e);
  }
}

}  // namespace zun
