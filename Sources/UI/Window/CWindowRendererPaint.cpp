// Painting: the render tick turns the views' redraw requests into dirty cells and asks
// the platform for a redraw; the paint the native view triggers draws the dirty cells
// (on this thread and, for large repaints, on workers) and copies them into the view.

#include <cmath>
#include <algorithm>
#include <cstdio>

#include "Application.h"
#include "CLinearBitmapDC.h"
#include "CLog.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CWindowCocoaContent.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CWorkerThreadPool.h"
#include "ClockNsec.h"

namespace zun {

namespace {

int32_t roundHalfAway(double v) {
  const double r = std::round(v);
  if (!(r < 2147483647.0)) return r != r ? 0 : INT32_MAX;
  return r <= -2147483648.0 ? INT32_MIN : int32_t(r);
}

double numberOf(CAttrMap& data, const char* key) {
  CAttrMap::CNode* n = data.find(key);
  const double v = n ? n->value.getDouble() : 0.0;
  return std::isfinite(v) ? v : 0.0;
}

CRect32 boundingBox(const CRect32& a, const CRect32& b) {
  const int64_t left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int64_t right = std::max(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
  const int64_t bottom = std::max(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
  return CRect32{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
}

}  // namespace

int32_t CWindowRenderer::maxPaintWorkers(int32_t processors) {
  return std::min(int32_t(std::ceil(processors * 0.37)), 9) - 1;
}

int32_t CWindowRenderer::paintWorkers(uint64_t cost, int32_t maxWorkers) {
  const int32_t workers = roundHalfAway(double(cost) * 1.6666666666666667e-06);
  return std::min(workers, maxWorkers);
}

CRect32 CWindowRenderer::alignDirtyRect(const CSectorMap& map) {
  const CViewRect& p = map.pendingDirty;
  const double s = map.scale > 0 ? map.scale : 1.0;
  const int32_t x0 = roundHalfAway(std::floor(p.x / s) * s);
  const int32_t y0 = roundHalfAway(std::floor(p.y / s) * s);
  const int32_t x1 = roundHalfAway(std::ceil((p.x + p.width) / s) * s);
  const int32_t y1 = roundHalfAway(std::ceil((p.y + p.height) / s) * s);
  const int32_t left = std::max(x0, 0), top = std::max(y0, 0);
  const int32_t right = std::min(x1, map.extent.width), bottom = std::min(y1, map.extent.height);
  if (right <= left || bottom <= top) return CRect32{x0, y0, 0, 0};
  return CRect32{left, top, right - left, bottom - top};
}

void CWindowRenderer::requestNativeRedraw(const CRect32& r, double fx, double fy) {
  const CViewAreaScale* s = scaleRecord();
  const double k = s ? s->inversePixelRatio : 1.0;
  const int32_t X = roundHalfAway(r.x * fx * k), Y = roundHalfAway(r.y * fy * k);
  const int32_t W = roundHalfAway(r.width * fx * k), H = roundHalfAway(r.height * fy * k);
  if (W <= 0 || H <= 0 || !m_contentView) return;
  const double B = m_contentView->bounds().size.height;
  m_contentView->setNeedsDisplayInRect(NSMakeRect(X, B - (double(Y) + H), W, H));
}

CError* CWindowRenderer::collectDirtyAreas() {
  if (!m_rootView || !m_rootView->getArea()) return nullptr;
  if (CError* e = m_rootView->ensureLayout()) return located(e, __LINE__);
  CViewAreaList* list = m_rootView->getArea()->takeRedrawList();
  if (!list) return nullptr;
  for (CViewArea* area : *list) {
    auto* view = dynamic_cast<CViewBasePlacement*>(area->owner);
    if (!view || !m_sectorMap) continue;
    if (view->fullRedrawPending || view->dirtyRects.isEmpty()) {
      m_sectorMap->invalidateRect(area->clipRect, view);
    } else {
      for (const CViewRect& r : view->dirtyRects) m_sectorMap->invalidateRect(r, view);
    }
    view->fullRedrawPending = false;
    view->dirtyRects.clear();
  }
  CViewArea::freeList(list);
  return nullptr;
}

CError* CWindowRenderer::onRenderTimer() {
  CWindowSharedData* data = shared();
  if (data) data->updateTime();
  if (paintCount == 0) return nullptr;
  if (CError* e = sendRender()) return located(e, __LINE__);
  if (CError* e = collectDirtyAreas()) return located(e, __LINE__);
  if (nativeFramePending) return applyNativeFrame();
  if (!m_sectorMap || m_sectorMap->dirtySectors.isEmpty()) return nullptr;
  requestNativeRedraw(alignDirtyRect(*m_sectorMap), 1.0, 1.0);
  return nullptr;
}

CError* CWindowRenderer::onPaint(CAttrMap& event) {
  const uint64_t t0 = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
  CWindowSharedData* data = shared();
  if (data) {
    data->updateTime();
    data->lastPaintTime = data->frameTime;
    data->hid.dragStartX = data->hid.pointerX;
    data->hid.dragStartY = data->hid.pointerY;
  }
  const bool first = paintCount++ == 0;
  if (first) {
    if (CError* e = updateScale(false)) return located(e, __LINE__);
    if (CError* e = sendRender()) return located(e, __LINE__);
  }
  if (CError* e = collectDirtyAreas()) return located(e, __LINE__);
  if (first) {
    if (CError* e = applyNativeFrame()) return located(e, __LINE__);
  }
  if (!m_sectorMap || !m_contentView) return nullptr;
  if (CError* e = paintDirtySectors()) return located(e, __LINE__);
  const CViewAreaScale* s = scaleRecord();
  const double p = s ? s->pixelRatio : 1.0;
  const CViewRect d{numberOf(event, "x") * p, numberOf(event, "y") * p, numberOf(event, "width") * p,
                    numberOf(event, "height") * p};
  CRect32 di{roundHalfAway(d.x), roundHalfAway(d.y), roundHalfAway(d.width), roundHalfAway(d.height)};
  const CRect32 a = alignDirtyRect(*m_sectorMap);
  if (a.width != 0 || a.height != 0) di = di.width == 0 && di.height == 0 ? a : boundingBox(di, a);
  lastCopyRect = di;
  m_sectorMap->pendingDirty = CViewRect{0, 0, 0, 0};
  const CSectorRange range = m_sectorMap->getSectorRange(d);
  for (int32_t row = range.firstRow; row <= range.lastRow; ++row) {
    for (int32_t column = range.firstColumn; column <= range.lastColumn; ++column) {
      CRenderSector* cell = m_sectorMap->sectorAt(uint32_t(column), uint32_t(row));
      if (cell && cell->canvas) cell->canvas->drawToView(m_contentView, di);
    }
  }
  if (first) {
    char line[96];
    std::snprintf(line, sizeof line, "First render time: %.4f s @ %.4f s",
                  double(clock_gettime_nsec_np(CLOCK_UPTIME_RAW) - t0) * 1e-9,
                  CComponent::secondsSinceStart());
    CConsole::printNamed(line, getFullName());
  }
  if (layerSetupPending) {
    layerSetupPending = false;
    m_contentView->setWantsLayer(YES);
  }
  return nullptr;
}

}  // namespace zun

namespace zun {

namespace {

bool isZero(const CRect32& r) {
  return r.x == 0 && r.y == 0 && r.width == 0 && r.height == 0;
}

// Draws cells of one renderer beside the painting thread.
class CWindowRendererThread : public CWorkerThread {
public:
  explicit CWindowRendererThread(CWindowRenderer* renderer) : m_renderer(renderer) {}
  CError* run() override {
    while (m_renderer->renderNextSector()) {
    }
    return nullptr;
  }

private:
  CWindowRenderer* m_renderer;
};

CError* addJob(CWorkerThreadPool& pool, CWorkerThread* job) {
  return pool.addJob(job);
}

}  // namespace

CError* (*CWindowRenderer::s_addPaintJob)(CWorkerThreadPool& pool, CWorkerThread* job) = &addJob;

void CWindowRenderer::subtractRect(const CRect32& a, const CRect32& b, CArray<CRect32, 8>& out) {
  if (!(b.x < a.x + a.width && b.y < a.y + a.height && a.x < b.x + b.width && a.y < b.y + b.height)) {
    out.add(a);
    return;
  }
  const int32_t ix = std::max(a.x, b.x), iw = std::min(a.x + a.width, b.x + b.width) - ix;
  if (a.x < b.x) out.add(CRect32{a.x, a.y, b.x - a.x, a.height});
  if (b.x + b.width < a.x + a.width)
    out.add(CRect32{b.x + b.width, a.y, (a.x + a.width) - (b.x + b.width), a.height});
  if (a.y < b.y) out.add(CRect32{ix, a.y, iw, b.y - a.y});
  if (b.y + b.height < a.y + a.height)
    out.add(CRect32{ix, b.y + b.height, iw, (a.y + a.height) - (b.y + b.height)});
}

void CWindowRenderer::prepareSector(CRenderSector& k) {
  if (k.cacheList.isEmpty()) {
    k.clipRect = k.localRect;
  } else {
    const CViewRect& d = k.dirtyRect;
    const int32_t left = int32_t(std::floor(d.x)) - k.windowRect.x;
    const int32_t top = int32_t(std::floor(d.y)) - k.windowRect.y;
    const int32_t right = int32_t(std::ceil(d.x + d.width)) - k.windowRect.x;
    const int32_t bottom = int32_t(std::ceil(d.y + d.height)) - k.windowRect.y;
    const CRect32& l = k.localRect;
    const int32_t x0 = std::max(left, l.x), y0 = std::max(top, l.y);
    const int32_t x1 = std::min(right, l.x + l.width), y1 = std::min(bottom, l.y + l.height);
    k.clipRect = x1 > x0 && y1 > y0 ? CRect32{x0, y0, x1 - x0, y1 - y0} : CRect32{left, top, 0, 0};
  }
  k.drawList.clear();
  k.clipRects.setCount(1);
  k.opaqueRects.setCount(1);
  const int32_t frame = int32_t(paintCount);
  for (auto& level : k.levels) {
    for (CViewBasePlacement* placed : level.value) {
      auto* v = dynamic_cast<CView*>(placed);
      const CViewArea* a = v ? v->getArea() : nullptr;
      if (!a || !a->isEffectivelyVisible || v->effectiveOpacity < 0.005 ||
          !(a->clipRect.width > 0.1 && a->clipRect.height > 0.1))
        continue;
      const int32_t spare = k.drawList.count();
      if (!CViewRegion::clipToSector(*v->getRegion(0), k, k.clipRects[spare])) continue;
      if (v->preparationMarker < frame) {
        v->preparationMarker = -1;
        v->prepareResult = v->prepareForPaint();
        v->preparationMarker = frame;
      }
      if (!v->prepareResult) continue;
      CRect32& opaque = k.opaqueRects[spare];
      // The opaque rectangle lives in region 1 (the total rectangle); region 0 never
      // has one.
      const bool covers = v->effectiveOpacity >= 0.99 && v->effectiveDrawOpacity >= 0.99 &&
                          CViewRegion::getOpaqueRect(*v->getRegion(1), k, opaque) &&
                          v->getOpaqueness() >= 0.99;
      if (!covers) opaque = CRect32{0, 0, 0, 0};
      const CRect32& c = k.clipRects[spare];
      m_sectorMap->paintCost += uint64_t(std::max(c.width, 0)) * uint64_t(std::max(c.height, 0));
      k.drawList.add(v);
      k.clipRects.add(CRect32{0, 0, 0, 0});
      k.opaqueRects.add(CRect32{0, 0, 0, 0});
    }
  }
}

bool CWindowRenderer::renderNextSector() {
  CSectorMap* map = m_sectorMap;
  while (!os_unfair_lock_trylock(&map->taskLock)) {
  }
  if (map->taskStack.isEmpty()) {
    os_unfair_lock_unlock(&map->taskLock);
    return false;
  }
  const bool more = map->taskStack.count() >= 2;
  CRenderSector* cell = map->taskStack[map->taskStack.count() - 1];
  map->taskStack.setCount(map->taskStack.count() - 1);
  os_unfair_lock_unlock(&map->taskLock);
  drawSector(*cell);
  return more;
}

void CWindowRenderer::drawSector(CRenderSector& k) {
  const CRect32 saved = k.clipRect;
  k.currentTarget = k.canvas;
  bool stored = !k.cacheList.isEmpty();
  if (stored) k.canvas->copyRectFrom(k.cachedLayer, saved);
  bool prefix = stored;
  const int32_t n = k.drawList.count();
  for (int32_t i = 0; i < n; ++i) {
    auto* v = static_cast<CView*>(k.drawList[i]);
    if (v->dynamic) {
      if (!stored) {
        k.cachedLayer.copyFrom(*k.canvas);
        stored = true;
      }
      k.clipRect = k.clipRects[i];
      v->paint(k);
      prefix = false;
      continue;
    }
    if (prefix) {
      bool cached = false;
      for (CViewBasePlacement* c : k.cacheList) cached = cached || c == v;
      if (cached) continue;
    }
    if (!stored) k.cacheList.add(v);
    k.pieces.clear();
    k.pieces.add(k.clipRects[i]);
    for (int32_t j = i + 1; j < n && !static_cast<CView*>(k.drawList[j])->dynamic; ++j) {
      if (isZero(k.opaqueRects[j])) continue;
      k.piecesNext.clear();
      for (const CRect32& piece : k.pieces) subtractRect(piece, k.opaqueRects[j], k.piecesNext);
      k.pieces.clear();
      for (const CRect32& piece : k.piecesNext) k.pieces.add(piece);
    }
    for (const CRect32& piece : k.pieces) {
      k.clipRect = piece;
      v->paint(k);
    }
  }
  if (!stored && !k.cacheList.isEmpty()) k.cachedLayer.copyFrom(*k.canvas);
  k.clipRect = saved;
  k.dirtyRect = CViewRect{0, 0, 0, 0};
}

CError* CWindowRenderer::paintDirtySectors() {
  CSectorMap* map = m_sectorMap;
  map->taskStack.clear();
  map->paintCost = 0;
  map->drawItemCount = 0;
  // Highest key first: the stack pops from its end, so the top-left cell is drawn first.
  CArray<uint32_t, 0> keys;
  for (auto it = map->dirtySectors.begin(); it != map->dirtySectors.end(); ++it) keys.add((*it).key);
  for (int32_t i = keys.count() - 1; i >= 0; --i) {
    const uint32_t column = keys[i] & 0xFFFF, row = keys[i] >> 16;
    if (column >= map->columns || row >= map->rows) continue;
    CRenderSector* cell = map->sectorAt(column, row);
    prepareSector(*cell);
    if (!cell->drawList.isEmpty()) {
      map->taskStack.add(cell);
      map->drawItemCount += uint32_t(cell->drawList.count());
    }
  }
  map->dirtySectors.clear();
  if (map->taskStack.isEmpty()) return nullptr;
  const int32_t maxWorkers = forcedPaintWorkers >= 0 ? forcedPaintWorkers
                                                      : maxPaintWorkers(CComponent::processorCount());
  if (CWindowSharedData* data = shared()) data->runPrepareJobs(maxWorkers);
  map->paintCost += uint64_t(map->drawItemCount) * 400;
  const int32_t workers = forcedPaintWorkers >= 0 ? forcedPaintWorkers
                                                   : paintWorkers(map->paintCost, maxWorkers);
  lastPaintWorkers = 0;
  if (workers <= 0) {
    while (renderNextSector()) {
    }
    return nullptr;
  }
  CError* error = nullptr;
  {
    CWorkerThreadPool pool;
    for (int32_t i = 0; i < workers; ++i) {
      auto* job = poolNew<CWindowRendererThread>(this);
      if (CError* e = s_addPaintJob(pool, job)) {
        // The dirty set is already empty: this thread draws what the missing worker
        // would have drawn rather than leave stale pixels.
        poolDelete(job);
        CError::log(e);
        CError::free(e);
        break;
      }
    }
    lastPaintWorkers = pool.workers().count();
    for (CPersistentThread* worker : pool.workers()) worker->startJob();
    while (renderNextSector()) {
    }
    error = pool.waitAll(true);
  }
  if (error) {
    // Cells a failing worker took but did not draw are painted again next time.
    for (CRenderSector* cell : map->taskStack) map->markDirty(cell);
    map->taskStack.clear();
    return located(error, __LINE__);
  }
  return nullptr;
}

}  // namespace zun
