#pragma once

// The third base of every view: the pointer, key and focus events, whose default
// handlers run the commands bound to them and keep the "hover" state, and the flags
// input routing reads.

#include "CViewBaseState.h"

namespace zun {

class CViewBaseCtlEvents : public CViewBaseState {
public:
  CViewBaseCtlEvents() = default;
  ~CViewBaseCtlEvents() override = default;

  CError* init() override;

  virtual CError* attrIsClickThrough(CAttrValue& value);
  virtual CError* onBlur();
  virtual CError* onFocus(CAttrMap& data);
  virtual CError* onKeyPress(CAttrMap& data);
  virtual CError* onKeyRelease(CAttrMap& data);
  // The window sends a cancel when the release of a press goes to another view: a view
  // that follows a gesture from its press ends it there (endGesture), then the commands
  // bound to the cancel run.
  virtual CError* onMouseCancel();
  virtual CError* onMouseCancelR();
  virtual CError* onMouseEnter();
  virtual CError* onMouseEnterTop();
  virtual CError* onMouseExit();
  virtual CError* onMouseExitTop();
  virtual CError* onMouseTopExit();
  virtual CError* onMouseMove(CAttrMap& data);
  virtual CError* onMousePress(CAttrMap& data);
  virtual CError* onMousePressR(CAttrMap& data);
  virtual CError* onMouseRelease(CAttrMap& data);
  virtual CError* onMouseReleaseR(CAttrMap& data);
  virtual CError* onMouseWheel(CAttrMap& data);
  virtual CError* onMouseXButtonPress(CAttrMap& data);
  virtual CError* onMouseXButtonRelease(CAttrMap& data);

  // Tells the view's window to drop its key focus.
  CError* releaseKeyFocus();

  static void registerHandlers(CClassInfo* info);

  bool clickThrough = false;
  bool focusable = false;
  bool intercepting = false;
  bool interceptingAllowChilds = false;
  bool interceptingHoverOther = false;

protected:
  CError* commands(const char* eventName, CAttrMap* data);
  // Ends what the press of the left (right false) or another button started, as the
  // release would, when the release went elsewhere; the default has nothing to end.
  virtual CError* endGesture(bool right);
};

}  // namespace zun
