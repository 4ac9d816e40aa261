#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "CColor.h"
#include "CLinearBitmap.h"
#include "CPixelBlend.h"

namespace zun {
namespace {

bool samePixel(const CPixel32& a, const CPixel32& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

void fillAll(CLinearBitmap& c, CPixel32 p) {
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x) c.at(x, y) = p;
}

// The blend rule written out from its definition, for comparison.
uint8_t referenceBlend(int d, int s, int a) {
  long v = d + static_cast<long>(std::floor(((s - d) * double(a) + 16384.0) / 32768.0));
  return uint8_t(std::clamp<long>(v, 0, 255));
}

TEST(CanvasResize, SameSizeKeepsPixelsAndZeroSizeIsEmpty) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(4, 3, true), nullptr);
  EXPECT_EQ(c.stride, 16);
  EXPECT_TRUE(samePixel(c.at(3, 2), CPixel32{0, 0, 0, 0}));
  c.at(1, 1) = CPixel32{9, 8, 7, 6};
  ASSERT_EQ(c.resize(4, 3, true), nullptr);
  EXPECT_TRUE(samePixel(c.at(1, 1), CPixel32{9, 8, 7, 6}));
  for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}}) {
    ASSERT_EQ(c.resize(w, h, true), nullptr);
    EXPECT_EQ(c.pixels, nullptr);
    EXPECT_EQ(c.width, 0);
    EXPECT_EQ(c.height, 0);
    EXPECT_EQ(c.stride, 0);
    ASSERT_EQ(c.resize(2000, 3, true), nullptr);  // above the largest pool class
    EXPECT_NE(c.pixels, nullptr);
    EXPECT_TRUE(samePixel(c.at(1999, 2), CPixel32{0, 0, 0, 0}));
  }
}

TEST(CanvasResize, OversizedOrNegativeIsRefusedAndKeepsTheCanvas) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(8, 8, true), nullptr);
  for (auto [w, h] :
       {std::pair{65536, 65536}, std::pair{-1, 4}, std::pair{4, -1}, std::pair{INT32_MAX, 2}}) {
    CError* e = c.resize(w, h, false);
    ASSERT_NE(e, nullptr) << w << " x " << h;
    EXPECT_NE(CError::getText(e).find("not supported", 0), -1);
    CError::free(e);
    EXPECT_EQ(c.width, 8);
    EXPECT_NE(c.pixels, nullptr);
  }
}

TEST(CanvasFill, AlphaRuleThresholdsAndHalfWhite) {
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 255, 255, 255);
  CLinearBitmap c;
  ASSERT_EQ(c.resize(3, 2, true), nullptr);
  // opacity 0.5: alpha 16384, (255 * 16384 + 16384) >> 15 = 128 in every byte.
  c.fillRect({0, 0, 3, 2}, ramp, 255, 0.5);
  EXPECT_TRUE(samePixel(c.at(2, 1), CPixel32{128, 128, 128, 128}));

  struct Case {
    double opacity;
    bool changes;
    bool exact;
  } cases[] = {
      {128.0 / 32768, false, false},   // below 129: nothing
      {128.49 / 32768, false, false},  // rounds to 128
      {128.5 / 32768, true, false},    // rounds half away to 129
      {32639.0 / 32768, true, false},  // still a blend
      {32640.0 / 32768, true, true},   // plain store from here
      {1.0, true, true},
  };
  CColorRamp red;
  CColor::buildLinearRamp(red, 200, 10, 30);
  for (const Case& k : cases) {
    fillAll(c, CPixel32{50, 60, 70, 80});
    c.fillRect({1, 0, 1, 1}, red, 255, k.opacity);
    const CPixel32& p = c.at(1, 0);
    EXPECT_EQ(!samePixel(p, CPixel32{50, 60, 70, 80}), k.changes) << k.opacity;
    EXPECT_EQ(samePixel(p, CPixel32{200, 10, 30, 255}), k.exact) << k.opacity;
    EXPECT_TRUE(samePixel(c.at(0, 0), CPixel32{50, 60, 70, 80}));
  }
  // The ramp's opacity multiplies in.
  red.opacity = 0.5;
  fillAll(c, CPixel32{0, 0, 0, 0});
  c.fillRect({0, 0, 1, 1}, red, 255, 1.0);
  EXPECT_TRUE(samePixel(c.at(0, 0), CPixel32{100, 5, 15, 128}));
}

TEST(CanvasFill, BadIndexOrMissingShadesFillWhite) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(2, 1, true), nullptr);
  CColorRamp empty;
  CColorRamp ramp;
  CColor::buildLinearRamp(ramp, 1, 2, 3);
  c.fillRect({0, 0, 1, 1}, ramp, 256, 1.0);
  c.fillRect({1, 0, 1, 1}, empty, 3, 1.0);
  EXPECT_TRUE(samePixel(c.at(0, 0), CPixel32{255, 255, 255, 255}));
  EXPECT_TRUE(samePixel(c.at(1, 0), CPixel32{255, 255, 255, 255}));
}

TEST(CanvasXor, DebugHighlightAndTwiceRestores) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(2, 2, true), nullptr);
  fillAll(c, CPixel32{10, 20, 30, 255});
  c.xorRect({0, 0, 1, 2}, 255, 255, 255, 64);
  EXPECT_TRUE(samePixel(c.at(0, 1), CPixel32{245, 235, 94, 0}));
  EXPECT_TRUE(samePixel(c.at(1, 1), CPixel32{10, 20, 30, 255}));
  c.xorRect({0, 0, 1, 2}, 255, 255, 255, 64);
  EXPECT_TRUE(samePixel(c.at(0, 1), CPixel32{10, 20, 30, 255}));
  c.xorRect({0, 0, 0, 2}, 255, 255, 255, 64);  // empty: nothing
  EXPECT_TRUE(samePixel(c.at(0, 0), CPixel32{10, 20, 30, 255}));
}

TEST(CanvasLines, InclusiveEndsAndAlpha) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(6, 6, true), nullptr);
  c.drawHLine(2, 2, 1, 300, 1, 2, 32768);  // one pixel; red taken modulo 256
  EXPECT_TRUE(samePixel(c.at(2, 1), CPixel32{44, 1, 2, 255}));
  EXPECT_TRUE(samePixel(c.at(3, 1), CPixel32{0, 0, 0, 0}));
  c.drawHLine(3, 2, 2, 255, 255, 255, 32768);  // x2 < x1: nothing
  for (int x = 0; x < 6; ++x) EXPECT_TRUE(samePixel(c.at(x, 2), CPixel32{0, 0, 0, 0}));
  c.drawVLine(4, 1, 4, 255, 255, 255, 16384);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(c.at(4, y).red, (y >= 1 && y <= 4) ? 128 : 0) << y;
  c.drawVLine(5, 0, 5, 255, 255, 255, 0);  // alpha 0 leaves the pixels
  EXPECT_TRUE(samePixel(c.at(5, 3), CPixel32{0, 0, 0, 0}));
}

TEST(CanvasCopy, CopyRectWithOffsetClipsBothCanvases) {
  CLinearBitmap src, dst;
  ASSERT_EQ(src.resize(4, 4, true), nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) src.at(x, y) = CPixel32{uint8_t(x), uint8_t(y), 7, 255};
  ASSERT_EQ(dst.resize(5, 5, true), nullptr);
  // Half outside the left edge: only source columns 2..3 land, at 0..1.
  dst.copyRectWithOffset(src, {-2, 1}, {0, 0, 4, 2});
  EXPECT_TRUE(samePixel(dst.at(0, 1), CPixel32{2, 0, 7, 255}));
  EXPECT_TRUE(samePixel(dst.at(1, 2), CPixel32{3, 1, 7, 255}));
  EXPECT_TRUE(samePixel(dst.at(2, 1), CPixel32{0, 0, 0, 0}));
  // A source rectangle reaching past the source is cut to it, not read beyond it.
  CLinearBitmap dst2;
  ASSERT_EQ(dst2.resize(10, 10, true), nullptr);
  dst2.copyRectWithOffset(src, {3, 3}, {2, 2, 8, 8});
  EXPECT_TRUE(samePixel(dst2.at(5, 5), CPixel32{2, 2, 7, 255}));
  EXPECT_TRUE(samePixel(dst2.at(6, 6), CPixel32{3, 3, 7, 255}));
  EXPECT_TRUE(samePixel(dst2.at(7, 7), CPixel32{0, 0, 0, 0}));
  // Wholly outside: nothing.
  dst2.copyRectWithOffset(src, {100, 0}, {0, 0, 4, 4});
  dst2.copyRectWithOffset(src, {0, 0}, {-10, 0, 5, 4});
}

TEST(CanvasCopy, CopyFromResizesAndBlendFromNeedsEqualSizes) {
  CLinearBitmap a, b;
  ASSERT_EQ(a.resize(3, 2, true), nullptr);
  fillAll(a, CPixel32{200, 100, 50, 255});
  b.copyFrom(a);
  ASSERT_EQ(b.width, 3);
  EXPECT_TRUE(samePixel(b.at(2, 1), CPixel32{200, 100, 50, 255}));

  CLinearBitmap other;
  ASSERT_EQ(other.resize(2, 2, true), nullptr);
  other.blendFrom(a, 1.0);  // different sizes: nothing
  EXPECT_TRUE(samePixel(other.at(1, 1), CPixel32{0, 0, 0, 0}));

  fillAll(b, CPixel32{0, 0, 0, 0});
  b.blendFrom(a, 1.0);  // equals copyFrom
  EXPECT_TRUE(samePixel(b.at(0, 0), CPixel32{200, 100, 50, 255}));
  fillAll(b, CPixel32{0, 0, 0, 0});
  b.blendFrom(a, 0.25);
  EXPECT_TRUE(
      samePixel(b.at(1, 1), CPixel32{referenceBlend(0, 200, 8192), referenceBlend(0, 100, 8192),
                                     referenceBlend(0, 50, 8192), referenceBlend(0, 255, 8192)}));
  fillAll(b, CPixel32{0, 0, 0, 0});
  b.blendRectFrom(a, {1, 0, 1, 1}, 0.25);
  EXPECT_EQ(b.at(1, 0).red, referenceBlend(0, 200, 8192));
  EXPECT_EQ(b.at(0, 0).red, 0);
}

TEST(CanvasLighten, AddsSixteenBelow240) {
  CLinearBitmap c;
  ASSERT_EQ(c.resize(1, 1, true), nullptr);
  c.at(0, 0) = CPixel32{239, 240, 0, 255};
  c.lighten();
  EXPECT_TRUE(samePixel(c.at(0, 0), CPixel32{255, 240, 16, 255}));
}

TEST(CanvasBlend, VectorFormMatchesPlainFormAndDefinition) {
  if (!CPixelBlend::cpuHasSsse3()) GTEST_SKIP() << "no SSSE3";
  std::mt19937 rng(7);
  for (int32_t a : {0, 1, 129, 16384, 20000, 32639, 32767}) {
    for (size_t n : {size_t(1), size_t(15), size_t(16), size_t(37), size_t(256)}) {
      std::vector<uint8_t> d(n), s(n);
      for (size_t i = 0; i < n; ++i) {
        d[i] = uint8_t(rng());
        s[i] = uint8_t(rng());
      }
      std::vector<uint8_t> plain = d, vec = d;
      CPixelBlend::blendBytesScalar(plain.data(), s.data(), n, a);
      CPixelBlend::blendBytesSsse3(vec.data(), s.data(), n, a);
      ASSERT_EQ(plain, vec) << "a " << a << " n " << n;
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(plain[i], referenceBlend(d[i], s[i], a));

      std::vector<CPixel32> pd(n), pp, pv;
      for (auto& p : pd)
        p = CPixel32{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), uint8_t(rng())};
      pp = pv = pd;
      const CPixel32 color{uint8_t(rng()), uint8_t(rng()), uint8_t(rng()), 255};
      CPixelBlend::blendToColorScalar(pp.data(), n, color, a);
      CPixelBlend::blendToColorSsse3(pv.data(), n, color, a);
      ASSERT_EQ(std::memcmp(pp.data(), pv.data(), n * 4), 0);
    }
  }
}

}  // namespace
}  // namespace zun
