// The knob's layout and drawing: geometry, the zero mark, the style chosen from the
// image set's range names, and the image layers prepared once per paint (the pointer at
// the value's angle, value arc, base texture, glow) then drawn into every cell.

#include <cmath>
#include <numbers>

#include "CColorSwatch.h"
#include "CColorLookup.h"
#include "CImageSet.h"
#include "CKnob.h"
#include "CLinearBitmap.h"
#include "CSectorMap.h"
#include "CUIParam.h"
#include "CViewColorTable.h"
#include "CViewStateData.h"
#include "private/KnobCommon.h"

namespace zun {

namespace {
constexpr const char* kPath = knob::kKnobPath;
}  // namespace
using knob::roundInt;

namespace {

// The frame of t (clamped to 0..1) in a range, or -1 for an empty range.
int32_t frameOf(const CKnob::CRangePair& r, double t) {
  if (r.last < r.first) return -1;
  t = t < 0.0 ? 0.0 : t > 1.0 ? 1.0 : t;
  if (std::isnan(t)) t = 0.0;
  return roundInt((r.last - r.first) * t + r.first);
}

bool isEmpty(const CKnob::CRangePair& r) {
  return r.last < r.first;
}

}  // namespace

CString CKnob::activeRangeName() const {
  if (stateData && !stateData->current.imageSetRange.isEmpty()) return stateData->current.imageSetRange;
  return const_cast<CKnob*>(this)->getAttrString("image-set-range");
}

int32_t CKnob::rangeOffset() {
  return imageSet ? imageSet->findRange(activeRangeName()) : 0;
}

CKnob::CRangePair CKnob::findImageRange(const CString& name) {
  CRangePair out;
  if (!imageSet) return out;
  if (auto* n = imageSet->ranges.find(name.isEmpty() ? activeRangeName() : name)) {
    out.first = n->value.first;
    out.last = n->value.last;
  }
  return out;
}

CError* CKnob::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  int32_t point[2] = {imageOriginX, imageOriginY};
  getAlignedImageCoords(0, true, -1, -1, 1, point);
  imageOriginX = point[0];
  imageOriginY = point[1];

  centerPxX = centerX * total.width;
  centerPxY = centerY * total.height;
  innerRadiusPx = innerRadius * total.width;
  outerRadiusPx = outerRadius * total.width;

  zeroPointX = zeroPointY = 0;
  if (uiParam) {
    const double a = uiParam->normalizedToDisplay(0, 0.0), b = uiParam->normalizedToDisplay(0, 1.0);
    // A flat display range has no place for zero.
    if (!knob::equal(a, b) && std::isfinite(a) && std::isfinite(b)) {
      const double z = -a / (b - a);
      if (!(z < 0.05 || z > 0.95 || (z > 0.45 && z < 0.55))) {
        const double angle = (225.0 - 270.0 * z) * std::numbers::pi / 180.0;
        zeroPointX = imageOriginX + roundInt(outerRadiusPx * std::cos(angle));
        zeroPointY = imageOriginY - roundInt(outerRadiusPx * std::sin(angle));
      }
    }
  }

  knobStyle = kStyleStrip;
  if (imageSet && imageSet->ranges.find(CString("KnobTeeth")))
    knobStyle = kStyleTeeth;
  else if (imageSet && imageSet->ranges.find(CString("BG")))
    knobStyle = kStyleLayered;
  if (knobStyle == kStyleStrip) {
    imageRanges[kBase] = findImageRange(CString());
  } else if (knobStyle == kStyleLayered) {
    const char* names[] = {"Base", "Indicator", "LED", "Color", "ColorHover", "Hairlines", "HairlineZero"};
    for (int32_t i = 0; i < 7; ++i) imageRanges[kBase + i] = findImageRange(CString(names[i]));
  } else {
    const char* names[] = {"KnobPointer", "KnobLight", "KnobTeeth", "KnobStatic", "KnobStaticColor"};
    for (int32_t i = 0; i < 5; ++i) imageRanges[kKnobPointer + i] = findImageRange(CString(names[i]));
  }
  return nullptr;
}

void CKnob::preparePointerColor() {
  if (!isUseKnobPointerColor || !colorTable) return;
  colorTable->update();
  CColorLookup* palette = colorTable->palette;
  if (!palette) return;
  CColorSwatch* swatch = colorSwatch.resolve();
  const CString* name = swatch ? swatch->colorOf(colorIndex) : nullptr;
  CColorRamp* color = palette->getColor(name ? *name : CString(), 0.0);
  if (!color || color->version == pointerColorVersion) return;
  double r = 1.0, g = 1.0, b = 1.0;
  if (color->shades) {
    r = color->shades[255].red / 255.0;
    g = color->shades[255].green / 255.0;
    b = color->shades[255].blue / 255.0;
  }
  CColor::buildVividRamp(pointerRamp, r, g, b);
  pointerColorVersion = color->version;
}

void CKnob::addImage(int32_t image, int32_t layer, int32_t x, int32_t y, double opacity) {
  if (!imageSet || image < 0 || image >= imageSet->imageCount()) return;
  CImage* img = imageSet->getImage(image);
  if (!img || layer < 0 || layer >= img->layers.count()) return;
  CImageLayer* data = img->layers[layer];
  CColorRamp* ramp = nullptr;
  if (data->colorSlot == 2 && isUseKnobPointerColor && pointerRamp.shades)
    ramp = &pointerRamp;
  else if (colorTable)
    ramp = colorTable->getRamp(data->colorSlot);
  CLayerEntry entry;
  entry.x = x;
  entry.y = y;
  entry.image = image;
  entry.layer = layer;
  entry.opacity = opacity;
  prepareImageLayer(entry.item, data, ramp, false, 0, opacity);
  if (entry.item) drawList.add(entry);
}

bool CKnob::prepare() {
  preparePointerColor();
  drawList.clear();
  if (knobStyle == kStyleTeeth) {
    const CRangePair& s = imageRanges[kKnobStatic];
    const CRangePair& t = imageRanges[kKnobTeeth];
    const CRangePair& p = imageRanges[kKnobPointer];
    const CRangePair& sc = imageRanges[kKnobStaticColor];
    const CRangePair& l = imageRanges[kKnobLight];
    if (s.first >= 0) addImage(s.first, 0);
    const int32_t n = t.last - t.first + 1;
    // Teeth advance one frame per pointer frame and wrap every n frames.
    if (n > 0 && std::isfinite(value)) addImage(t.first + roundInt((p.last - p.first) * value) % n, 0);
    addImage(frameOf(p, value), 0);
    if (sc.first >= 0) addImage(sc.first, 0);
    addImage(frameOf(l, value), 0);
  } else if (knobStyle == kStyleLayered) {
    const int32_t offset = rangeOffset();
    const CRangePair& h = imageRanges[kHairlines];
    const CRangePair& hz = imageRanges[kHairlineZero];
    const CRangePair& ch = imageRanges[kColorHover];
    const CRangePair& co = imageRanges[kColor];
    if (!isEmpty(h)) addImage(offset + h.first, 0);
    if ((zeroPointX != 0 || zeroPointY != 0) && !isEmpty(hz))
      addImage(offset + hz.first, 0, zeroPointX, zeroPointY);
    addImage(offset, 0);
    if (!knob::equal(glowLevel, 0.0) && !isEmpty(ch)) {
      const CColorRamp* glow = colorTable ? colorTable->getRamp(4) : nullptr;
      addImage(offset + ch.first, 0, imageOriginX, imageOriginY, glowLevel * (glow ? glow->opacity : 1.0));
    }
    const double v = std::isfinite(value) ? value : 0.0;
    const int32_t deg = roundInt(v * 270.0);
    // The base texture steps through its frames once every 10 degrees of rotation.
    const int32_t step = (deg + 45) % 10;
    const int32_t base = frameOf(imageRanges[kBase], step / 9.0);
    if (base >= 0) addImage(offset + base, 0);
    const double q = deg / 270.0;
    const int32_t led = frameOf(imageRanges[kLed], q);
    if (led >= 0) addImage(offset + led, 0);
    if (!isEmpty(co)) addImage(offset + co.first, 0);
    const int32_t indicator = frameOf(imageRanges[kIndicator], q);
    if (indicator >= 0) addImage(offset + indicator, 0);
  } else if (knobStyle == kStyleStrip && imageSet) {
    const int32_t offset = rangeOffset();
    if (imageSet->imageCount() >= 201) addImage(200, 0);
    const int32_t f = frameOf(imageRanges[kBase], value);
    if (f >= 0) {
      addImage(offset + f, 0);
      addImage(offset + f, 1);
    }
    addImage(offset, 2);
  }
  return true;
}

void CKnob::draw(CRenderSector& sector) {
  CRect32 clip;
  if (!indexClip(sector, 1, clip) || !sector.currentTarget) return;
  const CRect32& cell = sector.windowRect;
  for (const CLayerEntry& e : drawList)
    if (e.item) sector.currentTarget->drawImageLayer(*e.item, e.x - cell.x, e.y - cell.y, clip);
}

}  // namespace zun
