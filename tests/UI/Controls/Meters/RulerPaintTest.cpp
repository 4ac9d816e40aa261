// A ruler with hairlines and labels beside a meter-sized view (201 x 80 units), on the
// left (-60 .. 6 dB) and at the bottom (0 .. 200), painted headless at scales 1 and 2.
// Every hairline's pixels stand in the hairline colour where the hairline ends say, the
// pixel beside the gap keeps the ruled view's colour, and the whole picture is compared
// with the reference PNGs kept in data/ (ruler-<side>-scale<s>.png), exactly (tolerance
// 0 per channel).
//
// ZUN_WRITE_METER_REFERENCES=<folder> writes the pictures there instead of comparing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CViewArea.h"
#include "support/RulerScene.h"

namespace zun {
namespace {

TEST(RulerPaint, HairlinesAndLabelsBesideTheMeter) {
  const char* writeTo = std::getenv("ZUN_WRITE_METER_REFERENCES");
  struct Case {
    const char* side;
    const char* range;
    const char* stepping;
    const char* labelSize;
  } cases[] = {{"left", "-60 6", "1/3/6 3/6/12 6/12/30", "14"}, {"bottom", "0 200", "5/10/50 10/25/100", "30"}};
  for (const Case& c : cases)
    for (int s : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.side << " scale " << s);
      test::CRulerScene scene(c.side, {{"ruler-stepping", c.stepping}, {"label-size", c.labelSize}}, c.range);
      scene.paint(s, 0);
      const CRuler* r = scene.ruler;
      ASSERT_EQ(scene.picture.width, 400 * s);
      const std::vector<int> line = scene.shade("ButtonAB"), panel = scene.shade("Panel");
      const int32_t g = int32_t(std::round(3.0 * s)), full = 6 * s;
      int32_t lines = 0;
      for (int32_t k = 0; k < 4; ++k) {
        const int32_t len = int32_t(std::round(r->hairlineLengths[k] * s));
        for (uint64_t p : r->hairlinePoints[k]) {
          int32_t e[4];
          CRuler::hairlineEnds(r->side, CRuler::pointX(p), CRuler::pointY(p), len, full, g, false, e);
          ++lines;
          // Both ends and the middle in the hairline colour; just outside the far end the
          // panel (no label overlaps the hairlines).
          EXPECT_EQ(scene.at(e[0], e[1]), line) << k;
          EXPECT_EQ(scene.at(e[2], e[3]), line) << k;
          EXPECT_EQ(scene.at((e[0] + e[2]) / 2, (e[1] + e[3]) / 2), line) << k;
          const int32_t dx = e[2] > e[0] ? 1 : e[2] < e[0] ? -1 : 0, dy = e[3] > e[1] ? 1 : e[3] < e[1] ? -1 : 0;
          EXPECT_EQ(scene.at(e[2] + dx, e[3] + dy), panel) << k;
        }
      }
      EXPECT_GE(lines, 5);
      // Some label text was drawn: pixels of the text colour left of (or below) the ruler.
      const std::vector<int> text = scene.shade("Selection");
      int64_t textPixels = 0;
      for (int64_t y = 0; y < scene.picture.height; ++y)
        for (int64_t x = 0; x < scene.picture.width; ++x) textPixels += scene.at(x, y) == text;
      EXPECT_GT(textPixels, 20 * s * s);

      const std::string stem = std::string("ruler-") + c.side + "-scale" + std::to_string(s);
      if (writeTo) {
        EXPECT_TRUE(scene.view->writePNG((std::filesystem::path(writeTo) / (stem + ".png")).c_str()));
      } else {
        const std::filesystem::path reference = std::filesystem::path(ZUN_METERS_TEST_DATA) / (stem + ".png");
        EXPECT_EQ(test::compareToReference(scene.picture, scene.view, reference.string(), 0, stem + "_err.png"), "");
      }
    }
}

}  // namespace
}  // namespace zun
