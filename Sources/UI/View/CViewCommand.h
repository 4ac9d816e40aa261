#pragma once

// "ui:view-command": an action of the description bound to an event of its parent view:
// run an event on targets, change view states, set or toggle an attribute, reset a
// shared attribute; gated by conditions on the view's states.

#include "CObject.h"

namespace zun {

class CViewBaseState;

class CViewCommand : public CObject {
public:
  CViewCommand() = default;
  ~CViewCommand() override = default;

  CError* init() override;
  void detach() override;

  static CObject* create();

  CViewBaseState* view = nullptr;
};

}  // namespace zun
