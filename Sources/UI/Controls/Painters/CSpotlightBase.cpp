#include "CSpotlightBase.h"

#include <algorithm>
#include <cmath>

#include "CColorLookup.h"
#include "CSectorMap.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CSpotlightBase";
constexpr double kA = 11.768513091756;
constexpr double kB = 0.7445819484211781;
constexpr double kC = 5.82967906616499;
constexpr double kIndexScale = 14.285714285714285;  // 1 / 0.07
constexpr double kSpotlightEpsilon = 2.220446e-16;

double number(const CString& text) {
  bool ok = false;
  const double v = text.isWide() ? CString::parseDouble(text.wideData(), &ok)
                                 : CString::parseDouble(text.narrowData(), &ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

}  // namespace

CSpotlightBase::~CSpotlightBase() = default;

CObject* CSpotlightBase::create() {
  return poolNew<CSpotlightBase>();
}

double CSpotlightBase::falloff(int32_t i) {
  const double t = 0.07 * i;
  return (kA - t) / (kA + kB * i + (t * t + kC) * t * t);
}

double CSpotlightBase::tableIndex(double r2, double radius) {
  const double s = 1.5 / radius;
  return r2 * s * s * kIndexScale;
}

CError* CSpotlightBase::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_centerX = m_centerY = 0.5;
  m_geometryDirty = true;
  m_radius = 0.0;
  m_lastPeak = -1.0;
  m_brightness = getAttrDouble("brightness");
  CColorLookup* palette =
      rootCView && rootCView->colorTable ? rootCView->colorTable->palette : nullptr;
  m_color = palette ? palette->getColor(getAttrString("color"), 0.0) : nullptr;
  m_centerOnWindow = getAttrBool("use-window-size-center");
  return nullptr;
}

CError* CSpotlightBase::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  m_geometryDirty = true;
  return nullptr;
}

double CSpotlightBase::length(const CString& text, double reference) const {
  if (text.length() > 0 && text.at(text.length() - 1) == '%')
    return parsePercent(text) * reference;
  return number(text) * windowScale();
}

void CSpotlightBase::updateGeometry() {
  const CView* reference = m_centerOnWindow && rootCView ? rootCView : this;
  m_centerX = length(getAttrString("center-x"), reference->lastTotal.width);
  m_centerY = length(getAttrString("center-y"), reference->lastTotal.height);
  m_centerX += length(getAttrString("offset-x"), lastTotal.x);
  m_centerY += length(getAttrString("offset-y"), lastTotal.y);
  m_radius = length(getAttrString("radius"), std::max(lastTotal.width, lastTotal.height));
}

bool CSpotlightBase::prepare() {
  if (m_geometryDirty) {
    m_geometryDirty = false;
    updateGeometry();
  }
  // Above 1 the byte blend would overshoot and wrap: the peak stays within 0..32768.
  double peak = m_color ? m_color->opacity * 32768.0 * m_brightness : 0.0;
  peak = std::isfinite(peak) ? std::clamp(peak, 0.0, 32768.0) : 0.0;
  if (std::fabs(m_lastPeak - peak) >
      (std::fabs(peak) + std::fabs(m_lastPeak)) * kSpotlightEpsilon) {
    m_lastPeak = peak;
    for (int32_t i = 0; i < kTableSize - 1; ++i) m_table[i] = peak * falloff(i);
    m_table[kTableSize - 1] = peak * kLastEntry;
  }
  return true;
}

void CSpotlightBase::draw(CRenderSector& sector) {
  // Without a colour or a usable radius there is no spot to draw.
  if (!m_color || !(m_radius > 0.0) || !std::isfinite(m_radius)) return;
  int32_t sr = 255, sg = 255, sb = 255;
  if (m_color->shades) {
    const CPixel32& s = m_color->shades[255];
    sr = s.red;
    sg = s.green;
    sb = s.blue;
  }
  const CRect32& clip = sector.clipRect;
  if (clip.width <= 0 || clip.height <= 0) return;
  const double cx = lastTotal.x + m_centerX;
  const double cy = lastTotal.y + m_centerY;
  const double s = 1.5 / m_radius;
  const double k = s * s * kIndexScale;
  CLinearBitmap* target = sector.currentTarget;
  for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
    const double dy = (y + sector.windowRect.y) - cy;
    const double dy2 = dy * dy;
    CPixel32* row = target->row(y);
    for (int32_t x = clip.x; x < clip.x + clip.width; ++x) {
      const double dx = (x + sector.windowRect.x) - cx;
      const double d = (dx * dx + dy2) * k;
      double v = m_table[kTableSize - 1];
      if (d < 100.0) {
        const int32_t i = int32_t(d);
        v = m_table[i] + (m_table[i + 1] - m_table[i]) * (d - i);
      }
      const int32_t alpha = int32_t(v);
      CPixel32& p = row[x];
      p.red = uint8_t(p.red + (((sr - p.red) * alpha) >> 15));
      p.green = uint8_t(p.green + (((sg - p.green) * alpha) >> 15));
      p.blue = uint8_t(p.blue + (((sb - p.blue) * alpha) >> 15));
    }
  }
}

}  // namespace zun
