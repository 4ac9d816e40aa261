#include "CSectorMap.h"

#include <cmath>

#include "CError.h"
#include "CLinearBitmapDC.h"
#include "CViewBasePlacement.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr double kEmpty = 1e-5;

bool isEmptyRect(const CViewRect& r) { return r.width < kEmpty || r.height < kEmpty; }

int32_t roundUpTo(int32_t value, int32_t unit) { return (value + unit - 1) / unit * unit; }

int32_t indexOf(const CArray<CViewBasePlacement*, 8>& list, CViewBasePlacement* view) {
  for (int32_t i = 0; i < list.count(); ++i)
    if (list[i] == view) return i;
  return -1;
}

CViewRect toViewRect(const CRect32& r) {
  return CViewRect{double(r.x), double(r.y), double(r.width), double(r.height)};
}

bool isVisible(CViewBasePlacement* view) {
  return view->area && view->area->isEffectivelyVisible;
}

CViewRect clipOf(CViewBasePlacement* view) {
  return view->area ? view->area->clipRect : CViewRect{};
}

}  // namespace

CRenderSector::~CRenderSector() {
  if (canvas) poolDelete(canvas);
}

CSectorMap::~CSectorMap() { clear(); }

void CSectorMap::unite(CViewRect& target, const CViewRect& source) {
  if (isEmptyRect(source)) return;
  if (isEmptyRect(target)) {
    target = source;
    return;
  }
  const double right = std::max(target.x + target.width, source.x + source.width);
  const double bottom = std::max(target.y + target.height, source.y + source.height);
  target.x = std::min(target.x, source.x);
  target.y = std::min(target.y, source.y);
  target.width = right - target.x;
  target.height = bottom - target.y;
}

CSectorRange CSectorMap::getSectorRange(const CViewRect& rect) const {
  CSectorRange range;
  if (isEmptyRect(rect) || columns == 0 || rows == 0) return range;
  auto clampTo = [](int64_t v, uint32_t n) {
    return int32_t(std::clamp<int64_t>(v, 0, int64_t(n) - 1));
  };
  // Integer divisions truncate toward zero, as the cell lookup of painting expects.
  const int64_t x0 = int64_t(std::floor(rect.x)), y0 = int64_t(std::floor(rect.y));
  const int64_t x1 = int64_t(std::ceil(rect.x + rect.width)) - 1;
  const int64_t y1 = int64_t(std::ceil(rect.y + rect.height)) - 1;
  range.firstColumn = clampTo(x0 / cellWidth, columns);
  range.lastColumn = clampTo(x1 / cellWidth, columns);
  range.firstRow = clampTo(y0 / cellHeight, rows);
  range.lastRow = clampTo(y1 / cellHeight, rows);
  if (range.isEmpty()) return CSectorRange{};
  return range;
}

void CSectorMap::dropFromCache(CRenderSector* sector, CViewBasePlacement* view) {
  if (!view->dynamic && indexOf(sector->cacheList, view) >= 0) sector->cacheList.clear();
}

CRenderSector* CSectorMap::makeSector() {
  CRenderSector* sector = poolNew<CRenderSector>();
  sector->cellWidth = cellWidth;
  sector->cellHeight = cellHeight;
  sector->canvas = poolNew<CLinearBitmapDC>();
  if (CError* e = sector->canvas->resize(cellWidth, cellHeight, false)) {
    CError::log(e);
    CError::free(e);
  }
  return sector;
}

void CSectorMap::resize(CViewBasePlacement* root, double width, double height, double newScale) {
  const int32_t oldCellWidth = cellWidth, oldCellHeight = cellHeight;
  const uint32_t oldColumns = columns, oldRows = rows;
  scale = newScale;
  const int32_t s = int32_t(std::round(100.0 * newScale));
  const int32_t u = s % 100 == 0 ? s / 100 : s % 10 == 0 ? s / 10 : s;
  const bool portrait = height > width;
  const int32_t newCellWidth = roundUpTo(portrait ? 144 : 240, u);
  const int32_t newCellHeight = roundUpTo(portrait ? 240 : 144, u);
  const int32_t wp = int32_t(std::round(width)), hp = int32_t(std::round(height));
  const uint32_t newColumns = uint32_t((wp + newCellWidth - 1) / newCellWidth);
  const uint32_t newRows = uint32_t((hp + newCellHeight - 1) / newCellHeight);
  unit = u;
  extent = CRect32{0, 0, roundUpTo(wp, u), roundUpTo(hp, u)};

  if (newCellWidth == oldCellWidth && newCellHeight == oldCellHeight && newColumns == oldColumns &&
      newRows == oldRows) {
    if (columns == 0 || rows == 0) return;
    // Only the edge cells may have changed size.
    const int32_t lastWidth = wp - cellWidth * int32_t(columns - 1);
    if (sectorAt(columns - 1, 0)->localRect.width != lastWidth) {
      for (uint32_t r = 0; r < rows; ++r) {
        CRenderSector* sector = sectorAt(columns - 1, r);
        sector->localRect.width = lastWidth;
        sector->cacheList.clear();
        CRect32 w = sector->windowRect;
        w.width = lastWidth;
        w.height = sector->localRect.height;
        if (w.width >= 1 && w.height >= 1) unite(pendingDirty, toViewRect(w));
        markDirty(sector);
      }
    }
    const int32_t lastHeight = hp - cellHeight * int32_t(rows - 1);
    if (sectorAt(columns - 1, rows - 1)->localRect.height != lastHeight) {
      for (uint32_t c = 0; c < columns; ++c) {
        CRenderSector* sector = sectorAt(c, rows - 1);
        sector->localRect.height = lastHeight;
        sector->cacheList.clear();
        CRect32 w = sector->windowRect;
        w.width = sector->localRect.width;
        w.height = lastHeight;
        if (w.width >= 1 && w.height >= 1) unite(pendingDirty, toViewRect(w));
        markDirty(sector);
      }
    }
    CLinearBitmapDC* first = sectors[0]->canvas;
    if (first->backingScale == scale && first->gridUnit == unit) return;
    for (CRenderSector* sector : sectors) {
      sector->canvas->backingScale = scale;
      sector->canvas->gridUnit = unit;
    }
    return;
  }

  // Keep the old cells by position when only the grid dimensions changed.
  CArray<CRenderSector*, 0> old;
  if (newCellWidth == oldCellWidth && newCellHeight == oldCellHeight) {
    old.setCount(sectors.count());
    for (int32_t i = 0; i < sectors.count(); ++i) old[i] = sectors[i];
  } else {
    for (CRenderSector* sector : sectors) poolDelete(sector);
  }
  const uint32_t keptColumns = old.isEmpty() ? 0 : oldColumns;
  const uint32_t keptRows = old.isEmpty() ? 0 : oldRows;
  cellWidth = newCellWidth;
  cellHeight = newCellHeight;
  columns = newColumns;
  rows = newRows;
  pendingDirty = CViewRect{0, 0, width, height};
  dirtySectors.clear();
  sectors.setCount(int32_t(columns * rows));
  for (uint32_t r = 0; r < rows; ++r) {
    for (uint32_t c = 0; c < columns; ++c) {
      CRenderSector* sector =
          c < keptColumns && r < keptRows ? old[int32_t(r * keptColumns + c)] : makeSector();
      sector->column = c;
      sector->row = r;
      const int32_t w = c + 1 == columns ? wp - cellWidth * int32_t(columns - 1) : cellWidth;
      const int32_t h = r + 1 == rows ? hp - cellHeight * int32_t(rows - 1) : cellHeight;
      sector->localRect = CRect32{0, 0, w, h};
      sector->windowRect = CRect32{int32_t(c) * cellWidth, int32_t(r) * cellHeight, cellWidth,
                                   cellHeight};
      sector->canvas->backingScale = scale;
      sector->canvas->gridUnit = unit;
      sector->canvas->placement = sector->windowRect;
      sector->cacheList.clear();
      sector->levels.clear();
      if (root) addViewTree(sector, root);
      markDirty(sector);
      sectors[int32_t(r * columns + c)] = sector;
    }
  }
  // Old cells outside the new grid.
  for (uint32_t r = 0; r < keptRows; ++r)
    for (uint32_t c = 0; c < keptColumns; ++c)
      if (r >= rows || c >= columns) poolDelete(old[int32_t(r * keptColumns + c)]);
}

void CSectorMap::addViewTree(CRenderSector* sector, CViewBasePlacement* view) {
  if (isVisible(view) &&
      getSectorRange(clipOf(view)).contains(int32_t(sector->column), int32_t(sector->row)))
    sector->levels.findOrInsert(view->zIndex)->value.add(view);
  for (CObject* child : view->getChildren()) {
    auto* childView = dynamic_cast<CViewBasePlacement*>(child);
    if (childView && childView->parentView) addViewTree(sector, childView);
  }
}

void CSectorMap::invalidateRect(const CViewRect& rect, CViewBasePlacement* view) {
  unite(pendingDirty, rect);
  const CSectorRange range = getSectorRange(rect);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      CRenderSector* sector = sectorAt(uint32_t(c), uint32_t(r));
      dropFromCache(sector, view);
      unite(sector->dirtyRect, rect);
      markDirty(sector);
    }
  }
}

void CSectorMap::onViewShown(const CViewRect& rect, CViewBasePlacement* view) {
  const CSectorRange range = getSectorRange(rect);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      CRenderSector* sector = sectorAt(uint32_t(c), uint32_t(r));
      if (indexOf(sector->cacheList, view) >= 0) sector->cacheList.clear();
      markDirty(sector);
    }
  }
}

void CSectorMap::removeView(CViewBasePlacement* view, const CViewRect& rect) {
  unite(pendingDirty, rect);
  const CSectorRange range = getSectorRange(rect);
  for (int32_t r = range.firstRow; r <= range.lastRow; ++r) {
    for (int32_t c = range.firstColumn; c <= range.lastColumn; ++c) {
      CRenderSector* sector = sectorAt(uint32_t(c), uint32_t(r));
      auto* level = sector->levels.find(view->zIndex);
      if (!level) continue;
      if (!view->dynamic && indexOf(sector->cacheList, view) >= 0)
        sector->cacheList.clear();
      else
        unite(sector->dirtyRect, rect);
      markDirty(sector);
      const int32_t i = indexOf(level->value, view);
      if (i >= 0) level->value.removeAt(i);
    }
  }
}

void CSectorMap::updateViewArea(CViewBasePlacement* view, const CViewRect& oldRect,
                                const CViewRect& newRect) {
  unite(pendingDirty, oldRect);
  unite(pendingDirty, newRect);
  const CSectorRange oldRange = getSectorRange(oldRect);
  const CSectorRange newRange = getSectorRange(newRect);
  const bool inside = !newRange.isEmpty() && !oldRange.isEmpty() &&
                      newRange.firstColumn >= oldRange.firstColumn &&
                      newRange.lastColumn <= oldRange.lastColumn &&
                      newRange.firstRow >= oldRange.firstRow && newRange.lastRow <= oldRange.lastRow;
  if (!inside) {
    for (int32_t r = newRange.firstRow; r <= newRange.lastRow; ++r) {
      for (int32_t c = newRange.firstColumn; c <= newRange.lastColumn; ++c) {
        if (oldRange.contains(c, r)) continue;
        CRenderSector* sector = sectorAt(uint32_t(c), uint32_t(r));
        unite(sector->dirtyRect, newRect);
        CSectorViewList& level = sector->levels.findOrInsert(view->zIndex)->value;
        if (indexOf(level, view) < 0) level.add(view);
        markDirty(sector);
      }
    }
  }
  for (int32_t r = oldRange.firstRow; r <= oldRange.lastRow; ++r) {
    for (int32_t c = oldRange.firstColumn; c <= oldRange.lastColumn; ++c) {
      CRenderSector* sector = sectorAt(uint32_t(c), uint32_t(r));
      unite(sector->dirtyRect, oldRect);
      markDirty(sector);
      if (newRange.contains(c, r)) continue;
      auto* level = sector->levels.find(view->zIndex);
      if (!level) continue;
      dropFromCache(sector, view);
      const int32_t i = indexOf(level->value, view);
      if (i >= 0) level->value.removeAt(i);
    }
  }
}

CViewBasePlacement* CSectorMap::findViewAt(int mode, bool skipClickThrough, double x, double y) {
  const double cx = std::round(x), cy = std::round(y);
  if (cx < 0 || cy < 0 || columns == 0 || rows == 0) return nullptr;
  const int64_t column = int64_t(cx) / cellWidth, row = int64_t(cy) / cellHeight;
  if (column >= int64_t(columns) || row >= int64_t(rows)) return nullptr;
  CRenderSector* sector = sectorAt(uint32_t(column), uint32_t(row));
  // Levels from the highest z key down; the map walks only upward, so collect them.
  CArray<CSectorViewList*, 16> order;
  for (auto& level : sector->levels) order.add(&level.value);
  for (int32_t l = order.count() - 1; l >= 0; --l) {
    const CSectorViewList& list = *order[l];
    for (int32_t i = list.count() - 1; i >= 0; --i) {
      CViewBasePlacement* view = list[i];
      if (!isVisible(view) || view->effectiveOpacity == 0.0) continue;
      if (view->decorative && !(mode == 1 && !view->getAttrString("hint").isEmpty())) continue;
      if (skipClickThrough && view->getAttrBool("is-click-through")) continue;
      const CViewRect r = clipOf(view);
      if (!(x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height)) continue;
      if (mode == 0) return view;
      for (CViewBasePlacement* v = view; v; v = v->parentView)
        if (!v->getAttrString("hint").isEmpty()) return v;
    }
  }
  return nullptr;
}

bool CSectorMap::containsView(CRenderSector* sector, CViewBasePlacement* view) const {
  return !view->dynamic && indexOf(sector->cacheList, view) >= 0;
}

void CSectorMap::clear() {
  for (CRenderSector* sector : sectors) poolDelete(sector);
  sectors.setCapacity(0);
  dirtySectors.clear();
  columns = rows = 0;
}

}  // namespace zun
