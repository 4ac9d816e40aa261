// The layout pass, the text size and scroller, centring a paragraph, the highlight regions,
// the draw list (prepare, main thread) and painting a cell from it (draw, any thread).

#include <algorithm>
#include <cmath>

#include "CColorLookup.h"
#include "CDynList.h"
#include "CImage.h"
#include "CImageLayer.h"
#include "CSectorMap.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CViewColorTable.h"
#include "TextControlCommon.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/UI/CTextView";

double roundTextHalfAway(double x) {
  return x < 0 ? -std::floor(0.5 - x) : std::floor(x + 0.5);
}

bool changes(double a, double b) {
  return CViewArea::changes(a, b);
}

}  // namespace

CError* CTextView::handleViewAreaUpdate(const CViewRect& total, const CViewRect& clip) {
  if (CError* e = CView::handleViewAreaUpdate(total, clip)) return ZUN_LOCATION(kPath, e, getFullName());
  if (!wrapper || !area) return nullptr;
  const double left = area->var(CViewArea::kInnerBorderLeft);
  const double right = area->var(CViewArea::kInnerBorderRight);
  const double top = area->var(CViewArea::kInnerBorderTop);
  const double bottom = area->var(CViewArea::kInnerBorderBottom);
  if (changes(wrapper->leftInset, left) || changes(wrapper->rightInset, right) ||
      changes(wrapper->topInset, top) || changes(wrapper->bottomInset, bottom)) {
    wrapper->leftInset = left;
    wrapper->rightInset = right;
    wrapper->topInset = top;
    wrapper->bottomInset = bottom;
    wrapper->invalidateFontMetrics();
  }
  double width = 0.0, height = 0.0;
  wrapper->getTextSize(width, height);
  if (maxTextHeight > 1.0 && changes(autoHeightCache, height)) {
    autoHeightCache = height;
    const double units = height / windowScale();
    const double value = units < maxTextHeight + 8.0 ? units + 0.3 : maxTextHeight;
    if (CError* e = setAttrDouble(CString("height"), value, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    queueAreaResize();
  }
  if (changes(wrapper->width, total.width)) {
    wrapper->setWidth(total.width);
    queueAreaResize();
  }
  if (changes(wrapper->availableHeight, total.height)) {
    wrapper->setAvailableHeight(total.height);
    queueAreaResize();
  }
  if (isWholeRows) fitWholeRows();
  updateRegions();
  if (isEditBoxRequested) {
    isEditBoxRequested = false;
    if (CError* e = openEditBox()) return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (isVirtualKeyboardRequested) {
    isVirtualKeyboardRequested = false;
    if (CError* e = openVirtualKeyboard(this)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CTextView::updateTextSize() {
  if (!wrapper) return nullptr;
  double width = 0.0, height = 0.0;
  wrapper->getTextSize(width, height);
  const double v = windowScale();
  if (!isTextWrapped) {
    const double w = wrapper->isReadOnly ? width : width + 2.0;
    if (CError* e = setAttrDouble(CString("compact-width"), w / v, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = setAttrDouble(CString("compact-height"), std::ceil(height) / v, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = updateScroller()) return ZUN_LOCATION(kPath, e, getFullName());
  wrapper->replaceCaret();
  if (getCurrentTime() < scrollToParagraphUntil) {
    if (CError* e = scrollToParagraph(1.0)) return ZUN_LOCATION(kPath, e, getFullName());
  }
  return nullptr;
}

CError* CTextView::onTextChanged() {
  if (CError* e = sendEvent(CString("text-changed"), false)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CTextView::updateScroller() {
  if (!wrapper || !scrollable || !area || !area->hasVar(CViewArea::kRatioY)) return nullptr;
  // A scrollable area is as large as its content; what shows of it is its clip.
  const double visibleW = lastClip.width, visibleH = lastClip.height;
  if (visibleH < 1.0) return nullptr;
  double width = 0.0, height = 0.0;
  wrapper->getTextSize(width, height);
  const double contentW = roundTextHalfAway(width + area->var(CViewArea::kInnerBorderLeft) +
                                            area->var(CViewArea::kInnerBorderRight));
  const double contentH = roundTextHalfAway(height + area->var(CViewArea::kInnerBorderTop) +
                                            area->var(CViewArea::kInnerBorderBottom));
  auto ratioOf = [](double visible, double content) {
    double r = content > 1.0 ? visible / content : 1.0;
    r = std::clamp(r, 0.0, 1.0);
    return r > 0.99 ? 1.0 : r;
  };
  // Wrapped text is as wide as the view shows it (its lines wrap there): only its height
  // scrolls. Grown to its content, the view would wrap wider on every pass.
  const double rx = isTextWrapped ? 1.0 : ratioOf(visibleW, contentW);
  if (area->var(CViewArea::kOffsetX) > 1.0 - rx) {
    if (CError* e = setAttrDouble(CString("offset-x"), 1.0 - rx, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = setAttrDouble(CString("ratio-x"), rx, true)) return ZUN_LOCATION(kPath, e, getFullName());
  const double ry = ratioOf(visibleH, contentH);
  if (area->var(CViewArea::kOffsetY) > 1.0 - ry) {
    if (CError* e = setAttrDouble(CString("offset-y"), 1.0 - ry, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = setAttrDouble(CString("ratio-y"), ry, true)) return ZUN_LOCATION(kPath, e, getFullName());
  if (CView* bar = getScrollerBar()) {
    const double step = lineStep() / visibleH;
    if (CError* e = bar->setAttrDouble(CString("scroll-step-size"), step, true))
      return ZUN_LOCATION(kPath, e, getFullName());
  }
  if (CError* e = sendUpdateScroller()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

double CTextView::lineStep() const {
  if (!wrapper) return 0.0;
  const double s = roundTextHalfAway(wrapper->lineHeightModifier * 0.5 * windowScale());
  return 2.0 * s + std::ceil(wrapper->ascent + wrapper->descent);
}

void CTextView::fitWholeRows() {
  // The place is what the parent gives (it does not follow the view's own height), so the
  // height set here settles in one more pass. Lines are whole pixels at every scale, a
  // place in units is not: without this a list shows half a line at one scale or the other.
  wrapper->updateLayout();
  const double line = lineStep();
  if (!area || line < 1.0) return;
  const double inner = area->var(CViewArea::kInnerBorderTop) + area->var(CViewArea::kInnerBorderBottom);
  const double room = area->var(CViewArea::kAvailableHeight) - area->var(CViewArea::kOuterBorderTop) -
                      area->var(CViewArea::kOuterBorderBottom) - inner;
  const double lines = std::max(1.0, std::floor(room / line));
  const double height = lines * line + inner;
  if (!changes(wholeRowsHeight, height)) return;
  wholeRowsHeight = height;
  area->setMaxHeight(height);
  queueAreaResize();
}

CError* CTextView::scrollToParagraph(double mode) {
  if (!wrapper || !area) return nullptr;
  const int32_t p = paragraphToShow;
  if (p < 0 || lastClip.height < 1.0) return nullptr;
  const bool hasScroller = area->hasVar(CViewArea::kRatioY);
  const double ratio = hasScroller ? area->var(CViewArea::kRatioY) : 1.0;
  wrapper->updateLayout();
  double offset = 0.0;
  if (p >= wrapper->paragraphCount()) {
    offset = 1.0 - ratio;
  } else {
    const double y0 = wrapper->paragraph(p).top;
    double y1 = y0;
    if (p + 1 < wrapper->paragraphCount() && wrapper->paragraph(p + 1).top >= 1.0)
      y1 = wrapper->paragraph(p + 1).top;
    if (mode != 0.0 && y0 <= 1.0) return nullptr;
    double width = 0.0, height = 0.0;
    wrapper->getTextSize(width, height);
    // An empty text has no height to divide by: the view stays at the top.
    const double target = height > 0.0 ? ((y0 + y1) / 2.0 - lastClip.height / 2.0) / height : 0.0;
    offset = height > 0.0 ? std::max(0.0, std::min(1.0 - ratio, target)) : 0.0;
  }
  if (CError* e = setAttrDouble(CString("offset-y"), offset, true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = sendUpdateScroller()) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CTextView::updateRegions() {
  if (!wrapper || regionCount() <= selectionRectRegions[2]) return;
  wrapper->updateLayout();
  const double width = lastTotal.width;
  const int32_t hovered = wrapper->hoveredParagraph;
  const int32_t selected = wrapper->selectedParagraph;
  if (hovered >= 0 && hovered < wrapper->paragraphCount() && hovered != selected) {
    const auto& p = wrapper->paragraph(hovered);
    setRegionRect(hoverRegion, 0.0, p.top, width, p.height);
  } else {
    setRegionRect(hoverRegion, 0.0, 0.0, 0.0, 0.0);
  }
  const auto& s = wrapper->paragraph(selected);
  setRegionRect(selectionRegion, 0.0, s.top, width, s.height);
  bool shown = false;
  for (int32_t i = 0; i < 3; ++i) {
    const auto& r = wrapper->selectionRects[i];
    setRegionRect(selectionRectRegions[i], r.x, r.y, r.width, r.height);
    shown = shown || (r.width >= 1e-5 && r.height >= 1e-5);
  }
  CTextWrapper::CLine* line = wrapper->caretVisible ? wrapper->caretLine() : nullptr;
  if (line) {
    setRegionRect(caretRegion, wrapper->caret.x, line->top, 2.0, line->height);
    shown = shown || line->height >= 1e-5;
  } else {
    setRegionRect(caretRegion, 0.0, 0.0, 0.0, 0.0);
  }
  if (shown) isRegionDrawingOn = true;
}

CColorRamp* CTextView::fallbackColor() {
  return colorTable ? colorTable->getRamp(kSlotText) : nullptr;
}

bool CTextView::prepare() {
  if (!wrapper || !area) {
    lineDrawCount = 0;
    return true;
  }
  if (pendingMousePos[0] != 0.0 || pendingMousePos[1] != 0.0) {
    wrapper->updateHover(false, pendingMousePos[0] - lastTotal.x, pendingMousePos[1] - lastTotal.y);
    pendingMousePos[0] = pendingMousePos[1] = 0.0;
  }
  auto slotColor = [this](int32_t slot) -> CColorRamp* {
    if (!colorTable || slot >= colorTable->slotNames.count() ||
        colorTable->slotNames.at(slot).isEmpty())
      return nullptr;
    return colorTable->getRamp(slot);
  };
  if (colorTable) colorTable->update();
  hoverColor = slotColor(kSlotHover);
  selectColor = slotColor(kSlotSelect);
  selectTextColor = slotColor(kSlotSelectText);

  wrapper->updateLayout();
  const double top = lastClip.y - lastTotal.y;
  const double bottom = top + lastClip.height;
  // The last line whose top is not below the clip's top, found in the ordered index.
  CTextWrapper::CLine* first = wrapper->getFirstLine();
  for (auto& entry : wrapper->lineIndex) {
    if (entry.key > top) break;
    first = entry.value;
  }
  int32_t count = 0;
  for (CTextWrapper::CLine* l = first; l && l->top < bottom; l = l->next) ++count;
  while (lineDraws.count() < count) lineDraws.add(poolNew<CLineDraw>());
  lineDrawCount = count;

  CDynList* list = dynList();
  const double s = windowScale();
  const double clipLeft = lastClip.x, clipRight = lastClip.x + lastClip.width;
  const double areaY = roundTextHalfAway(lastTotal.y);
  CTextWrapper::CLine* line = first;
  for (int32_t li = 0; li < count; ++li, line = line->next) {
    CLineDraw& draw = *lineDraws[li];
    draw.top = line->top;
    const auto& paragraph = wrapper->paragraph(int32_t(line->paragraph));
    const bool selected = int32_t(line->paragraph) == wrapper->selectedParagraph;
    const double opacity = paragraph.disabled ? disabledParagraphOpacity : 1.0;
    draw.hasArrow = subListArrow && list &&
                    list->getSubListId(int32_t(listId), int32_t(line->paragraph)) != -1;
    draw.hasRule = false;
    // Visible items: from the first whose right edge reaches the clip (rules always).
    double x = lastTotal.x + line->x;
    int32_t firstItem = -1, items = 0;
    double firstX = x;
    for (int32_t i = 0; i < line->items.count(); ++i) {
      const auto& item = line->items[i];
      if (item.isRule) draw.hasRule = true;
      const double right = x + item.width;
      if (firstItem < 0 && (right >= clipLeft || item.isRule)) {
        firstItem = i;
        firstX = x;
      }
      if (firstItem >= 0) {
        if (x >= clipRight && !item.isRule) break;
        ++items;
      }
      x = right + (item.isSpace ? line->justifyExtra : 0.0);
    }
    while (draw.runs.count() < items) draw.runs.add(poolNew<CRunDraw>());
    draw.runCount = items;
    CColorRamp* arrowColor = nullptr;
    x = firstX;
    for (int32_t r = 0; r < items; ++r) {
      const auto& item = line->items[firstItem + r];
      CRunDraw& run = *draw.runs[r];
      run.left = x;
      run.right = x + item.width;
      run.pixelX = textcontrol::snapPixel(x);
      run.pixelY = textcontrol::snapPixel(line->top + areaY + line->baselineShift + item.shiftY);
      const int32_t layers = item.image ? std::min(item.image->layers.count(), 8) : 0;
      run.layerCount = layers;
      for (int32_t k = 0; k < layers; ++k) {
        CImageLayer* layer = item.image->layers[k];
        CColorRamp* ramp = nullptr;
        if (selected && item.useTextColour && item.colourIndex == 0) {
          // Without a select-text colour the selected text keeps the text colour.
          ramp = selectTextColor ? selectTextColor : fallbackColor();
          arrowColor = ramp;
        } else if (item.useTextColour) {
          ramp = colorTable ? colorTable->getRamp(kSlotText + int32_t(item.colourIndex)) : nullptr;
          if (item.colourIndex == 0 || selected) arrowColor = ramp;
        } else {
          CColorLookup* palette = colorTable ? colorTable->palette : nullptr;
          if (palette && item.colourNameIndex >= 0 &&
              item.colourNameIndex < paragraph.colourNames.count()) {
            CString name = paragraph.colourNames.at(item.colourNameIndex);
            if (layer->colorSlot != 0)
              name = name + "[" + CString::fromInt(layer->colorSlot) + "]";
            ramp = palette->getColor(name, 0.0);
            // A colour the palette lacks is drawn in the palette's default.
            if (!ramp) ramp = palette->defaultColor();
          }
        }
        if (!ramp) ramp = fallbackColor();
        prepareImageLayer(run.layerItems[k], layer, ramp, item.isGlyph, 0, opacity);
      }
      x = run.right + (item.isSpace ? line->justifyExtra : 0.0);
    }
    draw.arrowItem = nullptr;
    if (draw.hasArrow && subListArrow->layers.count() > 0) {
      CImageLayer* layer = subListArrow->layers[0];
      const double aw = std::trunc((layer->x + layer->width) * layer->invScale * s);
      const double ah = std::trunc((layer->y + layer->height) * layer->invScale * s);
      draw.arrowX = int32_t(roundTextHalfAway(lastTotal.x + lastTotal.width - aw));
      draw.arrowY = int32_t(
          roundTextHalfAway((line->height - ah) / 2.0 + line->top + areaY + line->baselineShift));
      CColorRamp* ramp = arrowColor ? arrowColor : hoverColor;
      if (!ramp) ramp = fallbackColor();
      prepareImageLayer(draw.arrowItem, layer, ramp, false, 0, 1.0);
    }
  }
  layoutRemoveGlyph(true);
  return true;
}

void CTextView::layoutRemoveGlyph(bool prepare) {
  const int32_t h = wrapper ? wrapper->hoveredParagraph : -1;
  if (!removeGlyph || h < 0 || h >= wrapper->paragraphCount() || removeGlyph->layers.count() == 0) {
    for (int32_t& v : removeGlyphRect) v = 0;
    removeGlyphItem = nullptr;
    return;
  }
  const bool selected = h == wrapper->selectedParagraph;
  const CViewRegion* region = getRegion(selected ? selectionRegion : hoverRegion);
  const double s = windowScale();
  CImageLayer* layer = removeGlyph->layers[0];
  const int32_t gw = int32_t(std::trunc((layer->x + layer->width) * layer->invScale * s));
  const int32_t gh = int32_t(std::trunc((layer->y + layer->height) * layer->invScale * s));
  const auto& p = wrapper->paragraph(h);
  const double right = region->clippedRect.x + region->clippedRect.width;
  removeGlyphRect[0] = int32_t(std::trunc(right - gw - 4.0 * s));
  removeGlyphRect[1] = textcontrol::snapPixel(p.top + roundTextHalfAway(lastTotal.y) + (p.height - gh) / 2.0);
  removeGlyphRect[2] = gw;
  removeGlyphRect[3] = gh;
  if (prepare) {
    CColorRamp* ramp = colorTable ? colorTable->getRamp(selected ? kSlotSelectText : kSlotText) : nullptr;
    if (!ramp) ramp = fallbackColor();
    prepareImageLayer(removeGlyphItem, layer, ramp, false, 0, 1.0);
  }
}

void CTextView::draw(CRenderSector& sector) {
  if (!wrapper || !sector.currentTarget) return;
  CRect32 clip;
  if (!indexClip(sector, textRegion, clip)) return;
  const CRect32& cell = sector.windowRect;
  if (wrapper->selectedParagraph >= 0 && hoverColor && selectColor && !drawnDisabled)
    fillRegion(sector, selectionRegion, selectColor, 255);
  if (hoverColor) fillRegion(sector, hoverRegion, hoverColor, 255);
  const double sectorTop = cell.y - lastTotal.y;
  const double sectorBottom = cell.y + cell.height - lastTotal.y;
  const double sectorLeft = cell.x, sectorRight = cell.x + cell.width;
  // The glyph covers the end of the hovered line: runs under it are left out.
  const bool glyphShown = removeGlyphItem && removeGlyphRect[2] > 0;
  const int32_t glyphTop = removeGlyphRect[1], glyphBottom = removeGlyphRect[1] + removeGlyphRect[3];
  const double glyphLeft = removeGlyphRect[0] - 16.0 * windowScale();
  for (int32_t li = 0; li < lineDrawCount; ++li) {
    const CLineDraw& line = *lineDraws[li];
    if (li + 1 < lineDrawCount && lineDraws[li + 1]->top <= sectorTop) continue;
    if (line.top >= sectorBottom) break;
    for (int32_t r = 0; r < line.runCount; ++r) {
      const CRunDraw& run = *line.runs[r];
      if (run.right < sectorLeft && !line.hasRule) continue;
      if (run.left >= sectorRight) break;
      if (glyphShown && run.pixelY > glyphTop && run.pixelY < glyphBottom && run.pixelX > glyphLeft)
        continue;
      for (int32_t k = 0; k < run.layerCount; ++k) {
        if (run.layerItems[k])
          sector.currentTarget->drawImageLayer(*run.layerItems[k], run.pixelX - cell.x,
                                               run.pixelY - cell.y, clip);
      }
    }
    if (line.hasArrow && line.arrowItem)
      sector.currentTarget->drawImageLayer(*line.arrowItem, line.arrowX - cell.x,
                                           line.arrowY - cell.y, clip);
  }
  if (isRegionDrawingOn) {
    for (int32_t r : selectionRectRegions) highlightRegion(sector, r);
    highlightRegion(sector, caretRegion);
  }
  if (glyphShown)
    sector.currentTarget->drawImageLayer(*removeGlyphItem, removeGlyphRect[0] - cell.x,
                                         removeGlyphRect[1] - cell.y, clip);
}

void CTextView::detach() {
  leaveTabGroup(this, tabGroupListName);
  CView::detach();
}

}  // namespace zun
