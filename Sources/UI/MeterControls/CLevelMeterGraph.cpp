#include "CLevelMeterGraph.h"

#include <cmath>

#include "CAttrValue.h"
#include "CBrush.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CProcessSlot.h"
#include "CSectorMap.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CLevelMeterGraph";
constexpr const char* kHeader = "Sources/UI/Controls/CLevelMeterGraph";
constexpr double kEps = 2.2204461e-16;
// Pixel coordinates beyond this lie outside every window.
constexpr double kFarAway = 1e7;

bool curveApplies(double p) {
  return std::fabs(p - 1.0) > std::fabs(p) * kEps + kEps;
}

// A value with one decimal from the integer nearest to tenths (halves away from zero).
CString tenths(double tenthsValue) {
  CString out;
  const double r = std::round(tenthsValue);
  const double bounded = r > 9e15 ? 9e15 : r < -9e15 ? -9e15 : r;
  CString::fromFixed(out, std::isfinite(bounded) ? int64_t(bounded) : 0, 1);
  return out;
}

// The cache has its own mutex for its brushes.
CProcessSlot<CBrushCache> g_brushCache;

}  // namespace

void CLevelMeterGraph::makeBrushCache() {
  g_brushCache.make();
}

void CLevelMeterGraph::releaseBrushCache() {
  g_brushCache.release();
}

bool CLevelMeterGraph::hasBrushCache() {
  return g_brushCache.isMade();
}

CLevelMeterGraph::~CLevelMeterGraph() = default;

CObject* CLevelMeterGraph::create() {
  return poolNew<CLevelMeterGraph>();
}

#define ZUN_GRAPH_SETTER(name, method)                             \
  info->addSetter(name, [](CObject* o, CAttrValue* v) -> CError* { \
    if (CError* e = static_cast<CLevelMeterGraph*>(o)->method(*v)) \
      return ZUN_LOCATION(kHeader, e, CString::empty());           \
    return nullptr;                                                \
  })
#define ZUN_GRAPH_HANDLER(name, method)                            \
  info->addHandler(name, [](CObject* o) -> CError* {               \
    if (CError* e = static_cast<CLevelMeterGraph*>(o)->method())   \
      return ZUN_LOCATION(kHeader, e, CString::empty());           \
    return nullptr;                                                \
  })

void CLevelMeterGraph::registerHandlers(CClassInfo* info) {
  CLevelMeterBase::registerHandlers(info);
  ZUN_GRAPH_SETTER("fill-mode", attrFillMode);
  ZUN_GRAPH_SETTER("graph-period", attrGraphPeriod);
  ZUN_GRAPH_SETTER("graph-period-shift", attrGraphPeriodShift);
  ZUN_GRAPH_HANDLER("min-max-update", onMinMaxUpdate);
  ZUN_GRAPH_HANDLER("update-timer", onUpdateTimer);
}

#undef ZUN_GRAPH_SETTER
#undef ZUN_GRAPH_HANDLER

// --- Start-up -----------------------------------------------------------------------------

void CLevelMeterGraph::timeTitles(double period, CStringList& out) {
  out.clear();
  if (!std::isfinite(period) || period > 1e6) return;
  for (double t = period; t > -0.001; t -= 0.5) out.add(tenths((t - period) * 10.0));
}

CError* CLevelMeterGraph::writeTimeTitles() {
  CValueList* list = timelineValues.get();
  if (!list) return nullptr;  // the guarded access has logged it
  CStringList titles;
  timeTitles(graphPeriod, titles);
  if (CError* e = list->setValues(titles)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CLevelMeterGraph::init() {
  if (CError* e = CLevelMeterBase::init()) return ZUN_LOCATION(kPath, e, getFullName());
  exportGain.init(this, CString(), CString(), nullptr, CString("export-gain"));
  exportTime.init(this, CString(), CString(), nullptr, CString("export-time"));
  timelineValues.init(this, CString(), CString(), nullptr, CString("ruler-timeline-values"));
  timelineValues.reportMissing = true;
  brushSize = getAttrDouble("brush-size");
  isWaveform = getAttrBool("is-waveform");
  graphPeriod = getAttrDouble("graph-period");
  graphPeriodShift = getAttrDouble("graph-period-shift");
  isUpdating = 0;
  if (CError* e = writeTimeTitles()) return ZUN_LOCATION(kPath, e, getFullName());
  displayTime = 0.0;
  timeOffset = 0.0;
  if (colorTable) {
    colorTable->setSlotName(0, CString("/GraphLines"));
    colorTable->setSlotName(1, CString(isWaveform ? "Waveform2" : "Graph"));
    colorTable->setSlotName(2, CString(isWaveform ? "Waveform" : "Graph2"));
  }
  return nullptr;
}

CError* CLevelMeterGraph::initChilds() {
  if (CError* e = CLevelMeterBase::initChilds()) return ZUN_LOCATION(kPath, e, getFullName());
  listenWindowRender(CString("update-timer"));
  minMax.init(this, CString(), CString(), nullptr, CString("min-max"));
  minMax.reportMissing = true;
  minMax.listen(CString("min-max-update"), CString("min-max-update"));
  const int32_t n = listeners.count();
  while (histories.count() > n) {
    poolDelete(histories[histories.count() - 1]);
    histories.removeAt(histories.count() - 1);
  }
  while (histories.count() < n) histories.add(poolNew<CLevelMeterGraphHistory>());
  lastKeys.setCount(n);
  for (int32_t i = 0; i < n; ++i) {
    histories[i]->period = graphPeriod;
    histories[i]->shift = graphPeriodShift;
    lastKeys[i] = 0.0;
  }
  return nullptr;
}

// --- Attributes and events -----------------------------------------------------------------

CError* CLevelMeterGraph::attrFillMode(CAttrValue& value) {
  const CString& text = value.getString();
  fillMode = text == CString("top") ? 1 : text == CString("bottom") ? 2 : 0;
  invalidate();
  return nullptr;
}

CError* CLevelMeterGraph::attrGraphPeriod(CAttrValue& value) {
  const double v = value.getDouble();
  graphPeriod = std::isfinite(v) ? v : 0.0;
  for (CLevelMeterGraphHistory* h : histories) h->period = graphPeriod;
  if (CError* e = writeTimeTitles()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CLevelMeterGraph::attrGraphPeriodShift(CAttrValue& value) {
  const double v = value.getDouble();
  graphPeriodShift = std::isfinite(v) ? v : 0.0;
  for (CLevelMeterGraphHistory* h : histories) h->shift = graphPeriodShift;
  return nullptr;
}

CError* CLevelMeterGraph::onMinMaxUpdate() {
  invalidate();
  return nullptr;
}

CError* CLevelMeterGraph::onUpdateTimer() {
  invalidate();
  return nullptr;
}

// --- Data -------------------------------------------------------------------------------------

bool CLevelMeterGraph::hasUsablePeriod() const {
  // A period that is no positive number would make the pixels per second infinite or
  // negative: such a graph records and draws nothing.
  return std::isfinite(graphPeriod) && graphPeriod > 0.0;
}

double CLevelMeterGraph::normalizedPosition(double v) {
  CMinMax* range = minMax.owner() ? minMax.resolve() : nullptr;
  if (!range) return 0.0;
  const double lo = range->minimum(), hi = range->maximum(), p = range->scalePower();
  double t = 0.0;
  if (range->isLog()) {
    if (lo > 0.0 && hi > 0.0) t = std::log(v / lo) / std::log(hi / lo);
  } else {
    const double d = hi - lo;
    if (std::fabs(d) > kEps * std::fabs(d)) t = (v - lo) / d;
  }
  if (curveApplies(p)) t = t >= 0.0 ? std::pow(t, p) : 0.0;
  return t;
}

void CLevelMeterGraph::clearHistory(int32_t listenerIndex) {
  if (listenerIndex >= 0 && listenerIndex < histories.count()) histories[listenerIndex]->points.clear();
  isUpdating = 0;
  invalidate();
}

void CLevelMeterGraph::addPoint(int32_t listenerIndex, int32_t channel, double time,
                                double levelPos, double peakPos) {
  if (listenerIndex < 0 || listenerIndex >= histories.count() || !std::isfinite(time)) return;
  // A value that maps to no finite position (no number, or beyond the range's reach)
  // cannot be placed.
  if (!std::isfinite(levelPos) || !std::isfinite(peakPos)) return;
  isUpdating = 1;
  lastDataTime = CLevelMeterListener::now();
  lastKeys[listenerIndex] = time;
  CLevelMeterGraphPoint* p = histories[listenerIndex]->points.findOrInsert(time)->value.add();
  p->channel = channel;
  p->levelPos = levelPos;
  p->peakPos = peakPos;
}

void CLevelMeterGraph::onChannelLevel(int32_t listenerIndex, int32_t channel, double time) {
  if (channel < 0) {
    clearHistory(listenerIndex);
    return;
  }
  // Without a range nothing can be mapped.
  if (!hasUsablePeriod() || listenerIndex < 0 || listenerIndex >= listeners.count() ||
      !(minMax.owner() && minMax.resolve()))
    return;
  CLevelMeterListener* l = listeners[listenerIndex];
  double levelPos = normalizedPosition(l->getCombinedLevel(false, -1));
  double peakPos = normalizedPosition(l->getCombinedLevel(true, 1));
  if (isInverted()) {
    levelPos = 1.0 - levelPos;
    peakPos = 1.0 - peakPos;
  }
  addPoint(listenerIndex, channel, time, levelPos, peakPos);
}

void CLevelMeterGraph::onChannelLevelPair(int32_t listenerIndex, int32_t channel, double time,
                                          double level, double peak) {
  if (channel < 0) {
    clearHistory(listenerIndex);
    return;
  }
  if (!hasUsablePeriod() || !(minMax.owner() && minMax.resolve())) return;
  auto db = [](double v) { return 8.685889638065037 * std::log(std::fabs(v) + 1e-15); };
  addPoint(listenerIndex, channel, time, normalizedPosition(db(level)), normalizedPosition(db(peak)));
}

// --- Paint ------------------------------------------------------------------------------------

bool CLevelMeterGraph::prepare() {
  if (!isUpdating) return true;
  const double now = getCurrentTime();
  const double elapsed = now - lastDataTime;
  bool anyFrozen = false;
  for (CLevelMeterListener* l : listeners) anyFrozen = anyFrozen || l->isFrozen();
  if (elapsed > 0.25 && !anyFrozen) {
    isUpdating = 0;
    return true;
  }
  double newest = 0.0;
  for (int32_t i = 0; i < lastKeys.count(); ++i)
    if (i == 0 || lastKeys[i] > newest) newest = lastKeys[i];
  const double d = now - newest;
  const double tolerance = graphPeriodShift < elapsed ? 0.5 : graphPeriodShift;
  if (std::fabs(d - timeOffset) >= tolerance) timeOffset = d;
  if (!anyFrozen) displayTime = now - timeOffset;
  brush = CBrush::getCached(g_brushCache.get(), windowScale() * brushSize);
  gridColor = colorTable ? colorTable->getRamp(0) : nullptr;
  graphColor = colorTable ? colorTable->getRamp(1) : nullptr;
  graph2Color = colorTable ? colorTable->getRamp(2) : nullptr;
  for (int32_t i = 0; i < histories.count(); ++i) buildHistory(*histories[i], i == 0 ? graphColor : graph2Color);
  return true;
}

void CLevelMeterGraph::buildHistory(CLevelMeterGraphHistory& h, const CColorRamp* colour) {
  h.itemCount = 0;
  const CViewRect& r = lastTotal;
  const double w = r.width;
  h.width = int32_t(std::floor(w));
  h.left = r.x;
  h.top = r.y;
  h.height = r.height;
  if (h.width <= 0 || !(h.period > 0.0) || !std::isfinite(h.period)) {
    h.width = 0;
    return;
  }
  const double pxPerSec = h.width / h.period;
  h.pxPerSec = pxPerSec;
  const double x0 = (displayTime - h.shift) * pxPerSec;
  const double oldest = (displayTime - 2.0 * h.shift) - (1.0 + 1.0 / h.width) * h.period;
  while (!h.points.isEmpty() && h.points.first()->key < oldest) h.points.removeNode(h.points.first());
  h.phase = std::fmod(x0, pxPerSec * 0.5);
  const int32_t fillCapacity = fillMode ? int32_t(std::ceil(w)) : 0;
  for (auto& e : h.fillEdges) e.clear();
  for (auto& l : h.lines) l.clear();
  const double xBase = h.width + r.x - std::round(x0);
  const double top = r.y, height = r.height;
  bool first = true;
  double nextColumn = 0.0, prevX = 0.0, prevLevel = 0.0, prevPeak = 0.0;
  for (auto& entry : h.points) {
    if (entry.value.isEmpty()) continue;
    double level = entry.value[0].levelPos, peak = entry.value[0].peakPos;
    for (const CLevelMeterGraphPoint& p : entry.value) {
      level = isWaveform ? std::fmax(level, p.levelPos) : std::fmin(level, p.levelPos);
      peak = isWaveform ? std::fmax(peak, p.peakPos) : std::fmin(peak, p.peakPos);
    }
    const double x = entry.key * pxPerSec + xBase;
    if (!(std::fabs(x) < kFarAway)) continue;  // far outside any window: nothing to draw
    double yLevel = isWaveform ? (0.5 * level + 0.5) * height + top : (1.0 - level) * height + top;
    double yPeak = isWaveform ? (0.5 - 0.5 * peak) * height + top : (1.0 - peak) * height + top;
    yLevel = std::fmax(-kFarAway, std::fmin(kFarAway, yLevel));
    yPeak = std::fmax(-kFarAway, std::fmin(kFarAway, yPeak));
    if (fillCapacity > 0) {
      if (first) {
        nextColumn = std::floor(x);
      } else if (x > nextColumn) {
        if (nextColumn < r.x) nextColumn = std::ceil(r.x);  // columns left of the view
        for (; nextColumn < x; nextColumn += 1.0) {
          if (h.fillEdges[0].count() >= fillCapacity) break;
          const double f = x > prevX ? (nextColumn - prevX) / (x - prevX) : 0.0;
          h.fillEdges[0].add(CGraphPoint{nextColumn, prevLevel + f * (yLevel - prevLevel)});
          h.fillEdges[1].add(CGraphPoint{nextColumn, prevPeak + f * (yPeak - prevPeak)});
        }
      }
    }
    first = false;
    prevX = x;
    prevLevel = yLevel;
    prevPeak = yPeak;
    h.lines[0].add(CGraphPoint{x, yLevel});
    h.lines[1].add(CGraphPoint{x, yPeak});
    if (x > h.width + r.x) break;
  }
  const double colourOpacity = colour ? colour->opacity : 1.0;
  if (fillMode && h.fillEdges[0].count() >= 2) {
    CGraphFill& g = h.items[h.itemCount++];
    g = CGraphFill();
    g.points = h.fillEdges[0].data();
    g.secondPoints = isWaveform ? h.fillEdges[1].data() : nullptr;
    g.twoCurves = isWaveform;
    g.count = h.fillEdges[0].count();
    g.ramp = colour;
    g.opacity = 0.5 * colourOpacity;
    const bool swapped = fillMode == 1 && !isWaveform;
    const double split = isWaveform ? 0.5 : fillMode == 2 ? 1.0 : 0.0;
    setupGraphFill(g, true, true, true, 0, swapped ? 0.85 : 1.35, swapped ? 1.35 : 0.85, split);
  }
  for (int32_t k = 0; k < (isWaveform ? 2 : 1); ++k) {
    if (h.lines[k].count() < 2) break;
    CGraphFill& g = h.items[h.itemCount++];
    g = CGraphFill();
    g.points = h.lines[k].data();
    g.count = h.lines[k].count();
    g.ramp = colour;
    g.opacity = 1.0;
    g.brush = brush;
    setupGraphFill(g, brush == nullptr, false, false, 0, 1.0, 1.0, 0.0);
  }
}

void CLevelMeterGraph::draw(CRenderSector& sector) {
  if (!isUpdating || listeners.isEmpty() || !sector.currentTarget) return;
  for (int32_t i = 0; i < histories.count(); ++i) {
    const CLevelMeterGraphHistory& h = *histories[i];
    if (h.width == 0) continue;
    if (i == 0 && gridColor) {
      const CPixel32 c = rampColor(gridColor, 255);
      const CRect32& clip = sector.clipRect;
      const int32_t rowTop = int32_t(std::floor(h.top - sector.windowRect.y));
      const int32_t rowBottom = rowTop + int32_t(std::floor(h.height));
      const int32_t y1 = std::max(rowTop, clip.y), y2 = std::min(rowBottom, clip.y + clip.height - 1);
      for (int32_t k = 0;; ++k) {
        const double g = std::floor(k * 0.5 * h.pxPerSec - h.phase);
        if (g > h.width || k > 1 << 16) break;
        const int32_t x = int32_t(std::floor(g + h.left - sector.windowRect.x));
        if (x < clip.x || x >= clip.x + clip.width || y1 > y2) continue;
        sector.currentTarget->drawVLine(x, y1, y2, c.red, c.green, c.blue, 32768);
      }
    }
    for (int32_t k = 0; k < h.itemCount; ++k) drawGraphFill(sector, h.items[k]);
  }
}

CError* CLevelMeterGraph::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CLevelMeterBase::handleViewAreaUpdate(total, clip))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Hover ------------------------------------------------------------------------------------

CError* CLevelMeterGraph::onMouseMove(CAttrMap& data) {
  if (CError* e = CLevelMeterBase::onMouseMove(data)) return ZUN_LOCATION(kPath, e, getFullName());
  const double x = data.findOrInsert("x")->value.getDouble();
  const double y = data.findOrInsert("y")->value.getDouble();
  const double w = lastTotal.width, h = lastTotal.height;
  auto show = [&](CObject* readout, const CString& title) -> CError* {
    if (CError* e = readout->setAttr(CString("title"), title, true)) return ZUN_LOCATION(kPath, e, getFullName());
    if (CObject* parent = readout->getParent())
      if (CError* e = parent->setAttr(CString("is-hidden"), CString("false"), true))
        return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  };
  CMinMax* range = minMax.owner() ? minMax.resolve() : nullptr;
  if (CObject* gain = exportGain.resolve(); gain && range && h > 0.1) {
    const double r = y / h;
    double t = isWaveform ? std::fabs(r - 0.5) * 2.0 : 1.0 - r;
    const double p = range->scalePower();
    if (curveApplies(p)) t = std::pow(t, 1.0 / p);
    const double lo = range->minimum(), hi = range->maximum();
    double value = lo + t * (hi - lo);
    if (range->isLog()) value = lo > 0.0 && hi > 0.0 ? lo * std::pow(hi / lo, t) : lo;
    if (CError* e = show(gain, tenths(value * 10.0))) return e;
  }
  if (CObject* time = exportTime.resolve(); time && w > 0.1) {
    if (CError* e = show(time, tenths(graphPeriod * 10.0 * (x / w - 1.0)))) return e;
  }
  return nullptr;
}

CError* CLevelMeterGraph::onMouseExit() {
  if (CError* e = CLevelMeterBase::onMouseExit()) return ZUN_LOCATION(kPath, e, getFullName());
  for (CTarget<CObject*>* ref : {&exportGain, &exportTime})
    if (CObject* readout = ref->resolve())
      if (CObject* parent = readout->getParent())
        if (CError* e = parent->setAttr(CString("is-hidden"), CString("true"), true))
          return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

}  // namespace zun
