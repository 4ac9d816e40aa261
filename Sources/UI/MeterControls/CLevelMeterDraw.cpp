// The level meter's paint: prepare() turns the current levels into draw items (runs of
// lamps at one brightness showing part of the bar image, peak lamps, threshold marks);
// draw() copies them into one render cell and only reads them.

#include <algorithm>
#include <cmath>

#include "CDynamicPalette.h"
#include "CImageDrawItem.h"
#include "CLevelMeter.h"
#include "CLevelMeterListener.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CSectorMap.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

// Snapped to 1/128 pixel, then to a whole pixel.
double snap(double p) {
  return double(CView::toPixel(p));
}

void logAndFree(CError* e) {
  if (!e) return;
  CError::log(e);
  CError::free(e);
}

}  // namespace

void CLevelMeter::freeDrawItems() {
  drawItems.setCapacity(0);
}

bool CLevelMeter::prepare() {
  CViewColorTable* root = colorTable ? colorTable->rootColors : nullptr;
  if (root) {
    root->update();
    if (root->lastRebuildTime > paletteStamp) {
      paletteStamp = root->lastRebuildTime;
      logAndFree(updateLampColors());
    }
  }
  if (layoutChanged) {
    layoutChanged = false;
    logAndFree(update());
  }
  if (!minMax.resolve() || !isRangeValid || barExtraPixels.isEmpty() || lampImageWidth == 0 ||
      lampImageHeight == 0 || !rulerScaleOf())
    return false;
  prepareBars();
  for (int32_t i = 0; i < drawItems.count(); ++i) {
    CLevelMeterDrawItem* item = drawItems[i];
    if (item->hasRegion) {
      while (itemRegions.count() <= i) itemRegions.add(addRegion());
      setRegionRect(itemRegions[i], item->x, item->y, item->width, item->height);
    }
    if (item->image)
      prepareImageLayer(item->prepared, item->image, item->colour, false, 0, item->opacity);
  }
  return true;
}

void CLevelMeter::prepareBars() {
  freeDrawItems();
  if (listeners.isEmpty()) return;
  CLevelMeterListener* l0 = listeners[0];
  const bool multiband = isMultibandDisplay();
  // A minimal meter draws nothing before its first record; another its threshold marks.
  const int32_t n = multiband ? l0->bandCount() : isMinimal ? l0->channelCount() : barCount();
  if (n == 0) return;
  if (isMinimal) {
    if (!l0->channelHasData.isEmpty()) {
      int32_t a = 0;
      for (uint8_t on : l0->channelHasData) a += on ? 1 : 0;
      addChannelBar(0, a > 0, -1, summaryValue());
      if (a > 0 && isPeakShown) addPeakItem(0, summaryPeak());
    } else {
      addChannelBar(0, false, -1, summaryValue());
    }
    if (!getAttrString("threshold-bridge").isEmpty()) addThresholdItem(0);
    return;
  }
  const bool thresholdBridge = !getAttrString("threshold-bridge").isEmpty();
  auto groupOf = [&](int32_t c) { return c < l0->groupPerChannel.count() ? l0->groupPerChannel[c] : -1; };
  for (int32_t c = 0; c < n; ++c) {
    int32_t s = -1;
    double level = -300.0, peak = -300.0;
    bool active = false;
    if (!multiband) {
      auto isActive = [&](int32_t j) { return j < l0->channelHasData.count() && l0->channelHasData[j]; };
      if (isActive(c)) {
        s = c;
      } else {
        for (int32_t j = 0; j < c && s < 0; ++j)
          if (isActive(j) && groupOf(j) == groupOf(c)) s = j;
      }
      if (s >= 0) {
        level = s < l0->channelLevel.count() ? l0->channelLevel[s] : -300.0;
        active = isActive(s);
        peak = s < l0->channelPeak.count() ? l0->channelPeak[s] : -300.0;
      }
    } else {
      auto isActive = [&](int32_t j) { return j < l0->bandHasData.count() && l0->bandHasData[j]; };
      if (isActive(c)) {
        s = c;
      } else {
        for (int32_t j = 0; j < c && s < 0; ++j)
          if (isActive(j)) s = j;
      }
      if (s >= 0) {
        if (s < l0->bandLevel.count()) {
          level = l0->bandLevel[s];
          if (!isRawData()) level = CLevelMeterListener::toDb(level);
          active = isActive(s);
        }
        const double p = s < l0->bandPeak.count() ? l0->bandPeak[s] : 1.0;
        peak = CLevelMeterListener::toDb(p);
      }
    }
    if (s >= 0) {
      addChannelBar(c, active, s, level);
      if (isPeakShown) addPeakItem(c, peak);
    }
    if (thresholdBridge) addThresholdItem(c);
  }
}

void CLevelMeter::addChannelBar(int32_t bar, bool active, int32_t source, double level) {
  if (!active) {
    addBarSegment(bar, -1, lampCount, 0.0);
  } else if (!isDensityMode) {
    addLevelBar(bar, level);
  } else {
    const int32_t k = source >= 0 ? source : bar;
    while (densityHistograms.count() <= k) *densityHistograms.add() = poolNew<CArray<double>>();
    addDensityRuns(bar, *densityHistograms[k]);
  }
}

void CLevelMeter::addDensityRuns(int32_t bar, const CArray<double>& h) {
  double cur = 0.0;
  int32_t start = -1;
  for (int32_t j = 0; j <= lampCount; ++j) {
    double d = j < h.count() ? h[j] : 0.0;
    d = std::clamp(d, 0.0, 1.0);
    if (std::fabs(d - cur) > (std::fabs(cur) + std::fabs(d)) * 0.001) {
      addBarSegment(bar, start, j - 1, cur);
      cur = d;
      start = j;
    }
  }
  addBarSegment(bar, start, lampCount, cur);
}

void CLevelMeter::addLevelBar(int32_t bar, double level) {
  // A level that is no number lights nothing: the bar shows unlit, as without data.
  if (std::isnan(level)) return addBarSegment(bar, -1, lampCount, 0.0);
  double start = 0.0;
  if (!isZeroBase()) {
    start = level;
    if (isRangeValid) {
      double t = (level - rangeMin) / rangeSpan;
      if (isInverted()) t = 1.0 - t;
      if (t > 0.0) start = isInverted() ? rangeMin + rangeSpan : rangeMin;
    }
  }
  const CLampRange r = getLampRange(level, start);
  addBarSegment(bar, 0, r.i0 - 1, 0.0);
  addBarSegment(bar, r.i0, r.i0, r.w0);
  addBarSegment(bar, r.i0 + 1, r.i1 - 1, 1.0);
  addBarSegment(bar, r.i1, r.i1, r.w1);
  addBarSegment(bar, r.i1 + 1, lampCount - 1, 0.0);
}

CLevelMeter::CLampRange CLevelMeter::getLampRange(double a, double b) {
  CLampRange r;
  CRulerScale* scale = rulerScaleOf();
  const int32_t ls = isVertical ? lampImageHeight : lampImageWidth;
  // Without a scale or a lamp nothing is spanned (lamp 1 up to lamp 0).
  if (!scale || ls < 1) {
    r.i0 = 1;
    r.i1 = 0;
    return r;
  }
  const bool inv = !isLampsFromStart && !isZeroBase();
  const double pa = scale->getPosition(a, inv, false);
  const double pb = scale->getPosition(b, inv, false);
  double fa = 0.0, fb = 0.0;
  if (isZeroBase()) {
    const double p0 = scale->getPosition(0.0, false, false);
    const double z = (lampCount - 1) * zeroPos;
    const double sign = isLampsFromStart ? -1.0 : 1.0;
    fa = z + sign * (p0 - pa) / ls;
    fb = z + sign * (p0 - pb) / ls;
  } else {
    fa = pa / ls;
    fb = pb / ls;
    if (!isFlat) {
      fa -= 0.5;
      fb -= 0.5;
    }
  }
  double hi = fb, lo = fa;
  if (fa > fb && !CMinMax::isSame(fa, fb)) {
    hi = fa;
    lo = fb;
  }
  // Positions of values far outside the scale may not fit a lamp index, and a level that
  // is no number lights nothing.
  lo = std::isnan(lo) ? -1e6 : std::clamp(lo, -1e6, 1e6);
  hi = std::isnan(hi) ? -1e6 : std::clamp(hi, -1e6, 1e6);
  r.i0 = int32_t(std::floor(lo));
  r.w0 = 1.0 - (lo - std::floor(lo));
  r.i1 = int32_t(std::floor(hi)) + 1;
  r.w1 = hi - std::floor(hi);
  return r;
}

int64_t CLevelMeter::barStart(int32_t bar, bool absolute) {
  const int32_t w = isVertical ? lampImageWidth : lampImageHeight;
  int64_t c = int64_t(w) * bar;
  for (int32_t i = 0; i < bar && i < barExtraPixels.count(); ++i) c += barExtraPixels[i];
  if (!absolute) return c;
  const CViewRect v = viewPixels();
  c += int64_t(CColor::roundHalfAway(isVertical ? v.x : v.y));
  if (isHalfLampMargin) c -= w / 2;
  return c;
}

void CLevelMeter::getLampOrigin(int32_t bar, int32_t lamp, bool absolute, double& x, double& y) {
  const int32_t ls = isVertical ? lampImageHeight : lampImageWidth;
  const CViewRect v = viewPixels();
  const double L = isVertical ? v.height : v.width;
  double along = 0.0;
  if (lamp != kNoLamp) along = isLampsFromStart ? double(lamp) * ls : CColor::roundHalfAway(L) - double(lamp + 1) * ls;
  const double across = double(barStart(bar, absolute));
  if (absolute) along += CColor::roundHalfAway(isVertical ? v.y : v.x);
  x = isVertical ? across : along;
  y = isVertical ? along : across;
}

void CLevelMeter::addBarSegment(int32_t bar, int32_t from, int32_t to, double fill) {
  if (to < from) return;
  const CViewRect v = viewPixels();
  double ox = 0.0, oy = 0.0;
  getLampOrigin(bar, isLampsFromStart ? from : to, true, ox, oy);
  double x = ox - v.x, y = oy - v.y, width = 0.0, height = 0.0;
  if (isVertical) {
    width = v.width;
    height = double(to - from + 1) * lampImageHeight;
  } else {
    width = double(to - from + 1) * lampImageWidth;
    height = v.height;
  }
  if (isDensityMode && partialLampSize > 0 && width >= 1e-5 && height >= 1e-5) {
    const double p = partialLampSize;
    const double bandStart = isLampsFromStart ? 0.0 : p;
    const double bandLength = (isVertical ? v.height : v.width) - p;
    double& pos = isVertical ? y : x;
    double& len = isVertical ? height : width;
    const double lo = std::max(pos, bandStart);
    const double hi = std::min(pos + len, bandStart + bandLength);
    if (hi > lo) {
      pos = lo;
      len = hi - lo;
    } else {
      width = height = 0.0;
    }
  }
  const double lit = std::max(0.0, std::min(1.0, 0.9 * fill + 0.1));
  const double opacity = effectiveDrawOpacity * lit * (isDisabled() ? 0.25 : 1.0);
  const int64_t c = barStart(bar, true);
  int64_t along = int64_t(CColor::roundHalfAway(isVertical ? v.y : v.x));
  if (isZeroBase()) {
    along += lampOffset;
    (isVertical ? y : x) += lampOffset;
  }
  auto* item = poolNew<CLevelMeterDrawItem>();
  const bool wide = bar < barExtraPixels.count() && barExtraPixels[bar];
  item->image = barImages[wide ? 1 : 0];
  item->colour = colorTable && colorTable->palette ? colorTable->palette->defaultColor() : nullptr;
  item->hasRegion = true;
  item->x = x;
  item->y = y;
  item->width = width;
  item->height = height;
  item->imageX = int32_t(isVertical ? c : along);
  item->imageY = int32_t(isVertical ? along : c);
  item->opacity = opacity;
  drawItems.add(item);
}

void CLevelMeter::addPeakItem(int32_t bar, double peak) {
  CRulerScale* scale = rulerScaleOf();
  // A peak that has no place on the scale (no number) gets no peak lamp.
  if (!scale) return;
  const CViewRect v = viewPixels();
  const int64_t c = barStart(bar, true);
  const double a0 = CColor::roundHalfAway(isVertical ? v.y : v.x);
  const double position = scale->getPosition(peak, false, true);
  if (std::isnan(position)) return;
  const double p = snap(std::clamp(position, -1e9, 1e9));
  const int32_t size = isVertical ? lampImageHeight : lampImageWidth;
  double along = a0 + p - std::floor(size / 2.0);
  const double origin = isVertical ? v.y : v.x;
  const double length = isVertical ? v.height : v.width;
  if (isLampsFromStart)
    along = std::min(along, snap(origin + length - size));
  else
    along = std::max(along, snap(origin));
  double t = -0.0001;
  if (isRangeValid) {
    t = (peak - rangeMin) / rangeSpan;
    if (isInverted()) t = 1.0 - t;
  }
  const bool red = t > zoneRedPos || CMinMax::isSame(t, zoneRedPos);
  auto* item = poolNew<CLevelMeterDrawItem>();
  const bool wide = bar < barExtraPixels.count() && barExtraPixels[bar];
  item->image = lampImages[wide ? 1 : 0];
  item->colour = colorTable ? colorTable->getRamp(red ? kPeakRed : kPeak) : nullptr;
  item->opacity = 1.0;
  item->hasRegion = false;
  item->imageX = int32_t(isVertical ? c : along);
  item->imageY = int32_t(isVertical ? along : c);
  drawItems.add(item);
}

void CLevelMeter::addThresholdItem(int32_t bar) {
  const CMap<int32_t, double>::CNode* n = thresholds().find(bar);
  if (!n) return;
  CRulerScale* scale = rulerScaleOf();
  if (!scale) return;
  const CViewRect v = viewPixels();
  const double p = std::clamp(scale->getPosition(n->value, false, true), -1e9, 1e9);
  if (std::isnan(p)) return;
  double ox = 0.0, oy = 0.0;
  getLampOrigin(bar, kNoLamp, true, ox, oy);
  const double th = CColor::roundHalfAway(windowScale()) + 1.0;
  const bool wide = bar < barExtraPixels.count() && barExtraPixels[bar];
  // The lamp image's size at the window scale: it was built at that scale.
  const double across = double((isVertical ? lampImageWidth : lampImageHeight) + (wide ? 1 : 0));
  auto* item = poolNew<CLevelMeterDrawItem>();
  if (isVertical) {
    item->x = ox - v.x;
    item->y = p - std::floor(th / 2.0);
    item->width = across;
    item->height = th;
  } else {
    item->x = p - std::floor(th / 2.0);
    item->y = oy - v.y;
    item->width = th;
    item->height = across;
  }
  item->colour = colorTable ? colorTable->getRamp(kThreshold) : nullptr;
  item->hasRegion = true;
  item->opacity = 1.0;
  drawItems.add(item);
}

void CLevelMeter::draw(CRenderSector& sector) {
  for (int32_t i = 0; i < drawItems.count(); ++i) {
    const CLevelMeterDrawItem* item = drawItems[i];
    const int32_t region = item->hasRegion && i < itemRegions.count() ? itemRegions[i] : 1;
    if (item->image) {
      if (!item->prepared || region >= regionCount()) continue;
      CRect32 clip;
      if (!CViewRegion::clipToSector(*getRegion(region), sector, clip)) continue;
      sector.currentTarget->drawImageLayer(*item->prepared, item->imageX - sector.windowRect.x,
                                           item->imageY - sector.windowRect.y, clip);
    } else if (item->colour) {
      fillRegion(sector, region, item->colour, 255);
    }
  }
}

}  // namespace zun
