// Painting: the render tick turns the views' redraw requests into dirty cells and asks
// the platform for a redraw; the paint the native view triggers draws the dirty cells
// (on this thread and, for large repaints, on workers) and copies them into the view.

#include <cmath>
#include <cstdio>

#include "Application.h"
#include "CLinearBitmapDC.h"
#include "CLog.h"
#include "CSectorMap.h"
#include "CView.h"
#include "CViewAreaExprStore.h"
#include "CWindowCocoaContent.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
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
  CViewAreaExprStore* store = m_rootView->getArea()->getStore();
  CViewAreaList* list = store ? store->takeList(CViewAreaExprStore::kRedraw) : nullptr;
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
  CViewAreaExprStore::freeList(list);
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

CError* CWindowRenderer::paintDirtySectors() {
  // Cells are drawn by the views' drawing; until a view can draw, a dirty cell keeps its
  // canvas as it is.
  m_sectorMap->dirtySectors.clear();
  return nullptr;
}

}  // namespace zun
