// A panel of controls painted headless through the window's cell painter at scales 1
// and 2. The top row: a nine-piece frame, a colour fill with a shading gradient over it, a
// centred picture and a spotlight. Below it a row of buttons (push, an active check box,
// picture, list, A/B and OK), a selector of three with its middle button active, and a
// status line. Chosen pixels are checked against values worked out here from the palette
// shades and the closed forms (frame pieces, fills and button faces: exact; gradient rows:
// (c x f) >> 16 with f from the multipliers; spotlight centre: the spot colour), and the
// whole picture against the reference PNGs kept in data/ (controls-panel-scale1.png,
// -scale2.png) within 1 per channel.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "CDynamicPalette.h"
#include "CFrame.h"
#include "CButton.h"
#include "CSelector.h"
#include "CSectorMap.h"
#include "support/ControlsTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

struct Panel {
  explicit Panel(double scale) : tree({{"width", "260"}, {"height", "170"}}) {
    tree.make(tree.main, "ui:color-fill", "backdrop",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "Shadow"}});
    CObject* top = tree.make(tree.main, "ui:view", "top", {{"placement", "top"}, {"width", "full-simple"}, {"height", "100"}});
    frame = tree.make(top, "ui:frame-base", "frame",
                      {{"placement", "left"}, {"width", "80"}, {"height", "full-simple"}, {"color", "Panel"},
                       {"has-borders", "true"}, {"has-center", "true"}});
    tree.giveImages(static_cast<CView*>(frame), makeFrameSet(8, 6));
    fill = tree.make(top, "ui:color-fill", "fill",
                     {{"placement", "left"}, {"width", "60"}, {"height", "full-simple"}, {"color", "Button"}});
    tree.make(fill, "ui:gradient-base", "shade",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"mult-top", "1.0"},
               {"mult-center", "1.2"}, {"mult-bottom", "1.0"}, {"draw-opacity", "0.5"}});
    picture = tree.make(top, "ui:picture", "picture",
                        {{"placement", "left"}, {"width", "60"}, {"height", "full-simple"}, {"color", "Selection"},
                         {"pic-alignment-h", "center"}, {"pic-alignment-v", "center"}, {"crop", "0"}});
    tree.giveImages(static_cast<CView*>(picture), makeImageSet({{0, 30, 10}}, {}));
    tree.make(top, "ui:spotlight-base", "spot",
              {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}, {"color", "SpotlightColor"},
               {"brightness", "1"}, {"center-x", "230"}, {"center-y", "50"}, {"radius", "20"}});

    // The button row (y 100..130): each button's face inside a 3-point outer border. The A/B
    // button works through the plug-in control.
    freshStores();
    tree.make(tree.ui, "ui:plugin-control", "plugin-control", {});
    CObject* row = tree.make(tree.main, "ui:view", "buttons", {{"placement", "top"}, {"width", "full-simple"}, {"height", "30"}});
    tree.values("items", {"Legacy", "Precise", "Precise U"});
    using Attrs = std::vector<std::pair<const char*, const char*>>;
    auto button = [&](const char* type, const char* name, const char* width, const char* color, Attrs extra,
                      const std::function<void(CObject*)>& children = {}) {
      Attrs attrs = {{"placement", "left"}, {"width", width}, {"height", "full-simple"}, {"outer-border", "3"},
                     {"color", color}, {"has-borders", "true"}, {"has-center", "true"}};
      attrs.insert(attrs.end(), extra.begin(), extra.end());
      test::CChildWay way = test::lenientWay();
      way.phase = 4;
      way.phaseOnSuccess = false;
      way.beforeChilds = children;
      CObject* o = test::makeChild(row, type, name, attrs, nullptr, way);
      tree.giveImages(static_cast<CView*>(o), makeFrameSet(3, 3));
    };
    auto activeLook = [&](CObject* b) {
      tree.make(b, "ui:view-state", "active", {{"state-name", "active"}, {"state-attrs", "color"}, {"color", "Selection"}});
    };
    button("ui:button-base", "push", "36", "Button", {});
    button("ui:button-base", "check", "20", "Button", {{"is-checkbox", "true"}, {"is-active", "true"}}, activeLook);
    button("ui:button-base", "picture", "40", "ButtonAB",
           {{"is-picture", "true"}, {"image-set-range", "Picture"}, {"pic-alignment-h", "center"},
            {"pic-alignment-v", "center"}});
    button("ui:button-base", "list", "50", "Button",
           {{"item-list", "ui.items"}, {"dynlist-value-list-tag", "ui:dynlist-value-list"}, {"selected-item", "1"}});
    button("ui:button-ab", "ab", "36", "ButtonAB", {}, [&](CObject* b) {
      CObject* labels = tree.make(b, "ui:view", "labels", {{"placement", "overlay"}});
      tree.make(labels, "ui:view", "a", {{"placement", "left"}, {"width", "13"}});
      tree.make(labels, "ui:view", "b", {{"placement", "right"}, {"width", "13"}});
    });
    button("ui:button-ok", "ok", "26", "Button", {{"title", "Copy"}, {"ok-title", "OK"}});

    // The selector row (y 130..150): three buttons, the middle one active.
    tree.values("choices", {"Min", "Mid", "Max"});
    selector = dynamic_cast<CSelector*>(tree.make(
        tree.main, "ui:selector-shared-attr", "selector",
        {{"placement", "top"}, {"width", "full-simple"}, {"height", "20"}, {"button-tag", "test:panel-button"},
         {"run-event-params-tag", "ui:run-event-params"}, {"param-data-tag", "ui:param"},
         {"view-command-tag", "ui:view-command"}, {"button-width", "40"}, {"button-title-list", "ui.choices"},
         {"value", "1"}, {"value-incr", "0"}}));
    for (int32_t i = 0; selector && i < selector->buttonCount(); ++i)
      tree.giveImages(selector->button(i), makeFrameSet(3, 3));
    // The status line (y 150..170).
    auto* status = static_cast<CView*>(tree.make(
        tree.main, "ui:status-line-controller", "status",
        {{"placement", "bottom"}, {"width", "full-simple"}, {"height", "20"}, {"color", "Panel"},
         {"has-borders", "true"}, {"has-center", "true"}}));
    tree.giveImages(status, makeFrameSet(4, 4));
    tree.layoutAt(scale);
    paintCells(tree.main, 0, 0);
    view = copyCells(tree.main, scale);
    picture_ = pictureOf(view);
  }
  ~Panel() { objc_release(view); }
  std::vector<int> at(int64_t x, int64_t y) const {
    return rgbAt(picture_, x, y);
  }
  std::vector<int> shade(const char* name) {
    const CPixel32 p = tree.palette->getColor(CString(name), 0.0)->shades[255];
    return {p.red, p.green, p.blue};
  }
  CControlTree tree;
  CObject* frame = nullptr;
  CObject* fill = nullptr;
  CObject* picture = nullptr;
  CSelector* selector = nullptr;
  NSView* view = nullptr;
  test::CPicture picture_;
};

TEST(PanelPaint, FramesPaintersButtonsSelectorAndStatusLine) {
  for (int s : {1, 2}) {
    SCOPED_TRACE(testing::Message() << "scale " << s);
    Panel p(s);
    ASSERT_EQ(p.picture_.width, 260 * s);
    ASSERT_EQ(p.picture_.height, 170 * s);
    // Frame: corner, edge and centre fill all in Panel; nothing of the window behind.
    EXPECT_EQ(p.at(0, 0), p.shade("Panel"));
    EXPECT_EQ(p.at(40 * s, 0), p.shade("Panel"));
    EXPECT_EQ(p.at(40 * s, 50 * s), p.shade("Panel"));
    // Fill with the gradient: unchanged at the top, x 1.1 (f = 72089) at half height.
    const std::vector<int> button = p.shade("Button");
    EXPECT_EQ(p.at(110 * s, 0), button);
    std::vector<int> middle;
    for (int c : button) middle.push_back(std::min((c * 72089) >> 16, 255));
    EXPECT_EQ(p.at(110 * s, 50 * s), middle);
    // Picture: 30 x 10 centred in 60 x 100 at x 140.
    EXPECT_EQ(p.at((140 + 15) * s, 50 * s), p.shade("Selection"));
    EXPECT_EQ(p.at((140 + 14) * s, 50 * s), p.shade("Shadow"));
    // Spotlight centre: the spot colour itself; it stays in the top row.
    EXPECT_EQ(p.at(230 * s, 50 * s), p.shade("SpotlightColor"));
    EXPECT_EQ(p.at(230 * s, 101 * s), p.shade("Shadow"));

    // Buttons (row y 100..130): the 3-point outer border lies around the given width, so the
    // faces are push 3..39, check 45..65, picture 71..111, list 117..167, A/B 173..209 and
    // OK 215..241, y 103..127. The x of each face's centre and its colour:
    struct Face {
      const char* what;
      int x;
      const char* color;
    } faces[] = {{"push", 21, "Button"},   {"active check box", 55, "Selection"}, {"list", 142, "Button"},
                 {"A/B", 191, "ButtonAB"}, {"OK", 228, "Button"}};
    for (const Face& f : faces) {
      EXPECT_EQ(p.at(f.x * s, 115 * s), p.shade(f.color)) << f.what;
      EXPECT_EQ(p.at(f.x * s, 101 * s), p.shade("Shadow")) << f.what << ": the border stays clear";
    }
    // The picture button (face 71..111) shows its 30 x 10 picture centred, nothing around it.
    EXPECT_EQ(p.at(91 * s, 115 * s), p.shade("ButtonAB"));
    EXPECT_EQ(p.at(91 * s, 108 * s), p.shade("Shadow"));
    EXPECT_EQ(p.at(75 * s, 115 * s), p.shade("Shadow"));
    // Selector (y 130..150): 40-point buttons inside a 2-point border (faces 2..42, 46..86,
    // 90..130), the middle one active.
    ASSERT_NE(p.selector, nullptr);
    ASSERT_EQ(p.selector->activeIndex(), 1);
    EXPECT_EQ(p.at(22 * s, 140 * s), p.shade("Button"));
    EXPECT_EQ(p.at(66 * s, 140 * s), p.shade("Selection"));
    EXPECT_EQ(p.at(110 * s, 140 * s), p.shade("Button"));
    EXPECT_EQ(p.at(44 * s, 140 * s), p.shade("Shadow"));
    EXPECT_EQ(p.at(140 * s, 140 * s), p.shade("Shadow"));
    // Status line (y 150..170) across the whole width.
    EXPECT_EQ(p.at(130 * s, 160 * s), p.shade("Panel"));
    const std::string stem = "controls-panel-scale" + std::to_string(s);
    const std::filesystem::path reference = std::filesystem::path(ZUN_CONTROLS_TEST_DATA) / (stem + ".png");
    EXPECT_EQ(compareToReference(p.picture_, p.view, reference.string(), 1, stem + "_err.png"), "");
  }
}

}  // namespace
