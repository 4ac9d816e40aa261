// Image layers resampled for the window scale as jobs: queued during the prepare pass of
// a paint, run before the cells are drawn, on workers when the cost is high enough.

#include <sched.h>

#include <cmath>

#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

class CLockGuard {
public:
  explicit CLockGuard(os_unfair_lock& lock) : m_lock(lock) {
    while (!os_unfair_lock_trylock(&m_lock)) sched_yield();
  }
  ~CLockGuard() { os_unfair_lock_unlock(&m_lock); }
  CLockGuard(const CLockGuard&) = delete;
  CLockGuard& operator=(const CLockGuard&) = delete;

private:
  os_unfair_lock& m_lock;
};

// Whole pixels of one axis of a layer drawn at s times its own scale.
uint64_t scaledExtent(int32_t size, int32_t position, double s) {
  const double extent = size + position - std::floor(s * position) / s;
  return uint64_t(std::max(0.0, std::ceil(std::trunc(128.0 * s * extent) / 128.0)));
}

}  // namespace

CWindowSharedData::~CWindowSharedData() {
  for (CImageDrawItem* page : drawItemPages) {
    for (int32_t i = 0; i < kDrawItemsPerPage; ++i) page[i].~CImageDrawItem();
    CZunMemAllocator::free(page);
  }
  for (CScaleEntry* entry : scaleEntries) poolDelete(entry);
}

CImageDrawItem* CWindowSharedData::takeDrawItem() {
  if (!freeItems) {
    auto* page = static_cast<CImageDrawItem*>(
        CZunMemAllocator::allocLarge(sizeof(CImageDrawItem) * kDrawItemsPerPage));
    for (int32_t i = 0; i < kDrawItemsPerPage; ++i) new (&page[i]) CImageDrawItem();
    drawItemPages.add(page);
    // Pushed in index order: the last item of the page ends up first.
    for (int32_t i = 0; i < kDrawItemsPerPage; ++i) {
      page[i].next = freeItems;
      freeItems = &page[i];
    }
  }
  CImageDrawItem* item = freeItems;
  freeItems = item->next;
  item->next = usedItems;
  usedItems = item;
  if (!usedItemsTail) usedItemsTail = item;
  return item;
}

void CWindowSharedData::setupImageDrawItem(CImageDrawItem* item, CImageLayerData* layer,
                                           const CColorRamp* ramp, uint8_t absolute,
                                           double opacity, double scale) {
  if (layer->compiled) {
    CImageDrawItem::init(*item, layer, ramp, absolute != 0, opacity);
    return;
  }
  CScaleEntry* entry = nullptr;
  for (CScaleEntry* e : scaleEntries)
    if (e->scale == scale) entry = e;
  if (!entry) {
    entry = poolNew<CScaleEntry>();
    entry->scale = scale;
    scaleEntries.add(entry);
  }
  if (auto* known = entry->scaledLayers.find(layer)) {
    CImageDrawItem::init(*item, known->value, ramp, absolute != 0, opacity);
    return;
  }
  item->opacity = opacity;
  item->ramp = ramp;
  item->absolute = absolute;
  entry->pendingLayers.findOrInsert(layer)->value.add(item);
  const uint64_t w = uint64_t(std::max(layer->width, 0));
  const uint64_t h = uint64_t(std::max(layer->height, 0));
  if (scale == layer->scale) {
    entry->pixelCost += w * h;
  } else {
    const double s = scale * layer->invScale;
    const uint64_t nx = scaledExtent(layer->width, layer->x, s);
    const uint64_t ny = scaledExtent(layer->height, layer->y, s);
    entry->pixelCost += nx * ny;
    entry->resampleCost += std::max(w * h, nx * ny) * uint64_t(std::max(layer->bytesPerPixel, 0));
  }
}

int32_t CWindowSharedData::prepareWorkers(uint64_t pixelCost, uint64_t resampleCost,
                                          int32_t jobs, int32_t maxWorkers) {
  const uint64_t cost = 35 * pixelCost + 14 * resampleCost;
  const double rounded = std::round(double(cost) * 1.25e-6);
  const int32_t workers = rounded >= double(INT32_MAX) ? INT32_MAX : int32_t(rounded);
  // The calling thread takes a share too.
  return std::min({workers, maxWorkers, jobs - 1});
}

bool CWindowSharedData::runNextPrepareJob(CScaleEntry* entry) {
  CImageLayerData* layer = nullptr;
  CArray<CImageDrawItem*, 8> items;
  bool more = false;
  {
    CLockGuard guard(preparationLock);
    auto* job = entry->pendingLayers.first();
    if (!job) return false;
    layer = job->key;
    for (CImageDrawItem* item : job->value) items.add(item);
    more = entry->pendingLayers.count() >= 2;
    entry->pendingLayers.removeNode(job);
  }
  CImageLayerData* scaled = layer->getScaled(entry->scale);
  {
    CLockGuard guard(preparationLock);
    entry->scaledLayers.findOrInsert(layer)->value = scaled;
  }
  for (CImageDrawItem* item : items)
    CImageDrawItem::init(*item, scaled, item->ramp, item->absolute != 0, item->opacity);
  return more;
}

CError* CWindowSharedData::CPrepareThread::run() {
  while (m_data->runNextPrepareJob(m_entry)) {
  }
  return nullptr;
}

void CWindowSharedData::runPrepareJobs(int32_t maxWorkers) {
  for (CScaleEntry* entry : scaleEntries) {
    const int32_t n = entry->pendingLayers.count();
    if (n == 0) continue;
    const int32_t workers = prepareWorkers(entry->pixelCost, entry->resampleCost, n, maxWorkers);
    entry->pixelCost = entry->resampleCost = 0;
    if (workers < 1) {
      while (runNextPrepareJob(entry)) {
      }
      continue;
    }
    CWorkerThreadPool pool;
    for (int32_t i = 0; i < workers; ++i) {
      CPrepareThread* job = poolNew<CPrepareThread>(this, entry);
      if (CError* e = pool.addJob(job)) {
        CError::log(e);
        CError::free(e);
        poolDelete(job);
      }
    }
    for (CPersistentThread* worker : pool.workers()) worker->startJob();
    while (runNextPrepareJob(entry)) {
    }
    if (CError* e = pool.waitAll(false)) {
      CError::log(e);
      CError::free(e);
    }
  }
  if (usedItems) {
    usedItemsTail->next = freeItems;
    freeItems = usedItems;
    usedItems = usedItemsTail = nullptr;
  }
}

}  // namespace zun
