#pragma once

// "ui:view-state": a named state of its parent view and the attribute values the view
// takes while the state is active.

#include "CObject.h"

namespace zun {

class CViewBaseState;

class CViewState : public CObject {
public:
  CViewState() = default;
  ~CViewState() override = default;

  CError* initChilds() override;
  void detach() override;

  static CObject* create();

  CString stateName;
  CViewBaseState* view = nullptr;
};

}  // namespace zun
