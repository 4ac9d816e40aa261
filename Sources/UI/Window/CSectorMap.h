#pragma once

// The grid of paint cells of one window: which views overlap each cell in drawing
// order, which cells need repainting and where, and which view lies under a pixel.
// Owned by the window's root view. All coordinates are window pixels, y downward.

#include <cstdint>

#include "CArray.h"
#include "CLinearBitmap.h"
#include "CMap.h"
#include "CString.h"
#include "CViewArea.h"
#include "os_lock.h"

namespace zun {

class CLinearBitmapDC;
class CViewBasePlacement;

using CSectorViewList = CArray<CViewBasePlacement*, 8>;

// One cell of the grid.
struct CRenderSector {
  CRenderSector() = default;
  ~CRenderSector();
  CRenderSector(const CRenderSector&) = delete;
  CRenderSector& operator=(const CRenderSector&) = delete;

  uint32_t key() const { return (row << 16) | column; }

  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  uint32_t column = 0;
  uint32_t row = 0;
  CRect32 localRect{0, 0, 0, 0};
  CRect32 windowRect{0, 0, 0, 0};
  CRect32 clipRect{0, 0, 0, 0};
  CLinearBitmapDC* canvas = nullptr;
  CLinearBitmap* currentTarget = nullptr;
  CString rangeName;
  // The colour-table state the view being painted draws in.
  int32_t colorState = 0;
  CLinearBitmap opacityScratch;
  CLinearBitmap morphScratch;
  CLinearBitmap thirdScratch;
  CLinearBitmap cachedLayer;
  // z key -> views of that level, later entries above earlier ones.
  CMap<int32_t, CSectorViewList> levels;
  // Views whose pixels the cached layer holds; empty means the layer is invalid.
  CArray<CViewBasePlacement*, 8> cacheList;
  CViewRect dirtyRect;
  // The paint's lists: views to draw in order, their clip rectangles and the parts they
  // cover (cell coordinates). Clip and opaque lists hold one spare entry more.
  CArray<CViewBasePlacement*, 8> drawList;
  CArray<CRect32, 8> clipRects;
  CArray<CRect32, 8> opaqueRects;
  CArray<CRect32, 8> pieces;
  CArray<CRect32, 8> piecesNext;
};

struct CSectorRange {
  int32_t firstColumn = 0;
  int32_t lastColumn = -1;
  int32_t firstRow = 0;
  int32_t lastRow = -1;
  bool isEmpty() const { return firstColumn > lastColumn || firstRow > lastRow; }
  bool contains(int32_t column, int32_t row) const {
    return column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow;
  }
};

class CSectorMap {
public:
  CSectorMap() = default;
  ~CSectorMap();
  CSectorMap(const CSectorMap&) = delete;
  CSectorMap& operator=(const CSectorMap&) = delete;

  void resize(CViewBasePlacement* root, double width, double height, double scale);
  void invalidateRect(const CViewRect& rect, CViewBasePlacement* view);
  void onViewShown(const CViewRect& rect, CViewBasePlacement* view);
  void removeView(CViewBasePlacement* view, const CViewRect& rect);
  void updateViewArea(CViewBasePlacement* view, const CViewRect& oldRect,
                      const CViewRect& newRect);
  void addViewTree(CRenderSector* sector, CViewBasePlacement* view);
  // mode 0: the topmost hit view; mode 1: the first hit view or ancestor with a hint.
  CViewBasePlacement* findViewAt(int mode, bool skipClickThrough, double x, double y);
  CSectorRange getSectorRange(const CViewRect& rect) const;
  bool containsView(CRenderSector* sector, CViewBasePlacement* view) const;
  void clear();

  CRenderSector* sectorAt(uint32_t column, uint32_t row) const {
    return sectors[static_cast<int32_t>(row * columns + column)];
  }
  // Target becomes the bounding box of both; rectangles thinner than 1e-5 count as empty.
  static void unite(CViewRect& target, const CViewRect& source);

  double scale = 1.0;
  int32_t cellWidth = 256;
  int32_t cellHeight = 128;
  uint32_t columns = 0;
  uint32_t rows = 0;
  int32_t unit = 1;
  CRect32 extent{0, 0, 0, 0};
  CArray<CRenderSector*, 0> sectors;
  CViewRect pendingDirty;
  CMap<uint32_t, uint8_t> dirtySectors;
  // Cells of the running paint still to draw; popped under taskLock by every painter.
  CArray<CRenderSector*, 0> taskStack;
  os_unfair_lock taskLock = OS_UNFAIR_LOCK_INIT;
  uint64_t paintCost = 0;
  uint32_t drawItemCount = 0;

  void markDirty(CRenderSector* sector) { dirtySectors.findOrInsert(sector->key())->value = 1; }

private:
  static void dropFromCache(CRenderSector* sector, CViewBasePlacement* view);
  CRenderSector* makeSector();
};

}  // namespace zun
