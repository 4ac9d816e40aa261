#pragma once

// A painted scene of the ruler tests (400 x 200 units over a "Panel" fill): a box at
// (100, 50) holding a ruled view of 201 x 80 ("Button") with a ruler of 30 units on one
// side, the ruler's labels in a ruler area laid over the window, and a range "ui:min-max".
// The fixture font "shared::font.base" draws the labels.

#include <string>
#include <utility>
#include <vector>

#include "CMinMax.h"
#include "CRuler.h"
#include "CRulerArea.h"
#include "CDynamicPalette.h"
#include "support/ControlsTestSupport.h"
#include "support/ScenePicture.h"
#include "support/TextFixtures.h"
#include "TestTree.h"

namespace zun::test {

struct CRulerScene : CScenePicture {
  using Attrs = std::vector<std::pair<std::string, std::string>>;

  // side: "bottom", "top", "left" or "right"; extra: more ruler attributes; meterExtra:
  // more attributes of the ruled view.
  explicit CRulerScene(const char* side, const Attrs& extra = {}, const char* range = "-60 6",
                       const Attrs& meterExtra = {})
      : tree({{"width", "400"}, {"height", "200"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Panel"}});
    const bool vertical = std::string(side) == "left" || std::string(side) == "right";
    const std::string boxWidth = vertical ? "231" : "201", boxHeight = vertical ? "80" : "110";
    const std::string left = std::string(side) == "left" ? "70" : "100";
    const std::string top = std::string(side) == "top" ? "20" : "50";
    const std::string border = "l" + left + " t" + top;
    box = dynamic_cast<CView*>(tree.make(tree.main, "ui:view", "box",
                                         {{"placement", "overlay"}, {"width", boxWidth.c_str()},
                                          {"height", boxHeight.c_str()}, {"outer-border", border.c_str()}}));
    std::string lo, hi;
    {
      const std::string r(range);
      lo = r.substr(0, r.find(' '));
      hi = r.substr(r.find(' ') + 1);
    }
    range_ = dynamic_cast<CMinMax*>(tree.make(tree.ui, "ui:min-max", "range", {{"min", lo.c_str()}, {"max", hi.c_str()}, {"scale-power", "1"}}));
    area = dynamic_cast<CRulerArea*>(tree.make(tree.main, "ui:ruler-area", "labels",
                                               {{"placement", "window-overlay"}, {"text-color", "/Selection"}}));
    const std::string meterPath = str(box->getFullName()) + ".meter";
    const std::string areaPath = str(area->getFullName());
    const std::string rangePath = str(range_->getFullName());
    std::vector<std::pair<std::string, std::string>> attrs = {
        {"placement", side},
        {vertical ? "width" : "height", "30"},
        {vertical ? "height" : "width", "full-simple"},
        {"ruled-view", meterPath},
        {"label-area-path", areaPath},
        {"min-max", rangePath},
        {"hairline-lengths", "2 3 4 6"},
        {"is-show-hairlines", "true"},
        {"is-show-labels", "true"},
        {"color", "ButtonAB"},
        {"font-name", "shared::font.base"},
        {"ruler-size", "30"},
        {"label-size", "10"},
        {"label-shift", "8"},
        {"label-format", "%.0f"},
        {"ruler-stepping", "1/3/6 3/6/12 6/12/30"},
        {"is-hide-overlapping-labels", "true"},
    };
    for (const auto& a : extra) attrs.push_back(a);
    ruler = dynamic_cast<CRuler*>(makeChild(box, "ui:ruler", "ruler", attrs));
    Attrs meterAttrs = {{"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Button"}};
    meterAttrs.insert(meterAttrs.end(), meterExtra.begin(), meterExtra.end());
    CChildWay way = madeWay();
    way.ignoreRefusedAttrs = true;
    meter = dynamic_cast<CView*>(makeChild(box, "ui:color-fill", "meter", meterAttrs, nullptr, way));
    vertical_ = vertical;
  }
  static std::string str(const CString& s) { return test::text(s); }

  // Lays out at scale and paints with workers extra threads; picture holds the result.
  void paint(double scale, int workers) { paintTree(tree, scale, workers); }

  // A hairline as painted: its pixel line across the axis (a row beside a left or right
  // ruler, a column beside a top or bottom one), the first and last pixel of the ruler's
  // colour on that line and how many there are (a whole line has last - first + 1).
  struct CPaintedHairline {
    int64_t along = 0, first = 0, last = 0, pixels = 0;
  };
  // Every line across the axis that holds pixels of the ruler's colour ("ButtonAB", which
  // nothing else in the scene paints), in order along the axis.
  std::vector<CPaintedHairline> paintedHairlines() {
    const std::vector<int> colour = shade("ButtonAB");
    std::vector<CPaintedHairline> lines;
    const int64_t alongCount = vertical_ ? picture.height : picture.width;
    const int64_t acrossCount = vertical_ ? picture.width : picture.height;
    for (int64_t a = 0; a < alongCount; ++a) {
      CPaintedHairline h;
      h.along = a;
      for (int64_t c = 0; c < acrossCount; ++c) {
        if ((vertical_ ? at(c, a) : at(a, c)) != colour) continue;
        if (h.pixels++ == 0) h.first = c;
        h.last = c;
      }
      if (h.pixels > 0) lines.push_back(h);
    }
    return lines;
  }
  std::vector<int> shade(const char* name) { return shadeOf(tree, name); }

  CControlTree tree;
  textfixtures::CTextWorld world;
  CView* box = nullptr;
  CMinMax* range_ = nullptr;
  CRulerArea* area = nullptr;
  CRuler* ruler = nullptr;
  CView* meter = nullptr;
  bool vertical_ = false;
};

}  // namespace zun::test
