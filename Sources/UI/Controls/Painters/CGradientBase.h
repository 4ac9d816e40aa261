#pragma once

// "ui:gradient-base": a vertical three-stop gradient over the view's area (top, middle,
// bottom), either painted as opaque colours or applied as a brightness factor to what
// lies beneath, weighted by the draw opacity. One value per row.

#include <cstdint>

#include "CView.h"

namespace zun {

class CGradientBase : public CView {
public:
  CGradientBase() = default;
  ~CGradientBase() override;
  static CObject* create();

  CError* init() override;
  void draw(CRenderSector& sector) override;

  // The factor (65536 = unchanged) of a row at t (0 top, 1 bottom) at draw opacity op,
  // never below 0.
  static int64_t rowFactor(double top, double center, double bottom, double t, double op);
  // One channel of colour mode at t, rounded half away from zero.
  static int32_t rowChannel(int32_t top, int32_t center, int32_t bottom, double t);

private:
  uint8_t m_top[3] = {0, 0, 0};
  uint8_t m_center[3] = {0, 0, 0};
  uint8_t m_bottom[3] = {0, 0, 0};
  bool m_colorMode = false;
  double m_multTop = 0.0;
  double m_multCenter = 0.0;
  double m_multBottom = 0.0;
};

}  // namespace zun
