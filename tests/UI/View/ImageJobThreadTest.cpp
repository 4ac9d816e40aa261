// Image preparation jobs shared between the painting thread and pool workers.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CWindowSharedData.h"

using namespace zun;

namespace {

TEST(ImageJobThreads, WorkersAndCallerFinishEveryJob) {
  auto* data = static_cast<CWindowSharedData*>(CWindowSharedData::create());
  std::vector<CImageLayerData> layers(24);
  std::vector<CImageDrawItem*> items;
  for (int pass = 0; pass < 2; ++pass) {
    items.clear();
    for (CImageLayerData& layer : layers) {
      layer.width = 120;
      layer.height = 90;
      layer.scale = 2.0;
      layer.invScale = 0.5;
      layer.bytesPerPixel = 4;
      layer.data.resize(120 * 90 * 4);
      std::memset(layer.data.data(), 255, layer.data.size());
      for (int k = 0; k < 2; ++k) {
        CImageDrawItem* item = data->takeDrawItem();
        data->setupImageDrawItem(item, &layer, nullptr, 0, 1.0, pass == 0 ? 1.5 : 3.0);
        items.push_back(item);
      }
    }
    const CWindowSharedData::CScaleEntry* entry = data->scaleEntries[pass];
    ASSERT_GE(CWindowSharedData::prepareWorkers(entry->pixelCost, entry->resampleCost, 24, 3), 3);
    data->runPrepareJobs(3);
    for (size_t i = 0; i < items.size(); ++i)
      EXPECT_EQ(items[i]->layer, layers[i / 2].getScaled(pass == 0 ? 1.5 : 3.0)) << i;
  }
  data->destroy();
}

}  // namespace
