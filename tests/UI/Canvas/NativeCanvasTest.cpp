#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "CLinearBitmapDC.h"
#include "ScratchFolder.h"

namespace zun {
namespace {

struct View {
  NSView* view;
  View(double w, double h, double scale)
      : view(NSView::alloc()->initWithFrame(NSMakeRect(0, 0, w, h))) {
    view->setBackingScale(scale);
    view->recordDraws(16);
    view->lockFocus();
  }
  ~View() {
    view->unlockFocus();
    objc_release(view);
  }
};

void expectRect(const NSRect& r, double x, double y, double w, double h) {
  EXPECT_DOUBLE_EQ(r.origin.x, x);
  EXPECT_DOUBLE_EQ(r.origin.y, y);
  EXPECT_DOUBLE_EQ(r.size.width, w);
  EXPECT_DOUBLE_EQ(r.size.height, h);
}

TEST(NativeCanvas, ResizeMakesTheNativeBitmap) {
  CLinearBitmapDC c;
  ASSERT_EQ(c.resize(20, 10, false), nullptr);
  ASSERT_NE(c.nativeBitmap, nullptr);
  EXPECT_EQ(c.nativeBitmap->samplesPerPixel(), 3);
  EXPECT_EQ(c.nativeBitmap->bitsPerPixel(), 32);
  EXPECT_EQ(c.nativeBitmap->bytesPerRow(), 80);
  EXPECT_STREQ(c.nativeBitmap->colorSpaceName(), "sRGB");
  EXPECT_EQ(c.nativeBitmap->retainCount(), 2);  // the canvas and the image
  EXPECT_EQ(c.nativeImage->cacheMode(), NSImageCacheNever);
  EXPECT_EQ(reinterpret_cast<unsigned char*>(c.pixels), c.nativeBitmap->bitmapData());
  EXPECT_EQ(c.stride, 80);

  NSImage* image = c.nativeImage;
  c.at(3, 3) = CPixel32{1, 2, 3, 4};
  ASSERT_EQ(c.resize(20, 10, true), nullptr);  // same size: kept
  EXPECT_EQ(c.nativeImage, image);
  EXPECT_EQ(c.at(3, 3).blue, 3);

  ASSERT_EQ(c.resize(0, 10, false), nullptr);
  EXPECT_EQ(c.nativeImage, nullptr);
  EXPECT_EQ(c.nativeBitmap, nullptr);
  EXPECT_EQ(c.pixels, nullptr);
  EXPECT_EQ(c.width, 0);
  CError* e = c.resize(100000, 100000, false);
  ASSERT_NE(e, nullptr);
  CError::free(e);
}

TEST(NativeCanvas, DrawGeometryAtScaleOne) {
  CLinearBitmapDC c;
  ASSERT_EQ(c.resize(100, 60, true), nullptr);
  c.placement = {0, 0, 100, 60};
  View v(100, 60, 1.0);
  c.drawToView(v.view, {10, 20, 30, 15});
  ASSERT_EQ(v.view->draws().size(), 1u);
  const auto& d = v.view->draws()[0];
  EXPECT_FALSE(d.scaled);
  EXPECT_EQ(d.operation, NSCompositingOperationCopy);
  EXPECT_EQ(d.fraction, 1.0);
  // Bottom-left origins: the source row band 20..35 from the top is 25..40 from the bottom.
  expectRect(d.source, 10, 25, 30, 15);
  expectRect(d.dest, 10, 25, 30, 15);

  // Grid unit 15: x 20..40 widens to 15..45.
  v.view->clearDraws();
  c.gridUnit = 15;
  c.drawToView(v.view, {20, 0, 20, 10});
  ASSERT_EQ(v.view->draws().size(), 1u);
  expectRect(v.view->draws()[0].source, 15, 45, 30, 15);

  // Outside the placement: nothing.
  v.view->clearDraws();
  c.placement = {0, 0, 50, 60};
  c.drawToView(v.view, {60, 0, 20, 10});
  EXPECT_TRUE(v.view->draws().empty());
}

TEST(NativeCanvas, DrawGeometryAtScaleTwoAndPixelsReachTheView) {
  CLinearBitmapDC c;
  ASSERT_EQ(c.resize(100, 50, true), nullptr);
  c.placement = {0, 0, 100, 50};
  c.backingScale = 2.0;
  c.gridUnit = 2;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 100; ++x) c.at(x, y) = CPixel32{uint8_t(x), uint8_t(y), 9, 0};
  View v(80, 40, 2.0);
  c.drawToView(v.view, {0, 0, 100, 50});
  ASSERT_EQ(v.view->draws().size(), 1u);
  const auto& d = v.view->draws()[0];
  EXPECT_TRUE(d.scaled);
  expectRect(d.source, 0, 0, 100, 50);
  expectRect(d.dest, 0, 40 - 25, 50, 25);
  // Device pixels of the view hold the canvas pixels one to one.
  for (int y : {0, 17, 49})
    for (int x : {0, 33, 99}) {
      const unsigned char* p = v.view->pixelAt(x, y);
      EXPECT_EQ(p[0], x);
      EXPECT_EQ(p[1], y);
      EXPECT_EQ(p[2], 9);
    }

  // A sector canvas placed inside the window.
  CLinearBitmapDC sector;
  ASSERT_EQ(sector.resize(20, 10, true), nullptr);
  sector.placement = {40, 20, 20, 10};
  sector.backingScale = 2.0;
  sector.gridUnit = 2;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) sector.at(x, y) = CPixel32{250, 1, 2, 3};
  v.view->clearDraws();
  sector.drawToView(v.view, {0, 0, 160, 80});
  ASSERT_EQ(v.view->draws().size(), 1u);
  expectRect(v.view->draws()[0].source, 0, 0, 20, 10);
  expectRect(v.view->draws()[0].dest, 20, 40 - 15, 10, 5);
  EXPECT_EQ(v.view->pixelAt(45, 25)[0], 250);
  EXPECT_EQ(v.view->pixelAt(39, 25)[0], 39);

  const test::CScratchFolder scratch("native-canvas-test");
  const std::string path = scratch.file("picture.png");
  ASSERT_TRUE(v.view->writePNG(path.c_str()));
  std::ifstream png(path, std::ios::binary);
  char magic[8] = {};
  png.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
}  // namespace zun
