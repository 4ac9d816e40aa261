#pragma once

// "ui:button-ok": a button that confirms an action by showing "ok-title" in place of its
// title for at least "ok-title-timeout" seconds, with its width held so that the button
// keeps its size; a child interval timer "ok-wait-timer" ends the show at the first
// window render after the timeout.

#include "CButton.h"

namespace zun {

class CIntervalTimer;

class CButtonOK : public CButton {
public:
  CButtonOK() = default;
  ~CButtonOK() override;
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // --- Own operations (in slot order) -------------------------------------------------
  virtual CError* onHideOkTitle();
  virtual CError* onShowOkTitle();

  bool isOkTitleShown() const { return m_shown; }

private:
  bool m_shown = false;
  CString m_savedTitle;
  CString m_savedWidth;
  CTarget<CIntervalTimer*> m_timer;
};

}  // namespace zun
