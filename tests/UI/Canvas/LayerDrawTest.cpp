#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "CImageDrawItem.h"
#include "CImageLayerData.h"
#include "CLinearBitmap.h"

namespace zun {
namespace {

TEST(DrawItemInit, OpacityToAlpha) {
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 10, 20, 30);
  std::vector<uint8_t> px(4 * 3, 255);
  CImageLayerData layer;
  layer.setPixels(0, 4, 3, 1, 2, 0, 0, 0, 1, 0, px.data(), 8, 1.0, 0.0);
  layer.compile(px.data(), 8);
  struct Case {
    double opacity;
    int32_t alpha;
    bool translucent;
  } cases[] = {{0.00499, 0, false},  {0.005, 164, true},
               {0.996, 32637, true}, {0.99609375, 32640, false},
               {1.0, 32768, false},  {std::nan(""), 0, false},
               {-1.0, 0, false}};
  for (const Case& c : cases) {
    CImageDrawItem item;
    CImageDrawItem::init(item, &layer, &ramp, false, c.opacity);
    EXPECT_EQ(item.alpha, c.alpha) << c.opacity;
    if (c.alpha) {
      EXPECT_EQ(bool(item.translucent), c.translucent) << c.opacity;
      EXPECT_EQ(item.width, 4);
      EXPECT_EQ(item.y, 2);
      EXPECT_EQ(item.shades, ramp.shades);
    }
  }
  // The ramp's opacity multiplies in unless the item is absolute.
  ramp.opacity = 0.5;
  CImageDrawItem item;
  CImageDrawItem::init(item, &layer, &ramp, false, 1.0);
  EXPECT_EQ(item.alpha, 16384);
  CImageDrawItem::init(item, &layer, &ramp, true, 1.0);
  EXPECT_EQ(item.alpha, 32768);
  // An empty layer draws nothing.
  CImageLayerData empty;
  empty.setPixels(0, 0, 3, 0, 0, 0, 0, 0, 1, 0, px.data(), 8, 1.0, 0.0);
  empty.compile(px.data(), 8);
  CImageDrawItem::init(item, &empty, &ramp, true, 1.0);
  EXPECT_EQ(item.alpha, 0);
}

// Expected canvas after drawing a raw layer, written from the span table: every source
// pixel is classified by its alpha, and opaque stretches whose colours are all equal are
// the solid runs.
void referenceDraw(CLinearBitmap& canvas, const std::vector<uint8_t>& raw, int w, int h, int p,
                   const CPixel32* S, int32_t A, int left, int top, const CRect32& clip) {
  const bool translucent = A < 32640;
  auto floorBlend = [](CPixel32& d, CPixel32 c, int64_t wgt, int shift) {
    uint8_t* dd[3] = {&d.red, &d.green, &d.blue};
    const uint8_t cc[3] = {c.red, c.green, c.blue};
    for (int i = 0; i < 3; ++i)
      *dd[i] = uint8_t(
          *dd[i] + int64_t(std::floor((cc[i] - *dd[i]) * double(wgt) / std::ldexp(1.0, shift))));
  };
  auto rounded = [](CPixel32& d, CPixel32 c, int32_t wgt) {
    uint8_t* dd[4] = {&d.red, &d.green, &d.blue, &d.alpha};
    const uint8_t cc[4] = {c.red, c.green, c.blue, c.alpha};
    for (int i = 0; i < 4; ++i) {
      double v = *dd[i] + std::floor(((cc[i] - *dd[i]) * double(wgt) + 16384.0) / 32768.0);
      *dd[i] = uint8_t(std::clamp(v, 0.0, 255.0));
    }
  };
  const int ai = p == 1 ? 0 : (p == 2 ? 1 : 3);
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = &raw[size_t(y) * w * p];
    auto colourEq = [&](int a, int b) {
      return p == 1 ||
             (p == 2 ? row[a * p] == row[b * p] : std::memcmp(&row[a * p], &row[b * p], 3) == 0);
    };
    for (int x = 0; x < w; ++x) {
      const int cx = left + x, cy = top + y;
      if (cx < clip.x || cx >= clip.x + clip.width || cy < clip.y || cy >= clip.y + clip.height)
        continue;
      const uint8_t* s = &row[x * p];
      const uint8_t m = s[ai];
      if (m < 4) continue;
      bool solid = false;
      if (m >= 254) {
        int a = x, b = x;
        while (a > 0 && row[(a - 1) * p + ai] >= 254) --a;
        while (b + 1 < w && row[(b + 1) * p + ai] >= 254) ++b;
        solid = true;
        for (int i = a; i <= b; ++i) solid = solid && colourEq(i, a);
      }
      CPixel32& d = canvas.at(cx, cy);
      const CPixel32 own{s[2 % p], s[1 % p], s[0], 255};
      if (p == 1) {
        if (m < 254)
          translucent ? floorBlend(d, S[255], int64_t(m) * A, 23) : floorBlend(d, S[255], m, 8);
        else
          translucent ? floorBlend(d, S[255], A, 15) : void(d = S[255]);
      } else if (p == 2) {
        const CPixel32 c = S[s[0]];
        if (m < 254)
          translucent ? rounded(d, c, m * (A >> 8)) : floorBlend(d, c, m, 8);
        else if (translucent)
          solid ? floorBlend(d, c, A, 15) : rounded(d, c, A);
        else
          d = c;
      } else {
        if (m < 254)
          rounded(d, CPixel32{s[2], s[1], s[0], m}, translucent ? m * (A >> 8) : m * 128);
        else
          translucent ? rounded(d, own, A) : void(d = own);
      }
    }
  }
}

TEST(LayerDraw, MatchesTheSpanTableForEveryPixelSizeAndOpacity) {
  std::mt19937 rng(11);
  CColorRamp ramp;
  CColor::buildShadeRamp(ramp, 200, 120, 40, 0.5, 1.0, 0.0);
  for (int p : {1, 2, 4}) {
    const int w = 40, h = 9;
    std::vector<uint8_t> raw(size_t(w) * h * p);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* s = &raw[(size_t(y) * w + x) * p];
        const int zone = (x / 6 + y) % 4;  // transparent, partial, solid, varied
        const uint8_t a = zone == 0   ? uint8_t(rng() % 4)
                          : zone == 1 ? uint8_t(4 + rng() % 250)
                                      : uint8_t(254 + rng() % 2);
        for (int i = 0; i < p; ++i) s[i] = zone == 2 ? uint8_t(90 + i) : uint8_t(rng());
        s[p == 1 ? 0 : (p == 2 ? 1 : 3)] = a;
      }
    if (p != 1) {  // a whole transparent row
      for (int x = 0; x < w; ++x) raw[(size_t(4) * w + x) * p + (p == 2 ? 1 : 3)] = 0;
    }
    CImageLayerData layer;
    layer.setPixels(0, w, h, -3, 2, 0, 0, 0, p, 0, raw.data(), p * 8, 1.0, 0.0);
    layer.compile(raw.data(), p * 8);
    for (double opacity : {1.0, 0.99609375, 0.996, 0.7, 0.1}) {
      for (CRect32 clip : {CRect32{0, 0, 64, 24}, CRect32{5, 3, 20, 5}, CRect32{30, 0, 34, 24}}) {
        CImageDrawItem item;
        CImageDrawItem::init(item, &layer, &ramp, false, opacity);
        CLinearBitmap canvas, expected;
        ASSERT_EQ(canvas.resize(64, 24, true), nullptr);
        for (int y = 0; y < 24; ++y)
          for (int x = 0; x < 64; ++x)
            canvas.at(x, y) =
                CPixel32{uint8_t(x * 4), uint8_t(y * 10), uint8_t(x ^ y), uint8_t(x * y)};
        expected.copyFrom(canvas);
        canvas.drawImageLayer(item, 7, 1, clip);
        referenceDraw(expected, raw, w, h, p, ramp.shades, item.alpha, 7 - 3, 1 + 2, clip);
        for (int y = 0; y < 24; ++y)
          for (int x = 0; x < 64; ++x) {
            const CPixel32 a = canvas.at(x, y), b = expected.at(x, y);
            ASSERT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue &&
                        a.alpha == b.alpha)
                << "p " << p << " opacity " << opacity << " clip x " << clip.x << " at " << x << ","
                << y << ": " << int(a.red) << "," << int(a.green) << "," << int(a.blue) << ","
                << int(a.alpha) << " vs " << int(b.red) << "," << int(b.green) << "," << int(b.blue)
                << "," << int(b.alpha);
          }
      }
    }
  }
}

TEST(LayerDraw, CoverageAtAlmostOpaqueAndFourthByte) {
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 255, 255, 255);
  std::vector<uint8_t> cover = {255};
  CImageLayerData layer;
  layer.setPixels(0, 1, 1, 0, 0, 0, 0, 0, 1, 0, cover.data(), 8, 1.0, 0.0);
  layer.compile(cover.data(), 8);
  CLinearBitmap c;
  ASSERT_EQ(c.resize(1, 1, true), nullptr);
  CImageDrawItem item;
  CImageDrawItem::init(item, &layer, &ramp, true, 32639.0 / 32768);
  c.drawImageLayer(item, 0, 0, {0, 0, 1, 1});
  EXPECT_EQ(c.at(0, 0).red, 253);  // floor(255 * 32639 / 32768)
  CImageDrawItem::init(item, &layer, &ramp, true, 1.0);
  c.drawImageLayer(item, 0, 0, {0, 0, 1, 1});
  EXPECT_EQ(c.at(0, 0).red, 255);

  // Partly covered 2-byte pixel: the opaque item leaves the fourth byte, the translucent
  // one moves it toward the shade's.
  std::vector<uint8_t> two = {255, 128};
  CImageLayerData l2;
  l2.setPixels(0, 1, 1, 0, 0, 0, 0, 0, 2, 0, two.data(), 16, 1.0, 0.0);
  l2.compile(two.data(), 16);
  for (bool translucent : {false, true}) {
    c.at(0, 0) = CPixel32{0, 0, 0, 0};
    CImageDrawItem::init(item, &l2, &ramp, true, translucent ? 0.9 : 1.0);
    c.drawImageLayer(item, 0, 0, {0, 0, 1, 1});
    EXPECT_EQ(c.at(0, 0).alpha != 0, translucent);
    EXPECT_GT(c.at(0, 0).red, 0);
  }
  // A clip that misses the layer draws nothing.
  c.at(0, 0) = CPixel32{0, 0, 0, 0};
  CImageDrawItem::init(item, &l2, &ramp, true, 1.0);
  c.drawImageLayer(item, 5, 5, {0, 0, 1, 1});
  EXPECT_EQ(c.at(0, 0).red, 0);
}

}  // namespace
}  // namespace zun
