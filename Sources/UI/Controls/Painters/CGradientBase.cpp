#include "CGradientBase.h"

#include <algorithm>
#include <cmath>

#include "CSectorMap.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CGradientBase";
constexpr double kEpsilon = 2.220446e-16;

void readColor(CObject* o, const CString& name, uint8_t out[3]) {
  const int32_t v = o->getAttrString(name).toInt(0);
  out[0] = uint8_t((v >> 16) & 0xff);
  out[1] = uint8_t((v >> 8) & 0xff);
  out[2] = uint8_t(v & 0xff);
}

}  // namespace

CGradientBase::~CGradientBase() = default;

CObject* CGradientBase::create() {
  return poolNew<CGradientBase>();
}

CError* CGradientBase::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_colorMode = getAttrBool("is-rgb-mode");
  m_multTop = getAttrDouble("mult-top");
  m_multCenter = getAttrDouble("mult-center");
  m_multBottom = getAttrDouble("mult-bottom");
  readColor(this, CString("color-top"), m_top);
  readColor(this, CString("color-center"), m_center);
  readColor(this, CString("color-bottom"), m_bottom);
  return nullptr;
}

int64_t CGradientBase::rowFactor(double top, double center, double bottom, double t, double op) {
  const double m = t < 0.5 ? top + (center - top) * 2 * t
                           : center * (2 - 2 * t) + bottom * (2 * t - 1);
  const double f = (m - 1) * op * 65536.0 + 65536.0;
  // A negative factor would turn the shift into garbage; very large ones saturate anyway.
  if (!(f > 0.0)) return 0;
  return int64_t(std::min(f, 65536.0 * 512.0));
}

int32_t CGradientBase::rowChannel(int32_t top, int32_t center, int32_t bottom, double t) {
  double v;
  if (t < 0.5) {
    const double u = 2 * t;
    v = top * (1 - u) + center * u;
  } else {
    const double u = 2 * t - 1;
    v = center * (1 - u) + bottom * u;
  }
  return int32_t(std::clamp(std::round(v), 0.0, 255.0));
}

void CGradientBase::draw(CRenderSector& sector) {
  const double op = effectiveDrawOpacity;
  if (std::fabs(op) <= std::fabs(op) * kEpsilon) return;
  // The row position divides by the height: a flat area has no gradient to draw.
  const double height = lastTotal.height;
  if (!(height > 0.0)) return;
  const CRect32& clip = sector.clipRect;
  CLinearBitmap* target = sector.currentTarget;
  for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
    const double t = ((y + sector.windowRect.y) - lastTotal.y) / height;
    CPixel32* row = target->row(y);
    if (m_colorMode) {
      CPixel32 p;
      p.red = uint8_t(rowChannel(m_top[0], m_center[0], m_bottom[0], t));
      p.green = uint8_t(rowChannel(m_top[1], m_center[1], m_bottom[1], t));
      p.blue = uint8_t(rowChannel(m_top[2], m_center[2], m_bottom[2], t));
      p.alpha = 255;
      std::fill(row + clip.x, row + clip.x + clip.width, p);
    } else {
      const int64_t f = rowFactor(m_multTop, m_multCenter, m_multBottom, t, op);
      for (int32_t x = clip.x; x < clip.x + clip.width; ++x) {
        CPixel32& p = row[x];
        p.red = uint8_t(std::min<int64_t>((p.red * f) >> 16, 255));
        p.green = uint8_t(std::min<int64_t>((p.green * f) >> 16, 255));
        p.blue = uint8_t(std::min<int64_t>((p.blue * f) >> 16, 255));
      }
    }
  }
}

}  // namespace zun
