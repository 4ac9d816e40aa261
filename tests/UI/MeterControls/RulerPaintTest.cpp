// A ruler with hairlines and labels beside a meter-sized view (201 x 80 units), on the
// left (-60 .. 6 dB) and at the bottom (0 .. 200), painted headless at scales 1 and 2.
// The hairlines are read from the picture: each stands where its value lies on the axis,
// as long as its step makes it, and ends on one outer line with the panel beyond; the
// whole picture is compared with the reference PNGs kept in data/
// (ruler-<side>-scale<s>.png), exactly (tolerance 0 per channel).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "CViewArea.h"
#include "support/RulerScene.h"

namespace zun {
namespace {

TEST(RulerPaint, HairlinesAndLabelsBesideTheMeter) {
  // The stepping the ruler's space allows (fine, medium, coarse, in range units) and where
  // value v stands: the ruled view's first pixel at scale s plus the share of the range to
  // the maximum (left: the top is 6 dB, down to -60 at the view's last row) or from the
  // minimum (bottom: 0 at the left, 200 at the view's last column).
  struct Case {
    const char* side;
    const char* range;
    const char* stepping;
    const char* labelSize;
    double lo, hi, fine, medium, coarse;
  } cases[] = {{"left", "-60 6", "1/3/6 3/6/12 6/12/30", "14", -60, 6, 6, 12, 30},
               {"bottom", "0 200", "5/10/50 10/25/100", "30", 0, 200, 10, 25, 100}};
  for (const Case& c : cases)
    for (int s : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.side << " scale " << s);
      const bool left = std::string(c.side) == "left";
      test::CRulerScene scene(c.side, {{"ruler-stepping", c.stepping}, {"label-size", c.labelSize}}, c.range);
      scene.paint(s, 0);
      ASSERT_EQ(scene.picture.width, 400 * s);
      // The hairlines expected: one on every multiple of each step, as long as the
      // coarsest step it is on makes it (fine 2 units, medium 3, coarse 4) and 6 at the
      // ends and at zero; at scale 2 every unit is two pixels.
      const double first = left ? 50.0 * s : 100.0 * s, span = left ? 80.0 * s - 1 : 201.0 * s - 1;
      std::map<int64_t, int64_t> expected;
      auto isStep = [](double v, double step) { return std::fabs(std::remainder(v, step)) < 1e-9; };
      for (double step : {c.fine, c.medium, c.coarse})
        for (double v = std::ceil(c.lo / step) * step; v <= c.hi + 1e-9; v += step) {
          const double share = left ? (c.hi - v) / (c.hi - c.lo) : (v - c.lo) / (c.hi - c.lo);
          const int64_t length = v == c.lo || v == c.hi || v == 0 ? 6
                                 : isStep(v, c.coarse)             ? 4
                                 : isStep(v, c.medium)             ? 3
                                                                   : 2;
          expected[std::lround(first + share * span)] = length * s;
        }
      std::map<int64_t, int64_t> painted;
      // Every hairline is one unbroken line ending on the outer line, the gap (3 units)
      // and the longest line (6 units) off the ruled view's edge; just past that line the
      // panel shows (no label overlaps the hairlines).
      const int64_t edge = left ? 100 * s : 130 * s;
      const int64_t outer = left ? edge - 9 * s : edge + 9 * s - 1;
      const std::vector<int> panel = scene.shade("Panel");
      for (const auto& h : scene.paintedHairlines()) {
        painted[h.along] = h.pixels;
        EXPECT_EQ(h.last - h.first + 1, h.pixels) << h.along;
        EXPECT_EQ(left ? h.first : h.last, outer) << h.along;
        const int64_t past = left ? outer - 1 : outer + 1;
        EXPECT_EQ(left ? scene.at(past, h.along) : scene.at(h.along, past), panel) << h.along;
      }
      EXPECT_EQ(painted, expected);
      // Some label text was drawn: pixels of the text colour left of (or below) the ruler.
      const std::vector<int> text = scene.shade("Selection");
      int64_t textPixels = 0;
      for (int64_t y = 0; y < scene.picture.height; ++y)
        for (int64_t x = 0; x < scene.picture.width; ++x) textPixels += scene.at(x, y) == text;
      EXPECT_GT(textPixels, 20 * s * s);

      const std::string stem = std::string("ruler-") + c.side + "-scale" + std::to_string(s);
      const std::filesystem::path reference = std::filesystem::path(ZUN_METERS_TEST_DATA) / (stem + ".png");
      EXPECT_EQ(test::compareToReference(scene.picture, scene.view, reference.string(), 0, stem + "_err.png"), "");
    }
}

}  // namespace
}  // namespace zun
