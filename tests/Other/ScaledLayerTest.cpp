#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "CMemoryReader.h"
#include "CImageLayerData.h"
#include "support/LayerFixtures.h"

namespace zun {
namespace {

using fixtures::decodeRow;
using fixtures::LayerRecord;

// A stored-style layer (raw pixels, scale 2.0) read from a record.
struct StoredLayer {
  std::vector<uint8_t> bytes;
  CImageLayerData layer;
  StoredLayer(int16_t w, int16_t h, int16_t x, int16_t y, int16_t bpp, uint8_t fill,
              int16_t align = 0) {
    LayerRecord r;
    r.width = w;
    r.height = h;
    r.x = x;
    r.y = y;
    r.bytesPerPixel = bpp;
    r.alignFlags = align;
    r.background = -1;
    r.pixels.assign(size_t(w) * h * bpp, fill);
    bytes = r.bytes();
    CMemoryReaderStatic in(bytes.data(), int32_t(bytes.size()));
    CError* e = layer.read(in);
    EXPECT_EQ(e, nullptr);
    CError::free(e);
  }
};

TEST(ScaledGeometry, TallLayerAtOnePointFive) {
  for (int16_t align : {0, 1, 2, 4, 8}) {
    StoredLayer s(10, 29, 0, -26, 2, 255, align);
    int32_t w, h, x, y;
    double px, py, step;
    s.layer.calcScaledGeometry(w, h, x, y, px, py, step, 1.5);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, -20);
    EXPECT_NEAR(step, 4.0 / 3, 1e-15);
    // Raw phases 0 and -2/3, then the pixel-centre offset 0.5 * step - 0.5 = 1/6.
    // Horizontal slack: 8 - 7.5 = 0.5 copy pixels, times step = 2/3 source pixel.
    const double slackX = (align & 3) == 2 ? 2.0 / 3 : (align & 3) == 1 ? 1.0 / 3 : 0.0;
    const double slackY = 23 - 0.75 * (29 + 2.0 / 3);
    const double shiftY = ((align >> 2) & 3) == 2   ? slackY * 4 / 3
                          : ((align >> 2) & 3) == 1 ? 0.5 * slackY * 4 / 3
                                                    : 0.0;
    EXPECT_NEAR(px, 1.0 / 6 + slackX, 1e-12) << align;
    EXPECT_NEAR(py, -2.0 / 3 + 1.0 / 6 + shiftY, 1e-12) << align;
  }
  StoredLayer s(10, 29, 3, -26, 2, 255);
  int32_t w, h, x, y;
  double px, py, step;
  s.layer.calcScaledGeometry(w, h, x, y, px, py, step, 2.0);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 29);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(step, 1.0);
  EXPECT_EQ(px, 0.0);
}

TEST(ScaledCopies, CachedPerExactScale) {
  StoredLayer s(6, 4, 0, 0, 4, 255);
  CImageLayerData* own = s.layer.getScaled(2.0);
  ASSERT_NE(own, &s.layer);
  EXPECT_EQ(own->compiled, 1);
  EXPECT_EQ(own->width, 6);
  EXPECT_EQ(own->height, 4);
  EXPECT_EQ(own->background, 255);  // derived: the average of the first bytes
  EXPECT_EQ(s.layer.getScaled(2.0), own);

  CImageLayerData* one = s.layer.getScaled(1.0);
  EXPECT_NE(one, own);
  EXPECT_EQ(one->width, 3);
  EXPECT_EQ(one->height, 2);
  EXPECT_EQ(one->scale, 1.0);
  // A constant opaque block stays one solid run per row after resampling.
  for (int r = 0; r < 2; ++r) {
    auto runs = decodeRow(one->data.data(), r, 3, 4);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].kind, 3);
    EXPECT_EQ(runs[0].payload, (std::vector<uint8_t>{255, 255, 255, 255}));
  }
  const double next = std::nextafter(1.0, 2.0);
  EXPECT_NE(s.layer.getScaled(next), one);
  EXPECT_EQ(s.layer.scaledCopies.count(), 3);
  EXPECT_TRUE(s.layer.getScaled(next)->scaledCopies.isEmpty());

  // A layer compiled at run time is its own copy at every scale.
  std::vector<uint8_t> px(4, 255);
  CImageLayerData built;
  built.setPixels(0, 2, 2, 0, 0, 0, 0, 0, 1, -1, px.data(), 8, 1.0, 0.0);
  built.compile(px.data(), 8);
  EXPECT_EQ(built.getScaled(1.5), &built);
  EXPECT_TRUE(built.scaledCopies.isEmpty());
}

TEST(ScaledCopies, BadScalesDrawNothingInsteadOfOverflowing) {
  LayerRecord r;
  r.width = 2;
  r.height = 2;
  r.bytesPerPixel = 1;
  r.pixels.assign(4, 255);
  std::vector<uint8_t> bytes = r.bytes();
  CImageLayerData layer;
  CMemoryReaderStatic in(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(layer.read(in), nullptr);
  // Stored records refuse such a scale; a layer given one some other way still copies
  // safely.
  layer.scale = 1e-300;
  layer.invScale = 1e300;
  CImageLayerData* copy = layer.getScaled(1.0);
  EXPECT_EQ(copy->compiled, 1);
  EXPECT_EQ(int64_t{copy->width} * copy->height, 0);
}

TEST(ScaledCopiesThread, RacingThreadsShareOneCopy) {
  for (int round = 0; round < 20; ++round) {
    StoredLayer s(40, 30, -3, 5, 2, 90);
    CImageLayerData* got[4] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] { got[t] = s.layer.getScaled(t % 2 ? 1.5 : 1.25); });
    for (auto& th : threads) th.join();
    EXPECT_EQ(got[0], got[2]);
    EXPECT_EQ(got[1], got[3]);
    EXPECT_NE(got[0], got[1]);
    EXPECT_EQ(s.layer.scaledCopies.count(), 2);
  }
}

}  // namespace
}  // namespace zun
