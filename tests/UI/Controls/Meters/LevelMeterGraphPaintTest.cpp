// A level-over-time graph (401 x 80 units, -60 .. 0 dB over 4 s, filled to the bottom)
// with its time ruler below it (labels-linear, the graph's time titles) painted headless
// at scales 1 and 2: the newest level stands at the right edge, the time titles run from
// 0.0 at the right, and the whole picture (grid lines every half second, the filled curve,
// the titles) matches the reference PNGs in data/
// (graph-scale<s>.png) exactly (tolerance 0 per channel).
//
// ZUN_WRITE_METER_REFERENCES=<folder> writes the pictures there instead of comparing.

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
#include "support/RulerScene.h"

namespace zun {
namespace {

using test::CRulerScene;

struct GraphScene : test::CScenePicture {
  GraphScene() : tree({{"width", "400"}, {"height", "200"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
    box = dynamic_cast<CView*>(tree.make(tree.main, "ui:view", "box",
                                         {{"placement", "overlay"}, {"width", "201"}, {"height", "110"},
                                          {"outer-border", "l100 t50"}}));
    CRulerScene::makeWith(tree.ui, "ui:min-max", "range", {{"min", "-60"}, {"max", "0"}, {"scale-power", "1"}});
    CRulerScene::makeWith(tree.ui, "ui:value-list-manual", "timeline", {});
    area = dynamic_cast<CRulerArea*>(
        CRulerScene::makeWith(tree.main, "ui:ruler-area", "labels", {{"placement", "window-overlay"}, {"text-color", "/Selection"}}));
    CRulerScene::makeWith(box, "ui:ruler", "ruler",
                          {{"placement", "bottom"}, {"height", "30"}, {"width", "full-simple"},
                           {"ruled-view", "ui.main.box.graph"}, {"label-area-path", "ui.main.labels"},
                           {"titles", "ui.timeline"}, {"is-labels-linear", "true"}, {"min-max", "ui.range"},
                           {"hairline-lengths", "2 3 4 6"}, {"is-show-hairlines", "true"}, {"is-show-labels", "true"},
                           {"color", "ButtonAB"}, {"font-name", "shared::font.base"}, {"ruler-size", "30"},
                           {"label-size", "24"}, {"label-shift", "8"}, {"is-hide-overlapping-labels", "true"}});
    CObject* g = nullptr;
    CError* e = box->addChild(&g, CString("ui:level-meter-graph"), CString("graph"), false);
    const std::pair<const char*, const char*> attrs[] = {
        {"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"},
        {"min-max", "ui.range"}, {"ruler-timeline-values", "ui.timeline"}, {"graph-period", "4.0"},
        {"graph-period-shift", "0"}, {"brush-size", "1.5"}, {"fill-mode", "bottom"},
        {"combo-mode", "max"}, {"combo-mode-peak", "max"}};
    for (const auto& [k, v] : attrs)
      if (!e) e = g->setAttr(CString(k), CString(v), false);
    if (!e) e = g->init();
    if (!e) e = g->initAttrs();
    if (!e) CRulerScene::makeWith(g, "ui:level-meter-listener", "listener", {{"viz-name", "levels"}});
    if (!e) e = g->initChilds();
    if (e) {
      ADD_FAILURE() << CRulerScene::str(CError::getText(e));
      CError::free(e);
    }
    graph = dynamic_cast<CLevelMeterGraph*>(g);
    graph->colorTable->setSlotName(0, CString("Shadow"));
    graph->colorTable->setSlotName(1, CString("Selection"));
    // A rising and falling level every 0.1 s for 4 s; the newest (-6 dB) at 100 s.
    for (int i = 0; i <= 40; ++i) {
      const double db = -6.0 - 24.0 * (1.0 + std::cos(i * 0.4)) * 0.5 - (40 - i) * 0.5;
      const double v = std::pow(10.0, db / 20.0);
      graph->onChannelLevelPair(0, 0, 96.0 + i * 0.1, v, v);
    }
  }
  void paint(double scale) {
    tree.layoutAt(scale);
    if (graph->sharedData) graph->sharedData->frameTime = graph->lastDataTime + 0.01;
    paintTree(tree, scale, 0);
  }
  std::vector<int> shade(const char* name) { return shadeOf(tree, name); }

  test::CControlTree tree;
  textfixtures::CTextWorld world;
  CView* box = nullptr;
  CRulerArea* area = nullptr;
  CLevelMeterGraph* graph = nullptr;
};

TEST(LevelMeterGraphPaint, GraphWithItsTimeRuler) {
  const char* writeTo = std::getenv("ZUN_WRITE_METER_REFERENCES");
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
    if (writeTo) {
      EXPECT_TRUE(scene.view->writePNG((std::filesystem::path(writeTo) / (stem + ".png")).c_str()));
    } else {
      const std::filesystem::path reference = std::filesystem::path(ZUN_METERS_TEST_DATA) / (stem + ".png");
      EXPECT_EQ(test::compareToReference(scene.picture, scene.view, reference.string(), 0, stem + "_err.png"), "");
    }
  }
  clock_nsec_override_end();
}

}  // namespace
}  // namespace zun
