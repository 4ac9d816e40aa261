#pragma once

// "ui:color-fill": fills the visible area with the view's colour at its draw opacity;
// without colour slots, with its own ramp, which has no shades and so paints white.

#include "CColor.h"
#include "CView.h"

namespace zun {

class CColorFill : public CView {
public:
  CColorFill() = default;
  ~CColorFill() override;
  static CObject* create();

  void draw(CRenderSector& sector) override;
  // The ramp the fill paints in while it has no colour slots (the colour picker's hue).
  CColorRamp& ownRamp() { return m_ownRamp; }

private:
  CColorRamp m_ownRamp;
};

}  // namespace zun
