// A pop-up style list painted in a window at scales 1 and 2: a value list with a disabled
// item and a rule line, the selected paragraph in its band, the fixture font (8 px per
// glyph at scale 1). The line tops and run positions follow the wrapper's layout and the
// snapping round(round(x * 128) / 128); the pixels match the reference pictures kept beside
// the descriptions (textview-scale1.png, textview-scale2.png) within 1 per channel.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CTextView.h"
#include "CTextWrapper.h"
#include "CWindowSharedData.h"
#include "support/TextViewPaintSupport.h"

namespace zun::test {
namespace {

TEST(TextViewPaint, ListMatchesTheLayoutAndTheReferencePictures) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    CPaintedList list(s, 0);
    ASSERT_NE(list.view, nullptr);
    CTextWrapper* wrapper = list.view->getWrapper();
    ASSERT_EQ(wrapper->paragraphCount(), 4);
    EXPECT_TRUE(wrapper->paragraph(1).disabled);
    EXPECT_EQ(wrapper->selectedParagraph, 3);

    // Each line as tall as the font (13 px at scale 1), stacked without spacing.
    const CViewRect& total = list.view->lastTotal;
    ASSERT_EQ(list.view->lineDrawCount, 4);
    expectRunsFollowTheLayout(list.view);
    // The first glyph of "Alpha" starts at the inner-left border.
    EXPECT_EQ(list.view->lineDraws[0]->runs[0]->pixelX, snapRun(total.x + 3.0 * s));

    const std::string name = "textview-scale" + std::to_string(s) + ".png";
    EXPECT_EQ(compareToReference(pictureOf(list.painted), list.painted,
                                 (std::filesystem::path(ZUN_TEXT_CONTROLS_TEST_DATA) / name).string(), 1,
                                 "textview-scale" + std::to_string(s) + "_err.png"),
              "");
  }
}

}  // namespace
}  // namespace zun::test
