#pragma once

// "ui:color-fill": fills the visible area with the view's colour at its draw opacity;
// with its own ramp once someone built its shades (the colour picker's hue), whatever the
// colour; without colour slots, with its own ramp too, which has no shades until then and
// so paints white.

#include "CColor.h"
#include "CView.h"

namespace zun {

class CColorFill : public CView {
public:
  CColorFill() = default;
  ~CColorFill() override;
  static CObject* create();

  void draw(CRenderSector& sector) override;
  // The ramp the fill paints in once it has shades, or while it has no colour slots (the
  // colour picker builds its hue into it).
  CColorRamp& ownRamp() { return m_ownRamp; }

private:
  CColorRamp m_ownRamp;
};

}  // namespace zun
