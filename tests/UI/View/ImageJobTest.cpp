// Image preparation: layers queued per window scale, their cost and worker count, and
// the draw-item pool that recycles its items after each run.

#include <gtest/gtest.h>

#include <cstring>

#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"

using namespace zun;

namespace {

// A stored-style layer: raw pixels at scale 2, resampled for other scales.
struct RawLayer {
  explicit RawLayer(int32_t w = 20, int32_t h = 10, int32_t x = 0, int32_t y = 0) {
    layer.width = w;
    layer.height = h;
    layer.x = x;
    layer.y = y;
    layer.scale = 2.0;
    layer.invScale = 0.5;
    layer.bytesPerPixel = 1;
    layer.data.resize(uint32_t(w * h));
    std::memset(layer.data.data(), 200, size_t(w * h));
  }
  CImageLayerData layer;
};

struct SharedData {
  SharedData() : data(static_cast<CWindowSharedData*>(CWindowSharedData::create())) {}
  ~SharedData() { data->destroy(); }
  CWindowSharedData* operator->() { return data; }
  CWindowSharedData* data;
};

TEST(ImageJobs, WorkersFollowTheCost) {
  struct Case {
    uint64_t pixel, resample;
    int32_t jobs, maxWorkers, workers;
  } cases[] = {
      {10000, 40000, 2, 1, 1},   // cost 910000
      {10000, 40000, 1, 8, 0},   // one job: the caller does it
      {10000, 40000, 5, 0, 0},   // a one-processor machine
      {10000, 0, 5, 8, 0},       // 350000: below the first worker
      {11429, 0, 5, 8, 1},       // 400015
      {100000, 1000000, 20, 8, 8},
      {100000, 1000000, 4, 8, 3},
  };
  for (const Case& k : cases)
    EXPECT_EQ(CWindowSharedData::prepareWorkers(k.pixel, k.resample, k.jobs, k.maxWorkers),
              k.workers)
        << k.pixel << " " << k.resample << " " << k.jobs << " " << k.maxWorkers;
}

TEST(ImageJobs, QueuedPerScaleAndLayer) {
  SharedData d;
  CImageLayerData compiled;
  compiled.compiled = 1;
  compiled.width = 4;
  compiled.height = 4;
  CImageDrawItem* direct = d->takeDrawItem();
  d->setupImageDrawItem(direct, &compiled, nullptr, 0, 1.0, 1.0);
  EXPECT_TRUE(d->scaleEntries.isEmpty());
  EXPECT_EQ(direct->layer, &compiled);

  RawLayer a(20, 10, 3, 5), b(8, 8);
  CImageDrawItem* a1 = d->takeDrawItem();
  CImageDrawItem* a2 = d->takeDrawItem();
  CImageDrawItem* b1 = d->takeDrawItem();
  d->setupImageDrawItem(a1, &a.layer, nullptr, 0, 1.0, 1.5);
  d->setupImageDrawItem(a2, &a.layer, nullptr, 1, 0.5, 1.5);
  d->setupImageDrawItem(b1, &b.layer, nullptr, 0, 1.0, 2.0);
  ASSERT_EQ(d->scaleEntries.count(), 2);
  CWindowSharedData::CScaleEntry* e15 = d->scaleEntries[0];
  ASSERT_EQ(e15->pendingLayers.count(), 1);
  EXPECT_EQ(e15->pendingLayers.first()->value.count(), 2);
  // Cost of one item at 1.5 (s = 0.75): x extent 20 + 3 - floor(2.25) / 0.75 = 20.333...,
  // 15.25 pixels -> 16; y extent 10 + 5 - floor(3.75) / 0.75 = 11, 8.25 -> 9.
  const uint64_t nx = 16, ny = 9;
  EXPECT_EQ(e15->pixelCost, 2 * nx * ny);
  EXPECT_EQ(e15->resampleCost, 2 * std::max<uint64_t>(200, nx * ny));
  // At the layer's own scale only the pixels count.
  EXPECT_EQ(d->scaleEntries[1]->pixelCost, 64u);
  EXPECT_EQ(d->scaleEntries[1]->resampleCost, 0u);

  d->runPrepareJobs(0);
  EXPECT_TRUE(e15->pendingLayers.isEmpty());
  EXPECT_EQ(e15->pixelCost, 0u);
  CImageLayerData* scaled = a.layer.getScaled(1.5);
  EXPECT_EQ(a1->layer, scaled);
  EXPECT_EQ(a2->layer, scaled);
  EXPECT_GT(a1->alpha, a2->alpha);
  EXPECT_EQ(b1->layer, b.layer.getScaled(2.0));

  // Known now: set up at once, no job; a new scale makes a new entry, the old stays.
  CImageDrawItem* again = d->takeDrawItem();
  d->setupImageDrawItem(again, &a.layer, nullptr, 0, 1.0, 1.5);
  EXPECT_TRUE(e15->pendingLayers.isEmpty());
  EXPECT_EQ(again->layer, scaled);
  d->setupImageDrawItem(d->takeDrawItem(), &a.layer, nullptr, 0, 1.0, 1.25);
  EXPECT_EQ(d->scaleEntries.count(), 3);
  d->runPrepareJobs(0);
}

TEST(ImageJobs, PoolGrowsByPagesAndRecycles) {
  SharedData d;
  std::vector<CImageDrawItem*> taken;
  for (int i = 0; i < CWindowSharedData::kDrawItemsPerPage; ++i) taken.push_back(d->takeDrawItem());
  EXPECT_EQ(d->drawItemPages.count(), 1);
  taken.push_back(d->takeDrawItem());
  EXPECT_EQ(d->drawItemPages.count(), 2);
  // After a run every item is free again; taking them all needs no new page.
  d->runPrepareJobs(0);
  for (int i = 0; i <= CWindowSharedData::kDrawItemsPerPage; ++i) d->takeDrawItem();
  EXPECT_EQ(d->drawItemPages.count(), 2);
}

}  // namespace
