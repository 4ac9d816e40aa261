#pragma once

// "ui:status-line-controller": the frame of the hint line; when the pointer enters it,
// it jumps to the opposite edge of the window ("bottom" <-> "top") so that it never
// covers what the user points at. The description lays it over the other views, so the
// jump moves nothing else.

#include "CFrame.h"

namespace zun {

class CStatusLineController : public CFrame {
public:
  CStatusLineController() = default;
  ~CStatusLineController() override;
  static CObject* create();

  CError* onMouseEnter() override;
};

}  // namespace zun
