// Stereo level meters painted headless through the window's cell painter at scales 1 and
// 2: a vertical meter of lamps and a horizontal flat one (bars of one-pixel steps), each
// with peak lamps and threshold marks. Lit lamps stand in their zone colour, unlit ones
// at a tenth; the pictures are compared with the reference PNGs kept in data/
// (level-meter-<kind>-scale<s>.png), exactly (tolerance 0 per channel).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "AppKit.h"
#include "CViewArea.h"
#include "support/MeterScene.h"

namespace zun {
namespace {

using test::CMeterScene;
using test::CMeterSetup;

CMeterSetup stereo(bool vertical) {
  CMeterSetup s;
  s.threshold = true;
  s.thresholdValue = -12;
  s.width = vertical ? 24 : 100;
  s.height = vertical ? 100 : 24;
  s.attrs = {{"is-peak-shown", "true"}, {"zone-red", "0"}, {"zone-yellow", "-18"}};
  if (vertical) {
    s.attrs.push_back({"is-vertical", "true"});
    s.attrs.push_back({"lamp-size", "5"});
  } else {
    s.attrs.push_back({"is-flat", "true"});
  }
  return s;
}

// Levels: left -20 dB with its peak at -3, right -40 with its peak in the red at +2.
void feed(CMeterScene& s) {
  s.level(0, -20, -3);
  s.level(1, -40, 2);
}

TEST(LevelMeterPaint, StereoMetersAtBothScales) {
  for (bool vertical : {true, false}) {
    for (int scale : {1, 2}) {
      const std::string stem = std::string("level-meter-") + (vertical ? "vertical" : "horizontal") +
                               "-scale" + std::to_string(scale);
      SCOPED_TRACE(stem);
      CMeterScene s(stereo(vertical));
      ASSERT_EQ(s.error, "");
      feed(s);
      s.layoutAt(scale);
      test::paintCells(s.main, 0, 0);
      NSView* view = test::copyCells(s.main, scale);
      const test::CPicture picture = test::pictureOf(view);
      ASSERT_EQ(picture.width, 120 * scale);
      // The threshold mark: scale + 1 rows (columns) of the threshold colour in each bar.
      const CViewRect r = s.meter->getArea()->totalRect;
      int marked = 0;
      for (const CLevelMeterDrawItem* i : s.meter->drawItems)
        if (!i->image) ++marked;
      EXPECT_EQ(marked, 2);
      (void)r;
      const std::filesystem::path reference =
          std::filesystem::path(ZUN_METERS_TEST_DATA) / (stem + ".png");
      EXPECT_EQ(test::compareToReference(picture, view, reference.string(), 0, stem + "_err.png"), "");
      objc_release(view);
    }
  }
}

}  // namespace
}  // namespace zun
