#pragma once

// The level-over-time graph scene of the graph tests and the meter benchmark: in a 400 x 200
// window, a box of 201 x 110 units at (100, 50) holding the graph (-60 .. 0 dB over 4 s,
// filled to the bottom) over its time ruler of 30 units (labels-linear, the graph's time
// titles; labels in a ruler area), and 41 levels, one every 0.1 s, the newest (-6 dB) at
// 100 s.

#include <cmath>

#include "CLevelMeterGraph.h"
#include "CValueList.h"
#include "CViewColorTable.h"
#include "CWindowSharedData.h"
#include "support/RulerScene.h"

namespace zun::test {

struct GraphScene : CScenePicture {
  GraphScene() : tree({{"width", "400"}, {"height", "200"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
    box = dynamic_cast<CView*>(tree.make(tree.main, "ui:view", "box",
                                         {{"placement", "overlay"}, {"width", "201"}, {"height", "110"},
                                          {"outer-border", "l100 t50"}}));
    makeChild(tree.ui, "ui:min-max", "range", {{"min", "-60"}, {"max", "0"}, {"scale-power", "1"}});
    makeChild(tree.ui, "ui:value-list-manual", "timeline", {});
    area = dynamic_cast<CRulerArea*>(
        makeChild(tree.main, "ui:ruler-area", "labels", {{"placement", "window-overlay"}, {"text-color", "/Selection"}}));
    makeChild(box, "ui:ruler", "ruler",
                          {{"placement", "bottom"}, {"height", "30"}, {"width", "full-simple"},
                           {"ruled-view", "ui.main.box.graph"}, {"label-area-path", "ui.main.labels"},
                           {"titles", "ui.timeline"}, {"is-labels-linear", "true"}, {"min-max", "ui.range"},
                           {"hairline-lengths", "2 3 4 6"}, {"is-show-hairlines", "true"}, {"is-show-labels", "true"},
                           {"color", "ButtonAB"}, {"font-name", "shared::font.base"}, {"ruler-size", "30"},
                           {"label-size", "24"}, {"label-shift", "8"}, {"is-hide-overlapping-labels", "true"}});
    CChildWay way;
    way.beforeChilds = [](CObject* g) { makeChild(g, "ui:level-meter-listener", "listener", {{"viz-name", "levels"}}); };
    graph = dynamic_cast<CLevelMeterGraph*>(
        makeChild(box, "ui:level-meter-graph", "graph",
                  {{"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"},
                   {"min-max", "ui.range"}, {"ruler-timeline-values", "ui.timeline"}, {"graph-period", "4.0"},
                   {"graph-period-shift", "0"}, {"brush-size", "1.5"}, {"fill-mode", "bottom"},
                   {"combo-mode", "max"}, {"combo-mode-peak", "max"}},
                  nullptr, way));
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

  CControlTree tree;
  textfixtures::CTextWorld world;
  CView* box = nullptr;
  CRulerArea* area = nullptr;
  CLevelMeterGraph* graph = nullptr;
};

}  // namespace zun::test
