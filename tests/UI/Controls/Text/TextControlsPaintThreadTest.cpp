// The text-control scene painted with no paint workers and with two, at scales 1 and 2:
// the pictures are identical.

#include <gtest/gtest.h>

#include "support/TextPaintScene.h"

namespace zun {
namespace {

TEST(TextControlsPaintThread, WorkersPaintTheSamePixels) {
  for (int s : {1, 2}) {
    test::CTextPaintScene alone(s, 0, true);
    test::CTextPaintScene shared(s, 2, true);
    ASSERT_EQ(alone.picture.width, 120 * s);
    EXPECT_EQ(alone.picture.rgb, shared.picture.rgb) << "scale " << s;
  }
}

}  // namespace
}  // namespace zun
