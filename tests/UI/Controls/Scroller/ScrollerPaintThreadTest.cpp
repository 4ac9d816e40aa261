// The scroller bar painted by the cell painter alone and with three more painting threads
// (and image workers): the pictures are identical, for both axes at scales 1 and 2. The
// bars draw only what prepare and the last geometry update left.

#include <gtest/gtest.h>

#include "support/ScrollerScene.h"

namespace zun {
namespace {

using test::CBarAttrs;
using test::CScrollerScene;

test::CPicture paintWith(bool vertical, double scale, int threads) {
  CScrollerScene s(vertical, {{"is-resizeable", "true"}, {"is-show-real-range", "true"}}, scale);
  s.showWindow(0.3, 0.1);
  const auto [x, y] = s.at(s.bar->thumbPos() * s.length() + 5.0);
  EXPECT_EQ(s.move(x, y), "");
  test::paintCells(s.main, threads, threads);
  NSView* view = test::copyCells(s.main, scale);
  test::CPicture picture = test::pictureOf(view);
  objc_release(view);
  return picture;
}

TEST(ScrollerPaintThreads, WorkersPaintTheSamePixels) {
  for (bool vertical : {true, false}) {
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << (vertical ? "vertical" : "horizontal") << " scale " << scale);
      const test::CPicture alone = paintWith(vertical, scale, 0);
      const test::CPicture shared = paintWith(vertical, scale, 3);
      ASSERT_EQ(alone.width, shared.width);
      ASSERT_EQ(alone.height, shared.height);
      EXPECT_TRUE(alone.rgb == shared.rgb);
    }
  }
}

}  // namespace
}  // namespace zun
