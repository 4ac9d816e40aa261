// The painted list with three more cell painters (the text view's draw runs on several
// threads at once for different cells, reading only what prepare built) gives the same
// pixels as the list painted on the calling thread alone.

#include <gtest/gtest.h>

#include "support/TextViewPaintSupport.h"

namespace zun::test {
namespace {

TEST(TextViewPaintThreads, WorkersPaintTheSamePixels) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    CPicture alone, shared;
    {
      CPaintedList list(s, 0);
      ASSERT_NE(list.view, nullptr);
      alone = pictureOf(list.painted);
    }
    {
      CPaintedList list(s, 3);
      shared = pictureOf(list.painted);
    }
    EXPECT_EQ(alone.width, 160 * s);
    EXPECT_TRUE(alone.rgb == shared.rgb);
  }
}

}  // namespace
}  // namespace zun::test
