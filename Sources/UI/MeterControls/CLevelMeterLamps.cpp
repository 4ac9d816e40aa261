// The level meter's lamps: lamp length and count along the axis, bar widths across it,
// the grey lamp image with its separator and shading, one colour per lamp from the zone
// colours, and the coloured image of a whole bar that the drawing shows parts of.

#include <algorithm>
#include <cmath>

#include "CImageDrawItem.h"
#include "CLevelMeter.h"
#include "CLevelMeterListener.h"
#include "CLinearBitmap.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kLampsPath = "Sources/UI/Controls/CLevelMeterLamps";

// Pixels of a lamp image: grey levels, one byte per pixel, made into 32-bit pixels when
// stored. Small images stay on the stack.
class CGreyPixels {
public:
  CGreyPixels(int32_t w, int32_t h) : width(w), height(h) {
    const size_t n = size_t(w) * size_t(h);
    m_data = n <= kInline ? m_inline : static_cast<uint8_t*>(CZunMemAllocator::alloc(n));
  }
  ~CGreyPixels() {
    if (m_data != m_inline) CZunMemAllocator::free(m_data);
  }
  CGreyPixels(const CGreyPixels&) = delete;
  CGreyPixels& operator=(const CGreyPixels&) = delete;
  uint8_t& at(int32_t x, int32_t y) { return m_data[size_t(y) * size_t(width) + size_t(x)]; }
  const int32_t width, height;

private:
  static constexpr size_t kInline = 16;
  uint8_t m_inline[kInline];
  uint8_t* m_data;
};

// The shading accumulator: grey 255 - (a >> 25), a rising by step for m steps, then
// falling again.
struct CShade {
  CShade(int32_t rises, int32_t stepSize) : remaining(rises), step(stepSize) {}
  uint8_t next() {
    const uint8_t grey = uint8_t(255 - (a >> 25));
    if (remaining > 0)
      a += step;
    else
      a -= step;
    --remaining;
    return grey;
  }
  int32_t a = 0;
  int32_t remaining;
  int32_t step;
};

}  // namespace

int32_t CLevelMeter::barCount() {
  if (isMinimal) return 1;
  if (listeners.isEmpty()) return 0;
  CLevelMeterListener* l = listeners[0];
  if (isMultibandDisplay()) return l->bandCount();
  // Before the first record the meter knows no channel, but its threshold marks belong to
  // display channels it already knows: one bar each, so the marks show from the first paint.
  return l->channelCount() > 0 ? l->channelCount() : thresholds().count();
}

CError* CLevelMeter::update() {
  if (CError* e = updateLamps()) return ZUN_LOCATION(kLampsPath, e, getFullName());
  if (CError* e = updateRulers()) return ZUN_LOCATION(kLampsPath, e, getFullName());
  if (CError* e = updateLampColors()) return ZUN_LOCATION(kLampsPath, e, getFullName());
  return nullptr;
}

CError* CLevelMeter::updateLamps() {
  readMinMax();
  const double scale = windowScale();
  int32_t ls = 1;
  if (!isFlat) {
    // A lamp longer than any view (or no number at all) is as invalid as one below a pixel.
    const double length = CColor::roundHalfAway(getAttrDouble("lamp-size") * scale);
    ls = length >= 1.0 && length <= kMaxLampLength ? int32_t(length) : 0;
    if (ls < 1)
      return CError::make(nullptr, CString(kLampsPath), __LINE__, getFullName(),
                          CString("@zunstr_CLevelMeter_updateLamps_BadLampHeight Invalid lamp height."));
  }
  const CViewRect r = viewPixels();
  const double L = isVertical ? r.height : r.width;
  const double T = isVertical ? r.width : r.height;
  const int32_t w = computeBarWidths(T);
  if (CError* e = buildLampImage(w, ls, 0)) return ZUN_LOCATION(kLampsPath, e, getFullName());
  lampOffset = 0;
  partialLampSize = 0;
  double start = 0.0, end = 0.0;
  if (isFlat) {
    double e = L - 1.0;
    if (isZeroBase() && int64_t(CColor::roundHalfAway(L - 1.0)) % 2 != 0) e = L - 2.0;
    lampCount = int32_t(CColor::roundHalfAway(e + 1.0));
    start = 0.0;
    end = e;
  } else if (isZeroBase()) {
    const int32_t half = int32_t(CColor::roundHalfAway((L - ls) / 2.0));
    const int32_t rest = int32_t(CColor::roundHalfAway(L)) - ls - half;
    const int32_t k = std::min(rest, half) / ls;
    lampCount = 2 * k + 1;
    lampOffset = isLampsFromStart ? half - k * ls : k * ls - rest;
    start = std::max(double(half - k * ls), 0.0);
    end = std::min(L - 1.0, double((k + 1) * ls + half - 1));
  } else {
    const double n = std::ceil(L / ls);
    lampCount = n >= 2.0 ? int32_t(n) : 1;
    const int64_t excess = int64_t(lampCount) * ls - int64_t(std::floor(L));
    double last = L - 1.0;
    if (excess > ls / 3) {
      last = double((lampCount - 1) * ls - 1);
      partialLampSize = int32_t(ls - excess);
    }
    if (isLampsFromStart) {
      end = L - 1.0;
      start = (L - 1.0) - last;
    } else {
      end = last;
      start = 0.0;
    }
  }
  if (!isUpdateRulerScale) return nullptr;
  CRuler* ruler = rulerScale.resolve();
  // Without a ruler or without a range there is nothing to keep in step.
  if (!ruler || !isRangeValid) return nullptr;
  const double p = isVertical ? end : start;
  const double q = isVertical ? start : end;
  ruler->scale.maxPos = (L - 1.0) - p;
  ruler->scale.minPos = (L - 1.0) - q;
  ruler->isExtentsGiven = true;
  if (ruler->area) ruler->area->requestReport();
  return nullptr;
}

int32_t CLevelMeter::computeBarWidths(double T) {
  const int32_t n = barCount();
  int32_t w = 0;
  barExtraPixels.clear();
  if (n >= 2 && !isMinimal) {
    w = int32_t(std::floor(T / n));
    double T2 = T;
    if (isHalfLampMargin) {
      T2 = T + w;
      w = int32_t(std::floor(T2 / n));
    }
    const double s = std::floor(T2) / n;
    for (int32_t i = 0; i < n; ++i) {
      const double width = CColor::roundHalfAway((i + 1) * s) - CColor::roundHalfAway(i * s);
      barExtraPixels.add(width != double(w) ? 1u : 0u);
    }
    return w;
  }
  w = int32_t(CColor::roundHalfAway(T));
  if (isHalfLampMargin) w = int32_t(CColor::roundHalfAway(T + CColor::roundHalfAway(T)));
  for (int32_t i = 0; i < n; ++i) barExtraPixels.add(0u);
  return w;
}

CError* CLevelMeter::buildLampImage(int32_t w, int32_t ls, int32_t variant) {
  const int32_t W = isVertical ? w : ls;
  const int32_t H = isVertical ? ls : w;
  if (W < 1 || H < 1) return nullptr;
  if (variant == 0 && W == lampImageWidth && H == lampImageHeight) return nullptr;
  CGreyPixels px(W, H);
  const uint8_t base = (W == 1 || H == 1) ? 240 : 160;
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) px.at(x, y) = base;
  const bool inverted = isInverted();
  if (isFlat) {
    // First and last pixel in memory order.
    px.at(0, 0) = 160;
    px.at(W - 1, H - 1) = 160;
  } else if (!isVertical) {
    const int32_t sep = (inverted && W >= 3) ? 0 : W - 1;
    for (int32_t y = 0; y < H; ++y) px.at(sep, y) = 100;
    if (W >= 2) {
      int32_t m = 2, step = 1073741823, c0 = 0;
      if (W >= 3) {
        m = int32_t(std::ceil((W - 2) * 0.99));
        step = 2147483647 / m;
        c0 = inverted && !isZeroBase() ? 1 : 0;
      }
      CShade shade(m, step);
      for (int32_t j = 0; j <= W - 2; ++j) {
        const uint8_t g = shade.next();
        for (int32_t y = 1; y <= H - 2; ++y) px.at(c0 + j, y) = g;
      }
    }
  } else {
    const int32_t sep = (H < 3 || inverted) ? H - 1 : 0;
    for (int32_t x = 0; x < W; ++x) px.at(x, sep) = 100;
    if (H >= 2) {
      int32_t m = 2, step = 1073741823, r0 = 0, rows = 1;
      if (H >= 3) {
        m = int32_t(std::ceil((H - 2) * 0.99));
        step = 2147483647 / m;
        r0 = inverted && !isZeroBase() ? 0 : 1;
        rows = H - 2;
      }
      CShade shade(m, step);
      for (int32_t j = 0; j < rows; ++j) {
        const uint8_t g = shade.next();
        for (int32_t x = 1; x <= W - 2; ++x) px.at(x, r0 + j) = g;
      }
    }
  }
  // 32-bit source pixels of the grey levels.
  const size_t n = size_t(W) * size_t(H);
  auto* src = static_cast<CPixel32*>(CZunMemAllocator::alloc(n * sizeof(CPixel32)));
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const uint8_t g = px.at(x, y);
      src[size_t(y) * size_t(W) + size_t(x)] = CPixel32{g, g, g, 255};
    }
  CImageLayerData* layer = lampImages[variant];
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(src);
  layer->setPixels(0, W, H, 0, 0, 0, 0, 0, 2, -1, bytes, 32, windowScale(), 0.0);
  layer->compile(bytes, 32);
  CZunMemAllocator::free(src);
  if (variant != 0) return nullptr;
  lampImageWidth = W;
  lampImageHeight = H;
  if (CError* e = buildLampImage(w + 1, ls, 1)) return ZUN_LOCATION(kLampsPath, e, getFullName());
  if (CError* e = buildBarImage(0)) return ZUN_LOCATION(kLampsPath, e, getFullName());
  invalidate();
  return nullptr;
}

CError* CLevelMeter::updateLampColors() {
  CLevelMeterLampColor zones[3];
  for (int32_t k = 0; k < 3; ++k) {
    const CColorRamp* ramp = colorTable ? colorTable->getRamp(kZone1 + k) : nullptr;
    if (ramp && ramp->shades) {
      const CPixel32& p = ramp->shades[255];
      zones[k] = {p.red / 255.0, p.green / 255.0, p.blue / 255.0};
    } else {
      zones[k] = {1.0, 1.0, 1.0};
    }
  }
  lampColors.clear();
  if (lampCount == 1) {
    // The bar image is rebuilt here too: one laid out before its first colours (or kept
    // from the last palette) would leave the single lamp blank or in a stale colour.
    lampColors.add(zones[0]);
    if (CError* e = buildBarImage(0)) return ZUN_LOCATION(kLampsPath, e, getFullName());
    return nullptr;
  }
  double zr = -0.0001, zy = -0.0001;
  if (isRangeValid) {
    zr = (zoneRed - rangeMin) / rangeSpan;
    zy = (zoneYellow - rangeMin) / rangeSpan;
    if (isInverted()) {
      zr = 1.0 - zr;
      zy = 1.0 - zy;
    }
  }
  zoneRedPos = zr;
  zoneYellowPos = zy;
  const bool same = CMinMax::isSame(zr, zy);
  const bool zeroBase = isZeroBase();
  for (int32_t i = 0; i < lampCount; ++i) {
    const double t = double(i) / double(lampCount - 1);
    double b = 0.0, f = 0.0;
    if (zr > zy) {
      if (same || t < zy) {
        f = zy == 0.0 ? 0.0 : t / zy;
      } else if (t < zr) {
        b = 0.5;
        f = (t - zy) / (zr - zy);
      } else {
        b = 0.5;
        f = 1.0;
      }
    } else if (!zeroBase) {
      if (t < zr || same) {
        b = 0.5;
        f = 1.0;
      } else if (t < zy) {
        b = 0.5;
        f = (zy - t) / (zy - zr);
      } else {
        f = CMinMax::isSame(zy, 1.0) ? 1.0 : (1.0 - t) / (1.0 - zy);
      }
    } else if (t < zr || same) {
      b = 0.5;
      f = zr == 0.0 ? 1.0 : 1.0 - t / zr;
    } else if (t < zy) {
      const double s = std::sqrt((zy - t) / (zy - zr));
      f = (s + std::sqrt(s)) / 2.0;
    }
    // Zone limits far outside the range (or no numbers) would blend beyond the zone
    // colours; the blend stays between the first and the last.
    double v = f * f / 2.0 + b;
    v = std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
    CLevelMeterLampColor c;
    const CLevelMeterLampColor& a = v < 0.5 ? zones[0] : zones[1];
    const CLevelMeterLampColor& z = v < 0.5 ? zones[1] : zones[2];
    const double k = v < 0.5 ? 2.0 * v : 2.0 * v - 1.0;
    c.red = a.red + k * (z.red - a.red);
    c.green = a.green + k * (z.green - a.green);
    c.blue = a.blue + k * (z.blue - a.blue);
    lampColors.add(c);
  }
  if (CError* e = buildBarImage(0)) return ZUN_LOCATION(kLampsPath, e, getFullName());
  return nullptr;
}

int32_t CLevelMeter::getColorIndex(int32_t zeroLamp, int32_t i) const {
  int32_t index = i;
  if (isMirroredZones) index = (i > zeroLamp ? i : 2 * zeroLamp - i) - 1;
  if (index >= lampColors.count()) index = lampColors.count() - 1;
  if (index < 0) index = 0;
  return index;
}

CError* CLevelMeter::buildBarImage(int32_t variant) {
  CImageLayerData* layer = barImages[variant];
  const CViewRect r = viewPixels();
  const int32_t width = isVertical ? lampImageWidth + variant : int32_t(CColor::roundHalfAway(r.width));
  const int32_t height = isVertical ? int32_t(CColor::roundHalfAway(r.height)) : lampImageHeight + variant;
  if (lampColors.isEmpty() || width < 1 || height < 1) {
    layer->clear();
  } else {
    CLinearBitmap canvas;
    if (CError* e = canvas.resize(width, height, true)) return ZUN_LOCATION(kLampsPath, e, getFullName());
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) canvas.at(x, y) = CPixel32{0, 0, 0, 0};
    // Snapped to 1/128 of a lamp, then to a whole lamp.
    const int32_t zeroLamp = CView::toPixel(zeroPos * (lampCount - 1));
    const int32_t ls = isVertical ? lampImageHeight : lampImageWidth;
    const double L = isVertical ? r.height : r.width;
    const CRect32 clip{0, 0, width, height};
    for (int32_t i = 0; i < lampCount; ++i) {
      const int32_t offset = isLampsFromStart ? i * ls : int32_t(CColor::roundHalfAway(L)) - (i + 1) * ls;
      const CLevelMeterLampColor& c = lampColors[getColorIndex(zeroLamp, i)];
      CColor::buildLinearRamp(tintRamp, int32_t(CColor::roundHalfAway(c.red * 255.0)),
                              int32_t(CColor::roundHalfAway(c.green * 255.0)),
                              int32_t(CColor::roundHalfAway(c.blue * 255.0)));
      tintRamp.opacity = 1.0;
      CImageDrawItem item;
      CImageDrawItem::init(item, lampImages[variant], &tintRamp, true, 1.0);
      canvas.drawImageLayer(item, isVertical ? 0 : offset, isVertical ? offset : 0, clip);
    }
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        CPixel32& p = canvas.at(x, y);
        std::swap(p.red, p.blue);
        p.alpha = (p.red || p.green || p.blue) ? 255 : 0;
      }
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(canvas.pixels);
    layer->setPixels(0, width, height, 0, 0, 0, 0, 0, 4, -1, bytes, 32, windowScale(), 0.0);
    layer->compile(bytes, 32);
  }
  if (variant == 0) return buildBarImage(1);
  return nullptr;
}

CError* CLevelMeter::updateRulers() {
  CRuler* channels = rulerChannels.resolve();
  CRuler* corr = rulerCorrFreqs.resolve();
  if (!channels && !corr) return nullptr;
  if (channels) {
    CAttrMap data;
    data.findOrInsert(CString("is-hidden"))->value.setInt(isMinimal ? 1 : 0);
    runEventBridged(getFullName(), CString("show-ruler-channels"), data);
  }
  const CViewRect r = viewPixels();
  const double cross = isVertical ? r.width : r.height;
  int32_t count = 1;
  if (!isMinimal) {
    CLevelMeterListener* l = listeners.isEmpty() ? nullptr : listeners[0];
    count = !l ? 0 : (isMultibandDisplay() ? l->bandCount() : l->channelCount());
  }
  const double per = count < 1 ? 0.0 : cross / count;
  double a = per / 2.0, b = (count - 0.5) * per;
  if (isHalfLampMargin && corr) {
    a = 1.0;
    b = cross;
  }
  double labelSize = per / windowScale() - 1.0;
  if (rulerLabelSize > 0.0 && rulerLabelSize > kEpsilon * rulerLabelSize) labelSize = rulerLabelSize;
  if (!isMinimal && channels && !listeners.isEmpty()) {
    CLevelMeterListener* l = listeners[0];
    CObject* list = l->labelList() ? static_cast<CObject*>(l->labelList())
                                   : static_cast<CObject*>(l->channelList());
    if (list) {
      channels->scale.maxPos = a;
      channels->scale.minPos = b;
      channels->isExtentsGiven = true;
      if (CError* e = channels->setAttrDouble(CString("label-size"), labelSize, true))
        return ZUN_LOCATION(kLampsPath, e, getFullName());
      if (CError* e = channels->setAttr(CString("titles"), list->getFullName(), true))
        return ZUN_LOCATION(kLampsPath, e, getFullName());
      if (channels->area) channels->area->requestReport();
    }
  }
  if (corr) {
    corr->scale.maxPos = a;
    corr->scale.minPos = b;
    corr->isExtentsGiven = true;
    if (CError* e = corr->setAttrDouble(CString("label-size"), labelSize, true))
      return ZUN_LOCATION(kLampsPath, e, getFullName());
    if (corr->area) corr->area->requestReport();
  }
  return nullptr;
}

}  // namespace zun
