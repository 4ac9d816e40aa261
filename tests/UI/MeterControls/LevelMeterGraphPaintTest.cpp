// A level-over-time graph (401 x 80 units, -60 .. 0 dB over 4 s, filled to the bottom)
// with its time ruler below it (labels-linear, the graph's time titles) painted headless
// at scales 1 and 2: the newest level stands at the right edge, the time titles run from
// 0.0 at the right, and the whole picture (grid lines every half second, the filled curve,
// the titles) matches the reference PNGs in data/
// (graph-scale<s>.png) exactly (tolerance 0 per channel).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CLevelMeterGraph.h"
#include "CValueList.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "ClockNsec.h"
#include "support/GraphScene.h"

namespace zun {
namespace {

using test::CRulerScene;

using test::GraphScene;

TEST(LevelMeterGraphPaint, GraphWithItsTimeRuler) {
  clock_nsec_override_begin(7000000000ull);
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    GraphScene scene;
    scene.paint(s);
    ASSERT_EQ(scene.picture.width, 400 * s);
    EXPECT_TRUE(scene.graph->isUpdating);
    // Nine time titles, "0.0" at the right end of the ruler.
    ASSERT_EQ(scene.area->captions.count(), 9);
    EXPECT_EQ(test::text(scene.area->captions[0]->text), "0.0");
    EXPECT_GT(scene.area->captions[0]->boxX, scene.area->captions[8]->boxX);
    // The newest level at the graph's right edge, at (1 - t) of its height with
    // t = (dB + 60) / 60; a fill and a line.
    const CLevelMeterGraphHistory& h = *scene.graph->histories[0];
    ASSERT_GE(h.lines[0].count(), 2);
    const CGraphPoint last = h.lines[0][h.lines[0].count() - 1];
    const double db = -6.0 - 24.0 * (1.0 + std::cos(16.0)) * 0.5;
    EXPECT_NEAR(last.y, 50 * s + (1.0 - (db + 60.0) / 60.0) * 80 * s, 1e-6);
    EXPECT_NEAR(last.x, 100 * s + 201 * s, 1e-6);
    EXPECT_EQ(h.itemCount, 2);
    const std::string stem = "graph-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_METERS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(test::compareToReference(scene.picture, scene.view, reference.string(), 0, stem + "_err.png"), "");
  }
  clock_nsec_override_end();
}

}  // namespace
}  // namespace zun
