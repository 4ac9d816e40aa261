// The slider's picture painted on one thread and on several (cells on three more
// threads, image preparation on two workers) is the same, pixel for pixel, at scales 1
// and 2.

#include <gtest/gtest.h>

#include "support/SliderFixture.h"

namespace zun {
namespace {

test::CPicture paint(double scale, int cellThreads, int imageWorkers) {
  test::SliderLoop t(scale);
  EXPECT_TRUE(t.useProductArt());
  CSimpleSlider* resting = t.slider("ui.wind-bridge", "resting");
  CSimpleSlider* dragged = t.slider("ui.wind2-bridge", "dragged");
  t.setValue(resting, 0.25);
  t.setValue(dragged, 0.75);
  EXPECT_EQ(t.pressOnThumb(dragged, 0, 0), "");
  test::layoutWindow(t.root, scale);
  test::paintCells(t.root, cellThreads, imageWorkers);
  NSView* view = test::copyCells(t.root, scale);
  test::CPicture picture = test::pictureOf(view);
  objc_release(view);
  EXPECT_EQ(t.release(dragged), "");
  return picture;
}

TEST(SimpleSliderPaintThread, WorkersPaintTheSamePixels) {
  for (double scale : {1.0, 2.0}) {
    const test::CPicture one = paint(scale, 0, 0);
    const test::CPicture many = paint(scale, 3, 2);
    ASSERT_EQ(one.width, int64_t(240 * scale));
    EXPECT_EQ(one.width, many.width);
    EXPECT_EQ(one.height, many.height);
    EXPECT_TRUE(one.rgb == many.rgb) << "scale " << scale;
  }
}

}  // namespace
}  // namespace zun
