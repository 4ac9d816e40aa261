#pragma once

// "ui:mouse-move-notifier": an invisible view that re-sends each mouse event it gets as a
// configurable event of a target view, and optionally passes the incoming event to its
// parent first. It does none of the view's own handling of these events.

#include "CTarget.h"
#include "CView.h"

namespace zun {

class CMouseMoveNotifier : public CView {
public:
  CMouseMoveNotifier() = default;
  ~CMouseMoveNotifier() override;
  static CObject* create();

  CError* init() override;
  CError* onMouseCancel() override;
  CError* onMouseCancelR() override;
  CError* onMouseEnter() override;
  CError* onMouseEnterTop() override;
  CError* onMouseExit() override;
  CError* onMouseExitTop() override;
  CError* onMouseTopExit() override;
  CError* onMouseMove(CAttrMap& data) override;
  CError* onMousePress(CAttrMap& data) override;
  CError* onMousePressR(CAttrMap& data) override;
  CError* onMouseRelease(CAttrMap& data) override;
  CError* onMouseReleaseR(CAttrMap& data) override;
  CError* onMouseWheel(CAttrMap& data) override;
  CError* onMouseXButtonPress(CAttrMap& data) override;
  CError* onMouseXButtonRelease(CAttrMap& data) override;

  enum EEvent : int32_t {
    kCancel, kCancelR, kEnter, kEnterTop, kExit, kExitTop, kTopExit, kMove, kPress, kPressR,
    kRelease, kReleaseR, kWheel, kXButtonPress, kXButtonRelease, kEventCount
  };

private:
  CError* forwardEvent(EEvent event);
  CError* forwardEventWithData(EEvent event, CAttrMap& data);
  CError* forward(EEvent event, CAttrMap* data);

  CString m_names[kEventCount];
  CView* m_parent = nullptr;
  CTarget<CView*> m_target;
};

}  // namespace zun
