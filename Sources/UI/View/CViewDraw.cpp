// View drawing: the paint of one view into one render cell and the drawing operations
// controls use in draw() and prepare(). Everything here is in window pixels unless it
// says cell coordinates (window pixels minus the cell's window origin).
//
// Threads: prepareForPaint, prepare, prepareImage and prepareImageLayer run in the
// main-thread prepare pass; paint, draw and the drawing calls run on the painter's
// thread, possibly a worker, and write only the cell they are given.

#include <algorithm>
#include <cmath>

#include "CImageSet.h"
#include "CLog.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"

namespace zun {

namespace {

CRect32 toCell(const CRect32& r, const CRenderSector& sector) {
  return CRect32{r.x - sector.windowRect.x, r.y - sector.windowRect.y, r.width, r.height};
}

bool nonEmpty(const CRect32& r) {
  return r.width > 0 && r.height > 0;
}

// 0.01: a look this close to gone or to full is not drawn apart.
constexpr double kMorphEpsilon = 0.01;
// From here a view paints straight into the cell.
constexpr double kOpaqueOpacity = 0.99;

}  // namespace

bool CViewRegion::clipToSector(const CViewRegion& region, const CRenderSector& sector,
                               CRect32& out) {
  out = CView::intersect(toCell(region.clippedRect, sector), sector.clipRect);
  return nonEmpty(out);
}

bool CViewRegion::getOpaqueRect(const CViewRegion& region, const CRenderSector& sector,
                                CRect32& out) {
  if (!region.hasOpaqueRect) return false;
  out = toCell(region.opaqueRect, sector);
  return true;
}

void CView::draw(CRenderSector&) {}

bool CView::prepare() {
  return true;
}

bool CView::prepareForPaint() {
  drawnDisabled = isDisabled();
  if (colorTable) {
    // Every state this paint can select exists and is resolved before the workers
    // start: they only read the table.
    if (!colorTableShared) {
      if (stateData && stateData->isMorphing) colorTable->selectState(stateData->morphTarget.colorState);
      colorTable->selectState(stateData ? stateData->current.colorState : CString::empty());
    }
    colorTable->update();
  }
  return prepare();
}

int32_t CView::paintState(const CString& colorState) const {
  if (!colorTable) return 0;
  if (colorTableShared) return colorTable->currentState;
  const int32_t state = colorTable->findState(colorState);
  return state < 0 ? colorTable->currentState : state;
}

void CView::paint(CRenderSector& sector) {
  CLinearBitmap* target = sector.currentTarget;
  if (!target) return;
  const CRect32 clip = sector.clipRect;
  const double o = effectiveOpacity;
  CLinearBitmap* p = target;
  if (o < kOpaqueOpacity) {
    sector.opacityScratch.copyRectFrom(*target, clip);
    p = &sector.opacityScratch;
    sector.currentTarget = p;
  }
  const CViewStateData* s = stateData;
  if (!s || !s->isMorphing) {
    sector.rangeName = s ? s->current.imageSetRange : CString::empty();
    sector.colorState = paintState(s ? s->current.colorState : CString::empty());
    draw(sector);
  } else {
    const double progress = s->morphProgress;
    sector.morphScratch.copyRectFrom(*p, clip);
    sector.currentTarget = &sector.morphScratch;
    sector.rangeName = s->current.imageSetRange;
    if (1.0 - progress > kMorphEpsilon) {
      sector.colorState = paintState(s->current.colorState);
      draw(sector);
      p->blendRectFrom(sector.morphScratch, clip, 1.0 - progress);
    }
    sector.thirdScratch.copyRectFrom(*p, clip);
    sector.currentTarget = &sector.thirdScratch;
    sector.rangeName = s->morphTarget.imageSetRange;
    if (progress > kMorphEpsilon) {
      sector.colorState = paintState(s->morphTarget.colorState);
      draw(sector);
      p->blendRectFrom(sector.thirdScratch, clip, progress);
    }
  }
  sector.currentTarget = target;
  if (debugArea) highlightRegion(sector, 1);
  if (o < kOpaqueOpacity) target->blendRectFrom(sector.opacityScratch, clip, o);
}

// --- Regions ------------------------------------------------------------------------------

int32_t CView::addRegion() {
  CViewRegion* region = poolNew<CViewRegion>();
  if (!regions.isEmpty()) region->parent = regions[0];
  regions.add(region);
  return regions.count() - 1;
}

void CView::setRegionRect(int32_t index, double x, double y, double width, double height) {
  if (index < 2 || index >= regions.count()) return;
  const CRect32 r = rectToPixels(CViewRect{x, y, width, height});
  const int32_t ox = area ? toPixel(area->totalRect.x) : 0;
  const int32_t oy = area ? toPixel(area->totalRect.y) : 0;
  CViewRegion* region = regions[index];
  region->rect = CRect32{r.x + ox, r.y + oy, r.width, r.height};
  region->clippedRect = intersect(region->rect, region->parent->clippedRect);
}

bool CView::indexClip(const CRenderSector& sector, int32_t index, CRect32& out) const {
  if (index == 1) {
    out = sector.clipRect;
    return nonEmpty(out);
  }
  if (index < 0 || index >= regions.count()) return false;
  return CViewRegion::clipToSector(*regions[index], sector, out);
}

bool CView::highlightRegion(CRenderSector& sector, int32_t index) {
  CRect32 r;
  if (index < 0 || index >= regions.count() ||
      !CViewRegion::clipToSector(*regions[index], sector, r))
    return false;
  sector.currentTarget->xorRect(r, 64, 255, 255, 255);
  return true;
}

void CView::fillRegion(CRenderSector& sector, int32_t index, const CColorRamp* ramp,
                       uint32_t shade) {
  CRect32 r;
  if (!indexClip(sector, index, r)) return;
  if (drawnDisabled && colorTable && colorTable->disabledColor) ramp = colorTable->disabledColor;
  if (!ramp) return;
  sector.currentTarget->fillRect(r, *ramp, int32_t(std::min<uint32_t>(shade, 256)),
                                 effectiveDrawOpacity);
}

CColorRamp* CView::getColor(const CRenderSector& sector, int32_t index) const {
  return colorTable ? colorTable->colorAt(sector.colorState, index) : nullptr;
}

CColorRamp* CView::getRamp(const CRenderSector& sector, int32_t slot) const {
  return colorTable ? colorTable->rampAt(sector.colorState, slot) : nullptr;
}

// --- Images -------------------------------------------------------------------------------

double CView::windowScale() const {
  return area && area->scaleRecord ? area->scaleRecord->scale : 1.0;
}

int32_t CView::resolveImage(int32_t index, bool relative) {
  if (!imageSet) return -1;
  int64_t n = index;
  if (relative) {
    const CString& range = stateData && !stateData->current.imageSetRange.isEmpty()
                               ? stateData->current.imageSetRange
                               : getAttrString("image-set-range");
    n += imageSet->findRange(range);
  }
  if (n < 0 || n >= imageSet->imageCount() || !imageSet->getImage(int32_t(n))) return -1;
  return int32_t(n);
}

void CView::prepareImage(CImageDrawList& list, int32_t index, bool relative,
                         uint8_t absoluteOpacity, CColorRamp* firstLayerRamp, double opacity) {
  list.count = 0;
  const int32_t n = resolveImage(index, relative);
  if (n < 0) return;
  CImage* image = imageSet->getImage(n);
  const int32_t layers = image->layers.count();
  list.items.setCount(layers);
  list.count = layers;
  if (layers == 0) return;
  if (colorTable) colorTable->update();
  CColorRamp* disabled = drawnDisabled && colorTable ? colorTable->disabledColor : nullptr;
  for (int32_t k = 0; k < layers; ++k) {
    CImageLayer* layer = image->layers[k];
    CColorRamp* ramp = nullptr;
    if (k == 0 && firstLayerRamp)
      ramp = firstLayerRamp;
    else if (disabled)
      ramp = disabled;
    else if (colorTable)
      ramp = colorTable->getRamp(layer->colorSlot);
    prepareImageLayer(list.items[k], layer, ramp, false, absoluteOpacity, opacity);
  }
  const CImageLayer* first = image->layers[0];
  const double s = windowScale();
  list.tileWidth = int32_t(std::trunc((first->x + first->width) * first->invScale * s));
  list.tileHeight = int32_t(std::trunc((first->y + first->height) * first->invScale * s));
}

void CView::prepareImageLayer(CImageDrawItem*& item, CImageLayerData* layer, CColorRamp* ramp,
                              bool text, uint8_t absoluteOpacity, double opacity) {
  item = sharedData ? sharedData->takeDrawItem() : nullptr;
  if (!item) return;
  if (drawnDisabled && colorTable) {
    colorTable->update();
    ramp = text ? colorTable->disabledTextColor : colorTable->disabledColor;
  }
  sharedData->setupImageDrawItem(item, layer, ramp, absoluteOpacity, opacity * effectiveDrawOpacity,
                                 windowScale());
}

void CView::drawImage(CRenderSector& sector, const CImageDrawList& list, int32_t x, int32_t y,
                      int32_t index, bool tileAcross, bool tileDown) {
  if (list.count <= 0) return;
  CRect32 clip;
  if (!indexClip(sector, index, clip)) return;
  const CRect32& cell = sector.windowRect;
  // First tile start and count along one axis: the last start not past the cell's near
  // edge, then as many tiles as reach its far edge.
  auto span = [](int64_t start, int64_t tile, int64_t nearEdge, int64_t farEdge, int64_t& first,
                 int64_t& count) {
    if (nearEdge > start) start += (nearEdge - start) / tile * tile;
    while (start > nearEdge) start -= tile;
    first = start;
    count = std::max<int64_t>(1, (farEdge - start + tile - 1) / tile);
  };
  int64_t x0 = x, y0 = y, columns = 1, rows = 1;
  if (tileAcross) {
    if (list.tileWidth <= 0) return;
    span(x, list.tileWidth, cell.x, int64_t(cell.x) + cell.width, x0, columns);
  }
  if (tileDown) {
    if (list.tileHeight <= 0) return;
    span(y, list.tileHeight, cell.y, int64_t(cell.y) + cell.height, y0, rows);
  }
  CLinearBitmap* target = sector.currentTarget;
  for (int64_t r = 0; r < rows; ++r) {
    const int64_t ty = y0 + r * list.tileHeight - cell.y;
    for (int64_t c = 0; c < columns; ++c) {
      const int64_t tx = x0 + c * list.tileWidth - cell.x;
      for (int32_t i = 0; i < list.count && i < list.items.count(); ++i)
        if (list.items[i]) target->drawImageLayer(*list.items[i], int32_t(tx), int32_t(ty), clip);
    }
  }
}

void CView::getImageSize(int32_t index, bool relative, double& width, double& height,
                         bool scaled) {
  width = height = 0.0;
  const int32_t n = resolveImage(index, relative);
  if (n < 0) return;
  const CImage* image = imageSet->getImage(n);
  if (image->layers.count() == 0) return;
  const CImageLayer* first = image->layers[0];
  const double s = scaled ? windowScale() : 1.0;
  width = std::trunc((first->x + first->width) * first->invScale * s);
  height = std::trunc((first->y + first->height) * first->invScale * s);
}

void CView::getAlignedImageCoords(int32_t index, bool relative, int32_t alignH, int32_t alignV,
                                  int32_t region, int32_t point[2]) {
  if (region == 0) {
    const CString& name = getFullName();
    if (name.isEmpty())
      CConsole::print("getAlignedImageCoords CLIP 0", true);
    else
      CConsole::printLine("getAlignedImageCoords CLIP 0 // %s",
                          CString::copyAsNarrow(name).narrowData());
  }
  const int32_t n = resolveImage(index, relative);
  if (n < 0 || imageSet->getImage(n)->layers.count() == 0) return;
  if (region < 0 || region >= regions.count()) return;
  double w = 0.0, h = 0.0;
  getImageSize(index, relative, w, h, true);
  const CRect32& r = regions[region]->rect;
  auto place = [](int32_t alignment, int32_t start, int32_t extent, double size) {
    if (alignment == 1) return int32_t(start + extent - size);
    if (alignment == 0) return int32_t(start + std::round((extent - size) / 2));
    return start;
  };
  point[0] = place(alignH, r.x, r.width, w);
  point[1] = place(alignV, r.y, r.height, h);
}

void CView::getImageLayerColor(int32_t index, bool relative, CColorRamp*& color,
                               int32_t& colorIndex) {
  color = nullptr;
  colorIndex = 0;
  const int32_t n = resolveImage(index, relative);
  if (n < 0 || !colorTable) return;
  const CImage* image = imageSet->getImage(n);
  if (image->layers.count() == 0) return;
  color = colorTable->getColor(image->layers[0]->colorSlot);
  // A layer record carries no shade of its own: one-byte layers draw in the top shade.
  colorIndex = 255;
}

// --- Graphs and lines -------------------------------------------------------------------

void CView::setupGraphFill(CGraphFill& graph, bool plain, bool columns, bool filled,
                           uint32_t alphaTable, double edgeFactor, double splitFactor,
                           double split) {
  graph.render = CGraphFill::selectRenderer(graph.count, plain, columns, filled, graph.brush);
  graph.opacity *= effectiveDrawOpacity;
  if (plain && columns && filled) {
    graph.scale = area ? area->totalRect.height : 0.0;
    graph.offset = area ? area->totalRect.y : 0.0;
    graph.edgeFactor = edgeFactor;
    graph.splitFactor = splitFactor;
    graph.split = split;
    graph.alphaTable = alphaTable;
  }
}

void CView::drawGraphFill(CRenderSector& sector, const CGraphFill& graph) {
  if (!graph.render || !sector.currentTarget) return;
  graph.render(*sector.currentTarget, graph, -sector.windowRect.x, -sector.windowRect.y,
               sector.clipRect);
}

void CView::drawAxisLine(CRenderSector& sector, int32_t ax, int32_t ay, int32_t bx, int32_t by,
                         const CColorRamp* ramp, uint32_t shade, double opacity) {
  const int32_t alpha = CLinearBitmap::alphaOf(opacity * (ramp ? ramp->opacity : 1.0));
  if (alpha < CLinearBitmap::kMinAlpha) return;
  const CPixel32 c = rampColor(ramp, int32_t(std::min<uint32_t>(shade, 256)));
  const CRect32& clip = sector.clipRect;
  const int32_t right = clip.x + clip.width - 1, bottom = clip.y + clip.height - 1;
  if (ax != bx) {
    if (ay < clip.y || ay > bottom) return;
    const int32_t x1 = std::max(std::min(ax, bx), clip.x), x2 = std::min(std::max(ax, bx), right);
    if (x1 > x2) return;
    sector.currentTarget->drawHLine(x1, x2, ay, c.red, c.green, c.blue, alpha);
  } else {
    if (ax < clip.x || ax > right) return;
    const int32_t y1 = std::max(std::min(ay, by), clip.y), y2 = std::min(std::max(ay, by), bottom);
    if (y1 > y2) return;
    sector.currentTarget->drawVLine(ax, y1, y2, c.red, c.green, c.blue, alpha);
  }
}

}  // namespace zun
