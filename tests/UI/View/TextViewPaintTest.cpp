// A pop-up style list painted in a window at scales 1 and 2: a value list with a disabled
// item and a rule line, the selected paragraph in its band, the fixture font (8 px per
// glyph at scale 1). The line tops and run positions follow the wrapper's layout and the
// snapping round(round(x * 128) / 128); the pixels match the reference pictures kept beside
// the descriptions (textview-scale1.png, textview-scale2.png) within 1 per channel.
//
// ZUN_WRITE_TEXT_REFERENCES=<folder> writes the pictures there instead of comparing.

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

int32_t snap(double v) {
  auto half = [](double x) { return x < 0 ? -std::floor(0.5 - x) : std::floor(x + 0.5); };
  return int32_t(half(half(v * 128.0) / 128.0));
}

TEST(TextViewPaint, ListMatchesTheLayoutAndTheReferencePictures) {
  const char* writeTo = std::getenv("ZUN_WRITE_TEXT_REFERENCES");
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    CPaintedList list(s, 0);
    ASSERT_NE(list.view, nullptr);
    CTextWrapper* wrapper = list.view->getWrapper();
    ASSERT_EQ(wrapper->paragraphCount(), 4);
    EXPECT_TRUE(wrapper->paragraph(1).disabled);
    EXPECT_EQ(wrapper->selectedParagraph, 3);

    // Line tops: each line as tall as the font (13 px at scale 1), stacked without spacing.
    const CViewRect& total = list.view->lastTotal;
    ASSERT_EQ(list.view->lineDrawCount, 4);
    const CTextWrapper::CLine* line = wrapper->getFirstLine();
    for (int32_t li = 0; li < list.view->lineDrawCount; ++li, line = line->next) {
      ASSERT_NE(line, nullptr);
      const auto& draw = *list.view->lineDraws[li];
      EXPECT_EQ(draw.top, line->top) << li;
      double x = total.x + line->x;
      for (int32_t r = 0; r < draw.runCount; ++r) {
        const auto& item = line->items[r];
        EXPECT_EQ(draw.runs[r]->pixelX, snap(x)) << li << "/" << r;
        EXPECT_EQ(draw.runs[r]->pixelY,
                  snap(line->top + std::round(total.y) + line->baselineShift + item.shiftY))
            << li << "/" << r;
        x += item.width + (item.isSpace ? line->justifyExtra : 0.0);
      }
    }
    // The first glyph of "Alpha" starts at the inner-left border.
    EXPECT_EQ(list.view->lineDraws[0]->runs[0]->pixelX, snap(total.x + 3.0 * s));

    const std::string name = "textview-scale" + std::to_string(s) + ".png";
    if (writeTo) {
      EXPECT_TRUE(list.painted->writePNG((std::filesystem::path(writeTo) / name).c_str()));
      continue;
    }
    EXPECT_EQ(compareToReference(pictureOf(list.painted), list.painted,
                                 (std::filesystem::path(ZUN_VIEW_TEST_DATA) / name).string(), 1,
                                 "textview-scale" + std::to_string(s) + "_err.png"),
              "");
  }
}

}  // namespace
}  // namespace zun::test
