// The ruler's layout pass and its drawing: hairline points from the scale's ticks, one
// label box per label (a caption in the ruler area or a label readout), the minimum and
// maximum readouts, then "hairlines-update".

#include <cmath>

#include "CColorLookup.h"
#include "CMinMax.h"
#include "CRuler.h"
#include "CRulerArea.h"
#include "CSectorMap.h"
#include "CUIParam.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/Controls/CRuler";
constexpr double kEps = 2.2204461e-16;

bool before(double a, double b) {
  return a < b && std::fabs(a - b) > (std::fabs(a) + std::fabs(b)) * kEps;
}

// A label text "long;short": the part after the first ";" when short titles are used, else
// the part before it; a text without ";" whole.
CString titlePart(const CString& text, bool useShort) {
  const int32_t at = text.find(CString(";"), 0);
  if (at < 0) return text;
  return useShort ? text.substring(at + 1, text.length() - at - 1) : text.substring(0, at);
}

struct CBox {
  double x = 0, y = 0, w = 0, h = 0;
  bool isEmpty() const { return w < 1e-5 || h < 1e-5; }
  void unite(const CBox& b) {
    if (b.isEmpty()) return;
    if (isEmpty()) {
      *this = b;
      return;
    }
    const double r = std::fmax(x + w, b.x + b.w), bottom = std::fmax(y + h, b.y + b.h);
    x = std::fmin(x, b.x);
    y = std::fmin(y, b.y);
    w = r - x;
    h = bottom - y;
  }
};

}  // namespace

CError* CRuler::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = layoutRuler()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

bool CRuler::chooseShortTitles(double bw, double s) {
  if (!isUseInChannelLabels || !font || scale.labels.isEmpty()) return false;
  // Measured as the captions measure: each advance rounded down but the last, rounded;
  // a character outside the glyph table counts as the font's replacement glyph.
  CTextCaption measuring;
  measuring.fontObject = font;
  measuring.scale = s;
  for (const CRulerLabel* label : scale.labels) {
    const CString longTitle = titlePart(label->text, false);
    if (longTitle.length() < 2) continue;
    if (isVertical) return true;
    measuring.text = longTitle;
    double width = 0.0, height = 0.0;
    measuring.measure(width, height, false);
    if (width > bw) return true;
  }
  return false;
}

CError* CRuler::layoutRuler() {
  CView* ruled = ruledView.resolve();
  if (!ruled) return nullptr;
  const double s = windowScale();
  if (CMinMax* range = minMax.resolve()) {
    scale.isLog = range->isLog();
    scale.scalePower = range->scalePower();
    scale.minValue = range->minimum();
    scale.maxValue = range->maximum();
  }
  scale.visualScale = s;

  const CViewRect& full = ruled->lastTotal;
  const CViewRect& visible = ruled->lastClip;
  const double fx = full.x, fy = full.y, fw = full.width, fh = full.height;
  const double x = visible.x, y = visible.y, w = visible.width, h = visible.height;
  side = area ? area->placementKind : 0;
  isVertical = side == CViewArea::kLeft || side == CViewArea::kRight;
  if (area) {
    const double thickness = isMaxed ? 0.0 : s * rulerSize;
    if (isVertical)
      area->setFixedWidth(thickness);
    else
      area->setFixedHeight(thickness);
  }
  if (!isExtentsGiven) {
    scale.maxPos = isVertical ? 0.0 : fw - 1.0;
    scale.minPos = isVertical ? fh - 1.0 : 0.0;
  }
  scale.visibleFrom = isVertical ? y - fy : x - fx;
  scale.visibleTo = isVertical ? y - fy + h : x - fx + w;
  if (!scale.lineCountParam) {
    const CString& path = getAttrString("line-count-ui-param");
    if (!path.isEmpty()) scale.lineCountParam = dynamic_cast<CUIParam*>(findObject(path));
  }
  if (!scale.scaleParam) scale.scaleParam = registeredParam(rulerScaleIndex);
  scale.rebuild(isVertical);

  // Hairlines along the edge of the ruled view that the ruler stands at.
  for (auto& layer : hairlinePoints) layer.clear();
  for (auto& layer : hairlinePositions) layer.clear();
  const double ox = isVertical ? (side == CViewArea::kRight ? x + w : x) : fx;
  const double oy = isVertical ? fy : (side == CViewArea::kBottom ? y + h : y);
  const int32_t edge = toPixel(isVertical ? ox : oy);
  const double lo = isVertical ? y : x, hi = isVertical ? y + h : x + w;
  for (int32_t k = 0; k < CRulerScale::kLayerCount; ++k)
    for (const CRulerTick& tick : scale.tickLayers[k]) {
      const double a = (isVertical ? oy : ox) + tick.position;
      if (!std::isfinite(a) || before(a, lo) || before(hi, a)) continue;
      hairlinePoints[k].add(isVertical ? packPoint(edge, toPixel(a)) : packPoint(toPixel(a), edge));
      if (!tick.isFine) hairlinePositions[k].add(a);
    }

  if (!isShowLabels) {
    CPtrList<CRulerLabel>::deleteRange(scale.labels.data(), scale.labels.count(), 0);
    scale.labels.clear();
  }
  if (CError* e = layoutLabels(fx, fy, fw, fh, x, y, w, h, s)) return e;
  if (CError* e = sendEvent(CString("hairlines-update"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  invalidate();
  return nullptr;
}

CError* CRuler::layoutLabels(double fx, double fy, double fw, double fh, double x, double y,
                             double w, double h, double s) {
  CRulerArea* labelsArea = labelArea.get();
  const int32_t count = scale.labels.count();
  // Without its area a caption ruler still has its hairlines; only the labels are left out.
  const bool captions = !isLabelReadout && labelsArea;
  if (captions) {
    CPtrList<CTextCaption>& list = labelsArea->captions;
    while (list.count() > count) {
      poolDelete(list[0]);
      list.removeAt(0);
    }
    while (list.count() < count) {
      CTextCaption* c = poolNew<CTextCaption>();
      c->textColourIndex = 0;
      c->outlineColourIndex = -1;
      c->fontObject = font;
      c->hAlign = labelTextAlign == 1 ? 1u : labelTextAlign == 0 ? 0u : 2u;
      c->vAlign = isVertical ? 0u : 2u;
      c->rightInset = 2.0;
      c->scale = s;
      c->owner = labelsArea;
      list.add(c);
    }
  } else if (isLabelReadout) {
    while (labelReadouts.count() < count) {
      CAttrMap params;
      params.findOrInsert("element")->value.setInt(labelReadouts.count());
      params.findOrInsert("opacity")->value.setInt(0);
      params.findOrInsert("title")->value.setFromString(CString());
      params.findOrInsert("tab-group")->value.setFromString(getAttrString("tab-group"));
      if (isVertical) params.findOrInsert("text-alignment-v")->value.setFromString("center");
      params.findOrInsert("virtual-keyboard-tag")
          ->value.setFromString(getAttrString("virtual-keyboard-tag"));
      CView* readout = nullptr;
      if (CError* e = createChild(&readout, labelReadoutTag, CString("label"), true, &params, nullptr))
        return ZUN_LOCATION(kPath, e, getFullName());
      labelReadouts.add(readout);
      labelTitles.addEmpty();
    }
    for (int32_t i = count; i < labelReadouts.count(); ++i) labelReadouts[i]->setOpacity(0.0);
  }

  const bool useShort = chooseShortTitles(isVertical ? s * rulerSize : s * scale.labelSize, s);
  const double bw = isVertical ? s * rulerSize : s * scale.labelSize;
  const double bh = isVertical ? s * scale.labelSize : s * rulerSize;
  const double sh = s * labelShift, sz = s * (labelShift + rulerSize);
  CView* minReadout = readoutMin.resolve();
  CView* maxReadout = readoutMax.resolve();
  const bool withEnds = minReadout && maxReadout;
  bool showMin = false, showMax = false;
  CBox bounds;
  for (int32_t i = 0; i < count; ++i) {
    const CRulerLabel* label = scale.labels[i];
    CTextCaption* caption = captions ? labelsArea->captions[i] : nullptr;
    CView* readout = isLabelReadout ? labelReadouts[i] : nullptr;
    const CString text = titlePart(label->text, useShort);

    double p = label->position, best = 999999.0;
    for (const auto& layer : scale.tickLayers)
      for (const CRulerTick& t : layer) {
        const double d = std::fabs(t.position - label->position);
        if (d < best) {
          best = d;
          p = t.position;
        }
      }
    const double a = (isVertical ? fy : fx) + p;
    if (!std::isfinite(a) || before(a, isVertical ? y : x) || before(isVertical ? y + h : x + w, a)) {
      if (readout) readout->setOpacity(0.0);
      if (caption) caption->text = CString();
      continue;
    }
    const double start = a - std::floor(scale.labelSize * 0.5 * s);
    double bx, by;
    if (isVertical) {
      by = start;
      const bool right = side == CViewArea::kRight;
      bx = isMaxed ? (right ? x + w - sz : x + sh) : (right ? x + w + sh : x - sz);
    } else {
      bx = start;
      const bool bottom = side == CViewArea::kBottom;
      by = isMaxed ? (bottom ? y + h - sz : y + sh) : (bottom ? y + h + sh : y - sz);
    }
    if (caption) {
      caption->text = text;
      caption->scale = s;
      caption->measure(caption->width, caption->height, false);
      caption->boxX = std::round(bx);
      caption->boxY = std::round(by);
      caption->boxWidth = std::round(bw);
      caption->boxHeight = std::round(bh);
      bounds.unite(CBox{caption->boxX, caption->boxY, caption->boxWidth, caption->boxHeight});
    }
    if (readout) {
      if (!(labelTitles.at(i) == text)) {
        labelTitles.at(i) = text;
        if (CError* e = readout->setAttr(CString("title"), text, true))
          return ZUN_LOCATION(kPath, e, getFullName());
      }
      if (CViewArea* ra = readout->getArea()) {
        ra->setFixedWidth(bw);
        ra->setFixedHeight(bh);
        ra->setOuterBorderLeft(bx);
        ra->setOuterBorderTop(by);
      }
    }
    bool shown = true;
    if (isMaxed) {
      shown = isVertical ? (by - fy >= -0.3 * bh && by + bh - (fy + fh) <= 0.3 * bh)
                         : (bx - fx >= -0.3 * bw && bx + bw - (fx + fw) <= 0.3 * bw);
    }
    if (!shown) {
      if (readout) readout->setOpacity(0.0);
      if (caption) caption->text = CString();
    } else if (readout) {
      readout->setOpacity(1.0);
    }
    if (!withEnds) continue;
    const auto equal = [](double u, double v) {
      return std::fabs(u - v) <= (std::fabs(u) + std::fabs(v)) * kEps;
    };
    const bool isMax = equal(label->position, scale.maxPos);
    const bool isMin = !isMax && equal(label->position, scale.minPos);
    if (!isMax && !isMin) continue;
    CView* end = isMax ? maxReadout : minReadout;
    double ex = bx - lastTotal.x, ey = by - lastTotal.y, ew = bw;
    if (isMaxed) {
      const double inside = s * maxedReadoutOffsetInside;
      const double along = s * (isMax ? maxedReadoutOffsetMax : maxedReadoutOffsetMin);
      if (isVertical) {
        ex -= inside;
        ey += along;
      } else {
        ey -= inside;
        ex += along;
      }
      ew = s * maxedReadoutWidthIncr + bw;
    }
    if (CViewArea* ea = end->getArea()) {
      ea->setFixedWidth(ew);
      ea->setOuterBorderLeft(ex);
      ea->setOuterBorderTop(ey);
    }
    if (isHovered || isEditboxShown) (isMax ? showMax : showMin) = true;
  }
  if (minReadout) minReadout->setOpacity(showMin ? 1.0 : 0.0);
  if (maxReadout) maxReadout->setOpacity(showMax ? 1.0 : 0.0);
  if (captions) {
    if (CViewArea* la = labelsArea->getArea()) {
      la->setFixedWidth(bounds.w);
      la->setFixedHeight(bounds.h);
      la->setOuterBorderLeft(bounds.x);
      la->setOuterBorderTop(bounds.y);
    }
    labelsArea->invalidate();
  }
  return nullptr;
}

bool CRuler::prepare() {
  if (isShowHairlines) {
    hairlineColor = nullptr;
    if (colorTable) {
      colorTable->update();
      if (CColorLookup* palette = colorTable->palette)
        hairlineColor = palette->getColor(getAttrString("color"), 0.0);
    }
  }
  return isShowHairlines;
}

void CRuler::hairlineEnds(uint32_t side, int32_t px, int32_t py, int32_t len, int32_t full,
                          int32_t g, bool inward, int32_t ends[4]) {
  const int32_t d = inward ? 0 : full - len;
  int32_t ax = px, ay = py, bx = px, by = py;
  switch (side) {
    case CViewArea::kTop:
      ay = py - g - d;
      by = py + 1 - (len + g) - d;
      break;
    case CViewArea::kBottom:
      ay = py + g + d;
      by = py + len + g - 1 + d;
      break;
    case CViewArea::kLeft:
      ax = px - g - 1 - d;
      bx = px - (len + g) - d;
      break;
    case CViewArea::kRight:
      ax = px + g + d;
      bx = px + len + g - 1 + d;
      break;
    default:
      break;
  }
  ends[0] = ax;
  ends[1] = ay;
  ends[2] = bx;
  ends[3] = by;
}

void CRuler::draw(CRenderSector& sector) {
  if (!isShowHairlines || !hairlineColor || hairlineLengths.count() < 4) return;
  const double s = windowScale();
  const int32_t g = int32_t(std::round(3.0 * s));
  const int32_t full = int32_t(std::round(hairlineLengths[3] * s));
  // Points are window pixels; the sector's canvas starts at its window origin.
  const int32_t wx = sector.windowRect.x, wy = sector.windowRect.y;
  for (int32_t k = 0; k < CRulerScale::kLayerCount; ++k) {
    const int32_t len = int32_t(std::round(hairlineLengths[k] * s));
    for (uint64_t point : hairlinePoints[k]) {
      int32_t e[4];
      hairlineEnds(side, pointX(point), pointY(point), len, full, g, isHairlineInward, e);
      drawAxisLine(sector, e[0] - wx, e[1] - wy, e[2] - wx, e[3] - wy, hairlineColor, 255, 1.0);
    }
  }
}

}  // namespace zun
