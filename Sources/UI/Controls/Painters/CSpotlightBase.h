#pragma once

// "ui:spotlight-base": an overlay that blends what lies beneath it toward one palette
// colour with a soft round spot; the strength falls off from the centre by a rational
// approximation of e^-t, kept in a 101-entry table rebuilt only when the peak alpha
// changes. Per pixel: one squared distance, one interpolated lookup, three integer blends.

#include <cstdint>

#include "CView.h"

namespace zun {

class CSpotlightBase : public CView {
public:
  CSpotlightBase() = default;
  ~CSpotlightBase() override;
  static CObject* create();

  CError* init() override;
  CError* handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) override;
  void draw(CRenderSector& sector) override;
  bool prepare() override;

  static constexpr int32_t kTableSize = 101;
  static constexpr double kLastEntry = 0.0017196962734455372;
  // The falloff at table index i (f(0) = 1).
  static double falloff(int32_t i);
  // Table index of a pixel at squared distance r2 from the centre.
  static double tableIndex(double r2, double radius);

  double centerX() const { return m_centerX; }
  double centerY() const { return m_centerY; }
  double radius() const { return m_radius; }
  double tableAt(int32_t i) const { return m_table[i]; }

private:
  void updateGeometry();
  // A length from its text: "30%" of reference, else layout units times the window scale.
  double length(const CString& text, double reference) const;

  double m_table[kTableSize] = {};
  double m_brightness = 0.0;
  double m_centerX = 0.5;
  double m_centerY = 0.5;
  CColorRamp* m_color = nullptr;
  bool m_geometryDirty = true;
  double m_radius = 0.0;
  bool m_centerOnWindow = false;
  double m_lastPeak = -1.0;
};

}  // namespace zun
