#pragma once

// "core:timer": sends "tick" at a fixed interval from the main event loop, always
// through the subscribers' bridges.

#include "CObject.h"
#include "CRunLoop.h"

namespace zun {

class CTimerQueued : public CObject {
public:
  CTimerQueued() = default;
  ~CTimerQueued() override = default;

  void deinit() override;
  virtual CError* attrFps(const CAttrValue& value);
  virtual CError* attrInterval(const CAttrValue& value);
  virtual CError* attrIsHighPrecision(const CAttrValue& value);

  CError* initTimer();
  void removeTimer();
  static void onTimer(EventLoopTimerRef timer, void* userData);

  double interval() const { return m_interval; }
  bool isInstalled() const { return m_installed; }

  static CObject* create();
  static void registerHandlers(CClassInfo* info);

private:
  CError* setInterval(double interval);

  double m_interval = 0.0;
  uint8_t m_installed = 0;
  EventLoopTimerUPP m_timerProc = nullptr;
  EventLoopTimerRef m_timer = nullptr;
};

}  // namespace zun
