// The stereo meters of LevelMeterPaintTest painted with the cells spread over worker
// threads and the image preparation over image workers: every pixel equals the picture
// painted on the calling thread alone.

#include <gtest/gtest.h>

#include "AppKit.h"
#include "support/MeterScene.h"

namespace zun {
namespace {

test::CPicture paintWith(bool vertical, int scale, int cellThreads, int imageWorkers) {
  test::CMeterSetup s;
  s.threshold = true;
  s.width = vertical ? 24 : 100;
  s.height = vertical ? 100 : 24;
  s.attrs = {{"is-peak-shown", "true"}, {"zone-red", "0"}, {"zone-yellow", "-18"},
             {"lamp-size", "5"}, {"is-vertical", vertical ? "true" : "false"}};
  test::CMeterScene scene(s);
  EXPECT_EQ(scene.error, "");
  scene.level(0, -20, -3);
  scene.level(1, -40, 2);
  scene.layoutAt(scale);
  test::paintCells(scene.main, cellThreads, imageWorkers);
  NSView* view = test::copyCells(scene.main, scale);
  test::CPicture p = test::pictureOf(view);
  objc_release(view);
  return p;
}

TEST(LevelMeterPaintThreads, WorkersPaintTheSamePixels) {
  for (bool vertical : {true, false})
    for (int scale : {1, 2}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " scale " << scale);
      const test::CPicture alone = paintWith(vertical, scale, 0, 0);
      const test::CPicture spread = paintWith(vertical, scale, 3, 2);
      ASSERT_EQ(alone.width, spread.width);
      EXPECT_TRUE(alone.rgb == spread.rgb);
    }
}

}  // namespace
}  // namespace zun
