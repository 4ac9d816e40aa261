#include "CGraphLogLines.h"

#include <cmath>

#include "CMinMax.h"
#include "CRuler.h"
#include "CSectorMap.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CGraphLogLines";
constexpr const char* kHeader = "Sources/UI/Controls/CGraphLogLines";
constexpr double kEps = 2.2204461e-16;
// Lines beyond this lie outside every window (and no number is no line).
constexpr double kFarAway = 1e7;

// Where a value of the range lies, 0 .. 1 inside it, through the range's curve.
double rangeFraction(const CMinMax& range, double v) {
  const double lo = range.minimum(), hi = range.maximum(), power = range.scalePower();
  double base = 0.0;
  if (range.isLog()) {
    if (lo > 0.0 && hi > 0.0) base = std::log(v * (1.0 / lo)) / std::log(hi * (1.0 / lo));
  } else {
    const double r = hi - lo;
    if (std::fabs(r) > std::fabs(r) * kEps) base = (v - lo) / r;
  }
  if (std::fabs(power - 1.0) > std::fabs(power) * kEps + kEps) return base >= 0.0 ? std::pow(base, power) : 0.0;
  return base;
}

}  // namespace

CGraphLogLines::~CGraphLogLines() = default;

CObject* CGraphLogLines::create() {
  return poolNew<CGraphLogLines>();
}

void CGraphLogLines::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  info->addHandler("lines-update", [](CObject* o) -> CError* {
    if (CError* e = static_cast<CGraphLogLines*>(o)->onLinesUpdate())
      return ZUN_LOCATION(kHeader, e, CString::empty());
    return nullptr;
  });
}

CError* CGraphLogLines::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_gainStep = getAttrDouble("gain-step");
  m_hideBorderLines = getAttrBool("is-hide-borderlines");
  if (colorTable) colorTable->setSlotName(0, getAttrString("line-color"));
  m_regionsDirty = 1;
  m_positionsDirty = 1;
  return nullptr;
}

CError* CGraphLogLines::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  const CString update("lines-update");
  m_minMaxFreq.init(this, CString(), CString(), nullptr, CString("min-max-freq"));
  m_minMaxFreq.listen(CString("min-max-update"), update);
  m_minMaxGain.init(this, CString(), CString(), nullptr, CString("min-max-gain"));
  m_minMaxGain.listen(CString("min-max-update"), update);
  m_rulerFreq.init(this, CString(), CString(), nullptr, CString("ruler-freq"));
  m_rulerFreq.listen(CString("hairlines-update"), update);
  m_rulerGain.init(this, CString(), CString(), nullptr, CString("ruler-gain"));
  m_rulerGain.listen(CString("hairlines-update"), update);
  return nullptr;
}

CError* CGraphLogLines::onLinesUpdate() {
  m_positionsDirty = 1;
  invalidate();
  return nullptr;
}

CError* CGraphLogLines::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  m_regionsDirty = 1;
  return nullptr;
}

void CGraphLogLines::computePositions() {
  m_freqPositions.clear();
  m_gainPositions.clear();
  const CViewRect& r = lastTotal;
  const double w = r.width, h = r.height;
  CArray<double> hairlines;
  if (CRuler* ruler = m_rulerFreq.resolve()) {
    ruler->getHairlinePositions(hairlines);
    for (double p : hairlines) m_freqPositions.add(std::round(p) - r.x);
  } else if (CMinMax* range = m_minMaxFreq.resolve()) {
    m_freqPositions.add(0.0);
    m_freqPositions.add(w - 1.0);
    double d = 1.0;
    for (int32_t decade = 0; decade < 5; ++decade, d *= 10.0)
      for (int32_t m = 1; m <= 9; ++m) {
        const double t = rangeFraction(*range, d * m);
        if (!(std::fabs(t) > std::fabs(t) * kEps)) continue;
        if (!(std::fabs(t - 1.0) > std::fabs(t) * kEps + kEps)) continue;
        if (!std::isfinite(t)) continue;
        m_freqPositions.add(t * (w - 1.0));
      }
  }
  if (CRuler* ruler = m_rulerGain.resolve()) {
    ruler->getHairlinePositions(hairlines);
    for (double p : hairlines) m_gainPositions.add(std::round(p) - r.y);
  } else if (CMinMax* range = m_minMaxGain.resolve()) {
    if (std::fabs(m_gainStep) > std::fabs(m_gainStep) * kEps) {
      const double q = std::round((range->maximum() - range->minimum()) / m_gainStep);
      // n = 0 would divide by zero: no gain line, as for a negative count. A count past
      // the view's height could never be told apart either.
      if (std::isfinite(q) && q >= 1.0 && q <= 65536.0) {
        const int32_t n = int32_t(q);
        for (int32_t i = 0; i <= n; ++i) m_gainPositions.add(i * (h - 1.0) / n);
      }
    }
  }
  m_regionsDirty = 1;
}

void CGraphLogLines::rebuildRegions() {
  m_visible.clear();
  const int32_t f = m_freqPositions.count(), g = m_gainPositions.count();
  while (m_lineRegions.count() < f + g) m_lineRegions.add(addRegion());
  const double w = lastTotal.width, h = lastTotal.height;
  auto nearEdge = [&](double p, double extent) {
    return m_hideBorderLines && (std::fabs(p) < 1.1 || std::fabs(p - (extent - 1.0)) < 1.1);
  };
  for (int32_t k = 0; k < f; ++k) {
    const double p = m_freqPositions[k];
    if (nearEdge(p, w) || !(std::fabs(p) < kFarAway)) continue;
    setRegionRect(m_lineRegions[k], double(toPixel(p)), 0.0, 1.0, h);
    m_visible.add(m_lineRegions[k]);
  }
  for (int32_t j = 0; j < g; ++j) {
    const double p = m_gainPositions[j];
    if (nearEdge(p, h) || !(std::fabs(p) < kFarAway)) continue;
    setRegionRect(m_lineRegions[f + j], 0.0, double(toPixel(p)), w, 1.0);
    m_visible.add(m_lineRegions[f + j]);
  }
}

bool CGraphLogLines::prepare() {
  if (m_positionsDirty) {
    m_positionsDirty = 0;
    computePositions();
  }
  if (m_regionsDirty) {
    m_regionsDirty = 0;
    rebuildRegions();
  }
  m_lineColor = colorTable ? colorTable->getRamp(0) : nullptr;
  return !m_visible.isEmpty();
}

void CGraphLogLines::draw(CRenderSector& sector) {
  for (int32_t region : m_visible) fillRegion(sector, region, m_lineColor, 255);
}

}  // namespace zun
