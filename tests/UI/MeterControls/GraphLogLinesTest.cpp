// The grid lines over a graph: frequency lines of a logarithmic range at
// ln(v / 20) / ln(1000) * (w - 1) (computed here, tolerance 1e-9 px), gain lines of a
// divided range, the hidden border lines, a ruler that wins over a range, and the lines
// painted at scales 1 and 2 against the reference PNGs in data/ (grid-scale<s>.png,
// exactly).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CDynamicPalette.h"
#include "CGraphLogLines.h"
#include "CMinMax.h"
#include "support/ControlsTestSupport.h"
#include "support/GridScene.h"

namespace zun {
namespace {

using Attrs = std::vector<std::pair<std::string, std::string>>;

using test::GridScene;

std::vector<double> values(const CArray<double>& a) {
  return std::vector<double>(a.begin(), a.end());
}

TEST(GraphLogLines, LogFrequencyAndDividedGain) {
  for (bool hide : {false, true}) {
    GridScene scene(Attrs{{"gain-step", "3"}, {"is-hide-borderlines", hide ? "true" : "false"}});
    scene.paint(1.0);
    const CGraphLogLines* g = scene.lines;
    std::vector<double> expected = {0.0, 400.0};
    for (double d = 1; d < 1e5; d *= 10)
      for (int m = 1; m <= 9; ++m) {
        const double v = d * m;
        if (v == 20.0 || v == 20000.0) continue;  // the border lines
        expected.push_back(std::log(v / 20.0) / std::log(1000.0) * 400.0);
      }
    const std::vector<double> got = values(g->frequencyPositions());
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << i;
    ASSERT_EQ(g->gainPositions().count(), 21);
    for (int i = 0; i <= 20; ++i) EXPECT_NEAR(g->gainPositions()[i], i * 100.0 / 20, 1e-9);
    // Listed: every frequency line (those outside the view are clipped away when painted)
    // and every gain line; the hidden borders are 2 + 2 fewer.
    EXPECT_EQ(g->visibleRegions().count(), hide ? 43 + 19 : 2 + 43 + 21) << hide;
    // Painted pixels: the line at 100 Hz in the line colour, the graph beside it.
    const int32_t x100 = 10 + int32_t(std::round(std::log(5.0) / std::log(1000.0) * 400.0));
    EXPECT_EQ(scene.at(x100, 60), scene.shade("Selection"));
    EXPECT_EQ(scene.at(x100 + 1, 61), scene.shade("Button"));
    EXPECT_EQ(scene.at(10, 61), scene.shade(hide ? "Button" : "Selection"));
    EXPECT_EQ(scene.at(30, 10), scene.shade(hide ? "Button" : "Selection"));
  }
}

TEST(GraphLogLines, BorderDistanceAndDegenerateRanges) {
  struct Case {
    const char* what;
    Attrs freq;
    const char* gainStep;
    int32_t freqPositions, gainPositions;
    int32_t visible;
  } cases[] = {
      // Linear 0 .. 400/1.1: the value 1 lies 1.1 px from the left edge and is painted.
      {"1.1 px", {{"min", "0"}, {"max", "363.636363636363636"}}, "0", 2 + 45, 0, -1},
      // ... and 1.09 px away it is hidden.
      {"1.09 px", {{"min", "0"}, {"max", "366.97247706422018"}}, "0", 2 + 45, 0, -1},
      {"scale-power 0", {{"min", "20"}, {"max", "20000"}, {"is-log", "true"}, {"scale-power", "0"}}, "0", 2, 0, 0},
      {"log with min 0", {{"min", "0"}, {"max", "20000"}, {"is-log", "true"}}, "0", 2, 0, 0},
      {"equal bounds", {{"min", "5"}, {"max", "5"}}, "0", 2, 0, 0},
      // (max - min) / step = -20: no gain lines; 0.4 rounds to 0: none either.
      {"negative count", {{"min", "5"}, {"max", "5"}}, "-3", 2, 0, 0},
      {"zero count", {{"min", "5"}, {"max", "5"}}, "150", 2, 0, 0},
  };
  for (const Case& c : cases) {
    GridScene scene(Attrs{{"gain-step", c.gainStep}, {"is-hide-borderlines", "true"}}, c.freq);
    scene.paint(1.0);
    const CGraphLogLines* g = scene.lines;
    EXPECT_EQ(g->frequencyPositions().count(), c.freqPositions) << c.what;
    EXPECT_EQ(g->gainPositions().count(), c.gainPositions) << c.what;
    if (c.visible >= 0) {
      EXPECT_EQ(g->visibleRegions().count(), c.visible) << c.what;
    }
  }
  GridScene painted(Attrs{{"is-hide-borderlines", "true"}}, Attrs{{"min", "0"}, {"max", "363.636363636363636"}});
  GridScene hidden(Attrs{{"is-hide-borderlines", "true"}}, Attrs{{"min", "0"}, {"max", "366.97247706422018"}});
  painted.paint(1.0);
  hidden.paint(1.0);
  EXPECT_NEAR(painted.lines->frequencyPositions()[2], 1.1, 1e-9);
  EXPECT_NEAR(hidden.lines->frequencyPositions()[2], 1.09, 1e-9);
  EXPECT_EQ(painted.lines->visibleRegions().count(), hidden.lines->visibleRegions().count() + 1);
  EXPECT_EQ(painted.at(11, 60), painted.shade("Selection"));
  EXPECT_EQ(hidden.at(11, 60), hidden.shade("Button"));
}

TEST(GraphLogLines, RulerWinsOverTheRange) {
  // A ruler with no hairlines (its ruled view is missing) still takes the axis.
  GridScene scene(Attrs{{"ruler-freq", "ui.main.graph.noruler"}, {"gain-step", "3"}});
  test::makeChild(scene.graph, "ui:ruler", "noruler",
                              {{"placement", "bottom"}, {"hairline-lengths", "1 2 3 4"}, {"ruled-view", "ui.none"}});
  CError::free(scene.lines->onLinesUpdate());
  scene.paint(1.0);
  EXPECT_EQ(scene.lines->frequencyPositions().count(), 0);
  EXPECT_EQ(scene.lines->gainPositions().count(), 21);
}

TEST(GraphLogLines, PicturesAtBothScales) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    GridScene scene(Attrs{{"gain-step", "6"}, {"is-hide-borderlines", "true"}});
    scene.paint(s);
    const int32_t w = 401 * s;
    ASSERT_EQ(scene.picture.width, 420 * s);
    // Every visible frequency line is one pixel wide in the line colour over the full height.
    for (double p : values(scene.lines->frequencyPositions())) {
      if (p < 1.1 || p > w - 1 - 1.1) continue;
      const int32_t x = 10 * s + CView::toPixel(p);
      EXPECT_EQ(scene.at(x, 10 * s), scene.shade("Selection")) << p;
      EXPECT_EQ(scene.at(x, 10 * s + 101 * s - 1), scene.shade("Selection")) << p;
    }
    const std::string stem = "grid-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_METERS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(scene.picture, scene.view, reference.string(), 0, stem + "_err.png"), "");
  }
}

}  // namespace
}  // namespace zun
