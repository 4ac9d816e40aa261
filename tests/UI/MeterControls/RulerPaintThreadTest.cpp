// The ruler scene painted with no paint workers and with three, at scales 1 and 2: the
// pictures are identical.

#include <gtest/gtest.h>

#include "support/RulerScene.h"

namespace zun {
namespace {

TEST(RulerPaintThread, WorkersPaintTheSamePixels) {
  for (const char* side : {"left", "bottom"})
    for (int s : {1, 2}) {
      test::CRulerScene alone(side);
      alone.paint(s, 0);
      test::CRulerScene shared(side);
      shared.paint(s, 3);
      ASSERT_EQ(alone.picture.width, 400 * s);
      EXPECT_EQ(alone.picture.rgb, shared.picture.rgb) << side << " scale " << s;
    }
}

}  // namespace
}  // namespace zun
