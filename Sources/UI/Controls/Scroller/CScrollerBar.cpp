// The model of the scroller bar: the window (offset, ratio) and the drawn thumb, the
// binding to the scrolled view and the two UI parameters, the part geometry and the
// drawing.

#include "CScrollerBar.h"

#include <algorithm>
#include <cmath>

#include "Application.h"
#include "CClassRegistration.h"
#include "CColor.h"
#include "CUIParam.h"
#include "CUpdateTimer.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CScrollerBar";
constexpr const char* kHeader = "Sources/UI/Controls/CScrollerBar";
constexpr double kWindowEpsilon = 2.2204461e-16;
// The shortest drawn thumb, in layout units.
constexpr double kMinThumbUnits = 40.0;

}  // namespace

CScrollerBar::~CScrollerBar() {
  if (!m_subscribedView.isEmpty()) unlistenObject(m_subscribedView, CString("update-scroller"));
  m_scrolledView.unlistenAll();
  m_scrollTimer.unlistenAll();
  m_drag.stopDrag();
}

CObject* CScrollerBar::create() {
  return poolNew<CScrollerBar>();
}

void CScrollerBar::registerHandlers(CClassInfo* info) {
  CView::registerHandlers(info);
  CClassRegistration<CScrollerBar, kHeader> r(info);
  r.setter<&CScrollerBar::attrScrollStepSize>("scroll-step-size");
  r.dataHandler<&CScrollerBar::onChangeRatioBy>("change-ratio-by");
  r.dataHandler<&CScrollerBar::onScrollStart>("scroll-start");
  r.handler<&CScrollerBar::onScrollStop>("scroll-stop");
  r.handler<&CScrollerBar::onScrollTimer>("scroll-timer");
  r.handler<&CScrollerBar::onScrolledViewChanged>("scrolled-view-changed");
  r.handler<&CScrollerBar::onSwitchSnapshot>("switch-snapshot");
  r.handler<&CScrollerBar::onUpdateScroller>("update-scroller");
}

double CScrollerBar::now() {
  return CComponent::secondsSinceStart();
}

CError* CScrollerBar::init() {
  if (CError* e = CView::init()) return ZUN_LOCATION(kPath, e, getFullName());
  // A bar without its parameters still scrolls.
  disableIfAbsent = false;
  m_paramIndex[0] = registerUIParam(CString(".ui-param-offset"), true);
  m_paramIndex[1] = registerUIParam(CString(".ui-param-ratio"), true);
  m_vertical = getAttrBool("is-vertical");
  m_resizeable = getAttrBool("is-resizeable");
  m_snapshotsEnabled = getAttrBool("is-snapshots-enabled");
  m_showRealRange = getAttrBool("is-show-real-range");
  auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
  m_scrollStepSize = finite(getAttrDouble("scroll-step-size"));
  m_scrollFrameSize = finite(getAttrDouble("scroll-frame-size"));
  m_scrollFastFps = finite(getAttrDouble("scroll-fast-fps"));
  m_screensPerSecond = finite(getAttrDouble("scroll-screens-per-second"));
  m_scrollHoldTime = finite(getAttrDouble("scroll-hold-time"));
  m_initTime = getCurrentTime();
  for (int32_t& r : m_regions) r = addRegion();
  if (m_showRealRange) m_realRangeRegion = addRegion();
  if (colorTable) {
    colorTable->setSlotName(0, CString());
    colorTable->setSlotName(1, CString("Edge"));
    colorTable->markDirty();
  }
  if (m_resizeable && parentCView) {
    if (CError* e = parentCView->setState(CString("shown"), true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CObject* parent = getParent()) {
    m_scrolledView.init(parent, CString(), CString("scrolled-view-changed"), this,
                        CString("scrolled-view"));
    const CString& name = parent->getAttrString("scrolled-view");
    if (!name.isEmpty()) {
      m_subscribedView = parent->resolvePathName(name);
      listenObject(m_subscribedView, CString("update-scroller"), CString("update-scroller"));
    }
  }
  return nullptr;
}

CError* CScrollerBar::initChilds() {
  if (CError* e = CView::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  m_scrollTimer.init(this, CString(), CString(), nullptr, CString("scroll-timer"));
  m_scrollTimer.reportMissing = true;
  m_scrollTimer.listen(CString("tick"), CString("scroll-timer"));
  return nullptr;
}

double CScrollerBar::length() const {
  return m_vertical ? lastTotal.height : lastTotal.width;
}

double CScrollerBar::minimumThumb() const {
  const double l = length();
  if (l < 0.1) return 1.0;
  return std::min(l, kMinThumbUnits * windowScale()) / l;
}

void CScrollerBar::readViewWindow(CView* view, double& offset, double& ratio) const {
  offset = 0.0;
  ratio = 1.0;
  CViewArea* a = view ? view->getArea() : nullptr;
  if (!a || !a->isScrollable) return;
  offset = a->var(m_vertical ? CViewArea::kOffsetY : CViewArea::kOffsetX);
  ratio = a->var(m_vertical ? CViewArea::kRatioY : CViewArea::kRatioX);
}

CError* CScrollerBar::writeView(CView* view, bool ratioAttr, double value) {
  const char* name = ratioAttr ? (m_vertical ? "ratio-y" : "ratio-x") : (m_vertical ? "offset-y" : "offset-x");
  return view->setAttrDouble(CString(name), value, true);
}

void CScrollerBar::writeParam(int32_t index, double value) {
  if (!hasRegistrations() || !isAllActive()) return;
  CUIParam* p = registeredParam(index);
  if (!p) return;
  CUIParam::CValueSet v;
  v.v[0] = value;
  p->setNormalizedValue(0, -1, v);
}

void CScrollerBar::invalidateBoth() {
  invalidate();
  if (CView* view = m_scrolledView.resolve()) view->invalidate();
}

CError* CScrollerBar::setOffset(double value, bool notify, bool moveThumb) {
  CView* view = m_scrolledView.resolve();
  if (!view || std::isnan(value)) return nullptr;
  double v = std::min(value, 1.0 - m_ratio);
  if (value < 0.0) v = 0.0;
  const double d = v - m_offset;
  if (std::fabs(d) <= (std::fabs(m_offset) + std::fabs(v)) * kWindowEpsilon) return nullptr;
  m_offset = v;
  if (moveThumb) {
    m_thumbPos += d;
    if (m_thumbLen > m_ratio) {
      // The enlarged thumb moves at half the speed, but never leaves the window behind.
      m_thumbPos -= d / 2.0;
      if (d < 0.0 && m_thumbPos > v)
        m_thumbPos = v;
      else if (d > 0.0 && v + m_ratio > m_thumbPos + m_thumbLen)
        m_thumbPos = v + m_ratio - m_thumbLen;
    }
    if (m_thumbPos < 0.0) m_thumbPos = 0.0;
    if (m_thumbPos > 1.0 - m_thumbLen) m_thumbPos = 1.0 - m_thumbLen;
  }
  if (notify) {
    if (CError* e = writeView(view, false, m_offset)) return ZUN_LOCATION(kPath, e, getFullName());
    writeParam(m_paramIndex[0], m_offset);
  }
  updateParts();
  invalidateBoth();
  return nullptr;
}

CError* CScrollerBar::setRatio(double value, int32_t keep, bool notify) {
  CView* view = m_scrolledView.resolve();
  if (!view || length() < 0.1 || std::isnan(value)) return nullptr;
  CViewArea* a = view->getArea();
  const double minRatio = a ? (m_vertical ? a->minRatioY : a->minRatioX) : 0.0;
  double r = value;
  if (r < minRatio) r = minRatio;
  if (r > 1.0) r = 1.0;
  const double d = r - m_ratio;
  if (std::fabs(d) <= (std::fabs(m_ratio) + std::fabs(r)) * kWindowEpsilon) return nullptr;
  const double old = m_ratio;
  const double m = minimumThumb();
  if (keep == kKeepCentre) {
    m_ratio = r;
    CError* e = m_offset > 1.0 - r + 0.01 ? setOffset(1.0 - r, notify, false)
                                          : setOffset(m_offset - d / 2.0, notify, false);
    if (e) return ZUN_LOCATION(kPath, e, getFullName());
    const double o = m_offset;
    if (m > m_ratio) {
      m_thumbLen = m;
      m_thumbPos = std::clamp(o + (m_ratio - m) / 2.0, 0.0, 1.0 - m);
    } else {
      m_thumbPos = o;
      m_thumbLen = m_ratio;
    }
  } else if (keep == kKeepStart) {
    m_ratio = m_offset > 1.0 - r ? 1.0 - m_offset : r;
    if (m_ratio > m) {
      m_thumbPos = m_offset;
      m_thumbLen = m_ratio;
    } else {
      m_thumbLen = m;
      if (m_ratio > old) m_thumbPos = std::max(m_thumbPos, m_offset + m_ratio - m);
    }
  } else {
    const double s = m_offset - d < 0.0 ? m_offset : d;
    const double n = m_offset - s;
    const double oldOffset = m_offset, oldEnd = m_thumbPos + m_thumbLen;
    m_ratio = old + s;
    if (m_ratio > m) {
      m_thumbLen = m_ratio;
      m_thumbPos = n < 0.0 ? 0.0 : std::min(n, 1.0 - m_ratio);
    } else {
      m_thumbLen = m;
      if (m_ratio > old && m_thumbPos > oldOffset && oldEnd > m_ratio + oldOffset)
        m_thumbPos = oldOffset;
      else
        m_thumbPos = oldEnd - m;
    }
    if (CError* e = setOffset(n, notify, false)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (notify) {
    if (CError* e = writeView(view, true, m_ratio)) return ZUN_LOCATION(kPath, e, getFullName());
    writeParam(m_paramIndex[1], m_ratio);
  }
  if (CError* e = applyShown()) return ZUN_LOCATION(kPath, e, getFullName());
  updateParts();
  invalidateBoth();
  return nullptr;
}

CError* CScrollerBar::applyShown() {
  if (m_resizeable || !parentCView) return nullptr;
  // Changes while the editor opens appear at once; later ones morph.
  const bool immediate = getCurrentTime() - m_initTime < 1.0;
  const bool whole = std::fabs(m_ratio - 1.0) <= (std::fabs(m_ratio) + 1.0) * kWindowEpsilon;
  return whole ? parentCView->unsetState(CString("shown"), immediate)
               : parentCView->setState(CString("shown"), immediate);
}

CError* CScrollerBar::updateFromScrolledView() {
  CView* view = m_scrolledView.resolve();
  if (!view) return nullptr;
  double o = 0.0, r = 1.0;
  readViewWindow(view, o, r);
  if (CError* e = setOffset(o, false, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setRatio(r, kKeepCentre, false)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = setOffset(o, false, true)) return ZUN_LOCATION(kPath, e, getFullName());
  updateParts();
  return nullptr;
}

CError* CScrollerBar::onUpdateScroller() {
  if (m_pressedPart >= 0) return nullptr;
  if (CError* e = updateFromScrolledView()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onUIParamUpdate(const CUIParamUpdate& update) {
  if (update.count != 0) return nullptr;
  CView* view = m_scrolledView.resolve();
  CUIParam* offsetParam = registeredParam(m_paramIndex[0]);
  CUIParam* ratioParam = registeredParam(m_paramIndex[1]);
  if (!view || !offsetParam || !ratioParam) return nullptr;
  const double o = offsetParam->getNormalizedValue(0, -1).v[0];
  const double r = ratioParam->getNormalizedValue(0, -1).v[0];
  // A stored window that is no number is no window.
  if (!std::isfinite(o) || !std::isfinite(r)) return nullptr;
  if (CError* e = writeView(view, true, r)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = writeView(view, false, o)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updateFromScrolledView()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CScrollerBar::onScrolledViewChanged() {
  // Runs while init binds the reference too, before the parameters can be there.
  if (m_scrolledView.resolve() && registeredParam(m_paramIndex[0]) && registeredParam(m_paramIndex[1])) {
    CUIParamUpdate whole;
    whole.param = registeredParam(m_paramIndex[0]);
    whole.index = m_paramIndex[0];
    if (CError* e = onUIParamUpdate(whole)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (area) area->requestReport();
  return nullptr;
}

CError* CScrollerBar::attrScrollStepSize(CAttrValue& value) {
  const double v = value.getDouble();
  m_scrollStepSize = std::isfinite(v) ? v : 0.0;
  return nullptr;
}

CError* CScrollerBar::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  updateParts();
  return nullptr;
}

void CScrollerBar::updateParts() {
  const double l = length();
  if (l < 0.1) return;
  const double across = m_vertical ? lastTotal.width : lastTotal.height;
  auto along = [&](int32_t image) {
    double w = 0.0, h = 0.0;
    getImageSize(image, true, w, h, true);
    return m_vertical ? h : w;
  };
  const double c1 = along(1), c2 = along(2);
  const double e3 = m_resizeable ? along(3) : 0.0, e4 = m_resizeable ? along(4) : 0.0;
  const double g4 = m_resizeable ? CColor::roundHalfAway(0.6 * e4) : 0.0;
  const double g3 = m_resizeable ? CColor::roundHalfAway(0.6 * e3) : 0.0;
  const double a = m_thumbPos * l, b = a + m_thumbLen * l;
  // A rectangle from a start and a length along the axis, spanning the bar across.
  auto setAlong = [&](int32_t region, double start, double len) {
    if (m_vertical)
      setRegionRect(region, 0.0, start, across, len);
    else
      setRegionRect(region, start, 0.0, len, across);
  };
  if (m_showRealRange && m_realRangeRegion >= 0) {
    if (m_vertical)
      setRegionRect(m_realRangeRegion, 0.4 * across, m_offset * l, 0.2 * across, m_ratio * l);
    else
      setRegionRect(m_realRangeRegion, m_offset * l, 0.4 * across, m_ratio * l, 0.2 * across);
  }
  const double p2 = toPixel(a);
  setAlong(m_regions[2], p2, c2);
  const double p1 = toPixel(b - c1);
  setAlong(m_regions[1], p1, c1);
  setAlong(m_regions[0], CColor::roundHalfAway((p2 + c2) * 128.0) / 128.0, CColor::roundHalfAway(p1 - (p2 + c2)));
  setAlong(m_regions[4], a, e4);
  setAlong(m_regions[3], b - e3, e3);
  auto part = [&](int32_t i, double start, double len) {
    CPartRect& r = m_parts[i];
    if (m_vertical)
      r = CPartRect{0.0, start, across, len};
    else
      r = CPartRect{start, 0.0, len, across};
  };
  part(kStartEdge, a, g4);
  part(kThumb, a + g4, m_thumbLen * l - g3 - g4);
  part(kEndEdge, b - g3, g3);
  if (!m_resizeable) {
    m_parts[kStartEdge] = CPartRect{};
    m_parts[kEndEdge] = CPartRect{};
  }
  for (int32_t i = 0; i < 5; ++i) {
    // Along the axis at the region's start (the end edge at its end), centred across.
    const int32_t alongAlign = i == 3 ? 1 : -1;
    int32_t point[2] = {m_imagePos[i][0], m_imagePos[i][1]};
    getAlignedImageCoords(i, true, m_vertical ? 0 : alongAlign, m_vertical ? alongAlign : 0, m_regions[i], point);
    m_imagePos[i][0] = point[0];
    m_imagePos[i][1] = point[1];
  }
}

bool CScrollerBar::prepare() {
  const int32_t saved = colorTable ? colorTable->currentState : 0;
  CString savedName;
  if (colorTable && saved >= 0 && saved < colorTable->stateNames.count())
    savedName = colorTable->stateNames.at(saved);
  auto state = [&](const char* name) {
    if (colorTable) colorTable->selectState(CString(name));
  };
  for (int32_t i = 0; i < 5; ++i) {
    const bool lit = i <= 2 ? m_hoveredPart == kThumb
                            : m_hoveredPart == (i == 3 ? kEndEdge : kStartEdge);
    state(!lit ? "" : i <= 2 ? "Hilite" : "Hover");
    prepareImage(m_lists[i], i, true, 0, nullptr, 1.0);
  }
  if (colorTable) colorTable->selectState(savedName);
  return true;
}

void CScrollerBar::draw(CRenderSector& sector) {
  drawImage(sector, m_lists[0], m_imagePos[0][0], m_imagePos[0][1], m_regions[0], !m_vertical, m_vertical);
  for (int32_t i = 1; i <= 2; ++i)
    drawImage(sector, m_lists[i], m_imagePos[i][0], m_imagePos[i][1], m_regions[i], false, false);
  if (m_resizeable)
    for (int32_t i = 3; i <= 4; ++i)
      drawImage(sector, m_lists[i], m_imagePos[i][0], m_imagePos[i][1], m_regions[i], false, false);
  if (m_showRealRange && m_realRangeRegion >= 0) highlightRegion(sector, m_realRangeRegion);
}

}  // namespace zun
