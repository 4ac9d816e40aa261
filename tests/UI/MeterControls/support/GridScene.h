#pragma once

// The grid scene of the grid-line tests and the meter benchmark.

#include <string>
#include <utility>
#include <vector>

#include "CGraphLogLines.h"
#include "CMinMax.h"
#include "support/ControlsTestSupport.h"
#include "support/RulerScene.h"

namespace zun::test {

using GridAttrs = std::vector<std::pair<std::string, std::string>>;

// A 401 x 101 graph at (10, 10) of a 420 x 120 window with a grid over it.
struct GridScene : CScenePicture {
  explicit GridScene(const GridAttrs& grid, const GridAttrs& freq = {{"is-log", "true"}, {"min", "20"}, {"max", "20000"}},
                     const GridAttrs& gain = {{"min", "-60"}, {"max", "0"}})
      : tree({{"width", "420"}, {"height", "120"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
    GridAttrs f = {{"scale-power", "1"}}, g = {{"scale-power", "1"}};
    f.insert(f.end(), freq.begin(), freq.end());  // a given scale power comes later and wins
    g.insert(g.end(), gain.begin(), gain.end());
    freqRange = dynamic_cast<CMinMax*>(makeChild(tree.ui, "ui:min-max", "freq", f));
    gainRange = dynamic_cast<CMinMax*>(makeChild(tree.ui, "ui:min-max", "gain", g));
    graph = dynamic_cast<CView*>(tree.make(tree.main, "ui:color-fill", "graph",
                                           {{"placement", "overlay"}, {"width", "401"}, {"height", "101"},
                                            {"outer-border", "l10 t10"}, {"color", "Button"}}));
    GridAttrs a = {{"placement", "overlay"},
               {"width", "full-simple"},
               {"height", "full-simple"},
               {"line-color", "/Selection"},
               {"min-max-freq", "ui.freq"},
               {"min-max-gain", "ui.gain"}};
    for (const auto& x : grid) a.push_back(x);
    lines = dynamic_cast<CGraphLogLines*>(makeChild(graph, "ui:graph-log-lines", "grid", a));
  }
  void paint(double scale) { paintTree(tree, scale, 0); }
  std::vector<int> shade(const char* name) { return shadeOf(tree, name); }
  CControlTree tree;
  CMinMax* freqRange = nullptr;
  CMinMax* gainRange = nullptr;
  CView* graph = nullptr;
  CGraphLogLines* lines = nullptr;
};

}  // namespace zun::test
