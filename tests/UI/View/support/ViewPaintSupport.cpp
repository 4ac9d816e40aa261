#include "ViewPaintSupport.h"

#include <atomic>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "CDynamicPalette.h"
#include "CNotifyServer.h"
#include "CLinearBitmapDC.h"
#include "CSectorMap.h"
#include "CWindowRenderer.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"

namespace zun::test {

CObject* CFillView::create() {
  return poolNew<CFillView>();
}

bool CFillView::prepare() {
  ++prepareCalls;
  if (colorTable && colorTable->slotNames.count() > 1 && area) {
    if (regionCount() < 3) addRegion();
    const double inset = getAttrDouble("inset");
    setRegionRect(2, inset, inset, area->totalRect.width - 2 * inset,
                  area->totalRect.height - 2 * inset);
  }
  return true;
}

void CFillView::draw(CRenderSector& sector) {
  fillRegion(sector, 1, getRamp(sector, 0), 255);
  if (regionCount() > 2 && colorTable->slotNames.count() > 1)
    fillRegion(sector, 2, getRamp(sector, 1), 255);
}

CObject* CImageView::create() {
  return poolNew<CImageView>();
}

bool CImageView::prepare() {
  prepareImage(list, getAttrInt("image-index"), true, 0, nullptr, 1.0);
  return list.count > 0;
}

void CImageView::draw(CRenderSector& sector) {
  const bool tiled = getAttrBool("is-tiled");
  const CRect32& r = getRegion(1)->rect;
  drawImage(sector, list, r.x, r.y, 1, tiled, tiled);
}

void ensurePaintTypes() {
  static const bool done = [] {
    static const CCreatorEntry kTypes[] = {
        {"test:fill-view", &CFillView::create, &CView::registerHandlers},
        {"test:image-view", &CImageView::create, &CView::registerHandlers},
        {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

CPaintTree::CPaintTree(std::initializer_list<const char*> colors, CAttrList rootAttrs,
                       const char* rootType) {
  ensureViewTypes();
  ensurePaintTypes();
  shared = poolNew<CObject>(static_cast<CNotifyServer*>(nullptr));
  CObject::setSharedObject(shared);
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  // Under an event bridge, so sent events reach their listeners.
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  CObject* o = nullptr;
  CError::free(
      ui->addChild(&o, CString("ui:window-shared-data"), CString("window-shared-data"), false));
  data = static_cast<CWindowSharedData*>(o);
  palette = addPalette(ui, colors);
  CError::free(ui->addChild(&o, CString("ui:window-renderer"), CString("win"), false));
  window = static_cast<CWindowRenderer*>(o);
  CObject* made = nullptr;
  CError::free(ui->addChild(&made, CString(rootType), CString("main"), false));
  for (auto [key, value] : {std::pair{"is-root-view", "true"}, {"window", "ui.win"}})
    CError::free(made->setAttr(CString(key), CString(value), false));
  for (const auto& [key, value] : rootAttrs)
    CError::free(made->setAttr(CString(key), CString(value), false));
  for (CError* e : {made->init(), made->initAttrs(), made->initChilds()})
    if (e) ADD_FAILURE() << "main: " << takeMessage(e);
  main = dynamic_cast<CView*>(made);
}

CPaintTree::~CPaintTree() {
  root->destroy();
  shared->destroy();
  CObject::setSharedObject(nullptr);
}

CView* CPaintTree::add(CObject* parent, const char* type, const char* name, CAttrList attrs,
                       std::string* error) {
  CObject* o = nullptr;
  CError::free(parent->addChild(&o, CString(type), CString(name), false));
  for (const auto& [key, value] : attrs) CError::free(o->setAttr(CString(key), CString(value), false));
  std::string first;
  for (CError* e : {o->init(), o->initAttrs(), o->initChilds()}) {
    std::string line = takeMessage(e);
    if (first.empty()) first = line;
  }
  if (error)
    *error = first;
  else if (!first.empty())
    ADD_FAILURE() << name << ": " << first;
  return dynamic_cast<CView*>(o);
}

void CPaintTree::layoutAt(double scale) {
  CViewArea* area = main->getArea();
  area->setScale(scale, scale);
  *area->scaleRecord = CViewAreaScale{scale, 1.0 / scale, scale, 1.0 / scale};
  if (CError* e = main->ensureLayout()) ADD_FAILURE() << takeMessage(e);
  main->sectorMap->resize(main, area->totalRect.width, area->totalRect.height, scale);
}

namespace {

struct CCellJob {
  CRenderSector* sector;
  std::vector<std::pair<CView*, CRect32>> views;
};

void drawCell(CCellJob& job) {
  CRenderSector& k = *job.sector;
  CLinearBitmap& canvas = *k.canvas;
  for (int32_t y = 0; y < canvas.height; ++y)
    for (int32_t x = 0; x < canvas.width; ++x) canvas.at(x, y) = CPixel32{255, 0, 255, 255};
  k.currentTarget = k.canvas;
  for (auto& [view, clip] : job.views) {
    k.clipRect = clip;
    view->paint(k);
  }
}

}  // namespace

void paintCells(CView* root, int cellThreads, int imageWorkers) {
  CSectorMap* map = root->sectorMap;
  std::map<CView*, bool> prepared;
  std::vector<CCellJob> jobs;
  for (CRenderSector* sector : map->sectors) {
    CCellJob job{sector, {}};
    sector->clipRect = sector->localRect;
    for (auto& level : sector->levels) {
      for (CViewBasePlacement* placed : level.value) {
        auto* view = dynamic_cast<CView*>(placed);
        CViewArea* a = view ? view->getArea() : nullptr;
        if (!a || !a->isEffectivelyVisible || view->effectiveOpacity < 0.005 ||
            !(a->clipRect.width > 0.1 && a->clipRect.height > 0.1))
          continue;
        CRect32 clip;
        if (!CViewRegion::clipToSector(*view->getRegion(0), *sector, clip)) continue;
        auto found = prepared.find(view);
        if (found == prepared.end()) found = prepared.emplace(view, view->prepareForPaint()).first;
        if (found->second) job.views.emplace_back(view, clip);
      }
    }
    jobs.push_back(std::move(job));
  }
  root->sharedData->runPrepareJobs(imageWorkers);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) drawCell(jobs[i]);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < cellThreads; ++i) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
}

NSView* copyCells(CView* root, double scale) {
  CSectorMap* map = root->sectorMap;
  NSView* view = NSView::alloc()->initWithFrame(
      NSMakeRect(0, 0, map->extent.width / scale, map->extent.height / scale));
  view->setBackingScale(scale);
  view->lockFocus();
  for (CRenderSector* sector : map->sectors) sector->canvas->drawToView(view, map->extent);
  view->unlockFocus();
  return view;
}

}  // namespace zun::test
