// Colour swatches and the style: swatch indices, the style's fourteen outputs for every
// combination of its inputs, the redraw of every listed window's root view, and the
// recompute a palette rebuild brings.

#include <gtest/gtest.h>

#include "CColorSwatch.h"
#include "CViewAreaExprStore.h"
#include "support/ColorsTestSupport.h"

namespace zun {
namespace {

TEST(ColorSwatch, ChildrenByIndex) {
  test::freshStores();
  test::ColorEditor e;
  auto* swatch = dynamic_cast<CColorSwatch*>(e.ui->findChild(CString("swatch")));
  ASSERT_NE(swatch, nullptr);
  ASSERT_EQ(swatch->colorsByIndex.count(), 2);
  EXPECT_EQ(test::str(*swatch->colorOf(3)), "Border");     // the later child wins
  EXPECT_EQ(test::str(*swatch->colorOf(0)), "PanelText");  // no index: index 0
  EXPECT_EQ(swatch->colorOf(4), nullptr);                  // "is-color" false
  EXPECT_EQ(swatch->colorOf(5), nullptr);                  // no "is-color"
}

std::string out(CStyle* s, const char* name) {
  return test::str(s->getAttrString(CString(name)));
}

struct Styled {
  test::ColorEditor e;
  CStyle* style = e.style();

  void setBrightness(const char* colour, double b) {
    EXPECT_EQ(test::message(e.color(colour)->setAttrDouble(CString("brightness"), b, true)), "");
  }
  void set(const char* name, bool on) {
    EXPECT_EQ(test::message(style->setAttr(CString(name), CString(on ? "true" : "0"), true)), "");
  }
};

TEST(Style, OutputsForEveryCombination) {
  test::freshStores();
  Styled s;
  ASSERT_NE(s.style, nullptr);
  struct Row {
    bool t, f, p;
    const char *gradient, *texture, *textureBg, *panel, *panelGradient;
  } rows[] = {
      {false, false, false, "1", "0.33", "0", "RealisticPanel", "RealisticPanelGradient"},
      {false, false, true, "0.66", "0.33", "0", "RealisticPanel", "RealisticPanelGradient"},
      {false, true, false, "0", "0", "0", "Panel", "RealisticPanelGradient"},
      {false, true, true, "0", "0", "0", "Panel", "RealisticPanelGradient"},
      {true, false, false, "1", "1", "1", "Panel", "PanelGradient"},
      {true, false, true, "0.66", "1", "1", "Panel", "PanelGradient"},
      {true, true, false, "0", "0.75", "1", "Panel", "PanelGradient"},
      {true, true, true, "0", "0.75", "1", "Panel", "PanelGradient"},
  };
  for (const Row& r : rows) {
    s.setBrightness("FlatPanels", r.f ? 60.0 : 0.0);  // exactly 0 is off
    s.set("ui-spotlight", r.p);
    s.set("ui-textures", r.t);
    const std::string at = std::to_string(r.t) + std::to_string(r.f) + std::to_string(r.p);
    EXPECT_EQ(s.style->getAttrDouble("overlay-gradient-opacity"), std::stod(r.gradient)) << at;
    EXPECT_EQ(s.style->getAttrDouble("overlay-texture-opacity"), std::stod(r.texture)) << at;
    EXPECT_EQ(s.style->getAttrDouble("overlay-texture-opacity-bg"), std::stod(r.textureBg)) << at;
    EXPECT_EQ(out(s.style, "panel-color"), r.panel) << at;
    EXPECT_EQ(out(s.style, "panel-gradient-color"), r.panelGradient) << at;
    EXPECT_EQ(s.style->getAttrInt("is-global-light-hidden"), r.p ? 0 : 1) << at;
  }
  // S, L and M act on their own rows only.
  struct Switch {
    const char* input;
    bool colour;
    std::vector<std::pair<const char*, const char*>> on, off;
  } switches[] = {
      {"LargerPanelBorder",
       true,
       {{"title-frame-spread", "0.25"},
        {"title-frame-caption-border", "B4"},
        {"title-frame-spread-overlays", "-1.75"}},
       {{"title-frame-spread", "1"},
        {"title-frame-caption-border", "B5.5"},
        {"title-frame-spread-overlays", "-1"}}},
      {"MeterInnerBorder",
       true,
       {{"meter-inner-border", "1"},
        {"meter-inner-border-spread", "3"},
        {"meter-inner-border-spread2", "5"}},
       {{"meter-inner-border", "0"},
        {"meter-inner-border-spread", "2"},
        {"meter-inner-border-spread2", "4"}}},
  };
  for (bool on : {true, false}) {
    s.set("ui-shadows", on);
    EXPECT_EQ(s.style->getAttrInt("is-shadow-hidden"), on ? 0 : 1);
    EXPECT_EQ(s.style->getAttrDouble("scroller-shadow-opacity"), on ? 0.33 : 0.0);
  }
  for (const Switch& w : switches) {
    for (bool on : {true, false}) {
      if (w.colour)
        s.setBrightness(w.input, on ? 0.5 : -5.0);
      else
        s.set(w.input, on);
      for (const auto& [name, value] : on ? w.on : w.off) {
        EXPECT_EQ(out(s.style, name), value) << w.input << " " << name;
      }
    }
  }
}

TEST(Style, WithoutFeatureColours) {
  test::freshStores();
  test::ColorEditor e("ListPalette.xml");
  CObject* o = nullptr;
  // A palette at "ui.palette" without the three feature colours.
  ASSERT_EQ(test::message(test::tryMake(o, e.ui, "ui:dynamic-palette", "palette",
                                        {{"color-list", "ui.list-palette.color-list"}})),
            "");
  ASSERT_EQ(test::message(test::tryMake(
                o, e.ui, "ui:style", "style",
                {{"ui-textures", "true"}, {"ui-spotlight", "true"}, {"ui-shadows", "true"}})),
            "");
  auto* style = dynamic_cast<CStyle*>(o);
  EXPECT_EQ(style->getAttrDouble("overlay-gradient-opacity"), 0.0);
  EXPECT_EQ(style->getAttrDouble("overlay-texture-opacity"), 0.75);
  EXPECT_EQ(style->getAttrDouble("overlay-texture-opacity-bg"), 1.0);
  EXPECT_EQ(out(style, "panel-color"), "Panel");
  EXPECT_EQ(out(style, "panel-gradient-color"), "PanelGradient");
  EXPECT_EQ(out(style, "title-frame-spread"), "1");
  EXPECT_EQ(out(style, "meter-inner-border"), "0");
  EXPECT_EQ(style->getAttrInt("is-shadow-hidden"), 0);
  EXPECT_EQ(style->getAttrInt("is-global-light-hidden"), 0);
  EXPECT_EQ(style->getAttrDouble("scroller-shadow-opacity"), 0.33);

  // Absent "ui-shadows" reads as off.
  ASSERT_EQ(test::message(test::tryMake(o, e.ui, "ui:style", "style2", {})), "");
  style = dynamic_cast<CStyle*>(o);
  ASSERT_EQ(test::message(style->updateStyle()), "");
  EXPECT_EQ(style->getAttrInt("is-shadow-hidden"), 1);
  EXPECT_EQ(style->getAttrDouble("scroller-shadow-opacity"), 0.0);
}

// A window's root view with a renderer object below it, as the window list names it.
TEST(Style, EveryRecomputeSetsAllOutputsAndRedrawsEachWindowOnce) {
  test::freshStores();
  Styled s;
  CObject* o = nullptr;
  ASSERT_EQ(
      test::message(test::tryMake(o, s.e.ui, "ctest:view", "main",
                                  {{"is-root-view", "true"}, {"width", "100"}, {"height", "50"}})),
      "");
  auto* view = dynamic_cast<CViewBasePlacement*>(o);
  ASSERT_EQ(test::message(view->ensureLayout()), "");
  CObject* renderer = nullptr;
  ASSERT_EQ(test::message(test::tryMake(renderer, view, "ctest:window", "window", {})), "");
  CObject* plain = nullptr;
  ASSERT_EQ(test::message(test::tryMake(plain, s.e.ui, "core:object", "holder", {})), "");
  ASSERT_EQ(test::message(test::tryMake(o, plain, "ctest:window", "window", {})), "");
  s.e.windows->windows.add(renderer->getFullName());
  s.e.windows->windows.add(o->getFullName());           // parent is no view: skipped
  s.e.windows->windows.add(CString("ui.gone.window"));  // resolves to nothing
  CViewAreaExprStore* store = view->area->getStore();
  CViewAreaExprStore::freeList(store->takeList(CViewAreaExprStore::kRedraw));
  view->fullRedrawPending = false;

  // Outputs nobody would change are put back by any recompute.
  ASSERT_EQ(test::message(s.style->setAttr(CString("panel-color"), CString("x"), true)), "");
  ASSERT_EQ(test::message(s.style->setAttr(CString("ui-flat-panels"), CString("true"), true)), "");
  EXPECT_EQ(out(s.style, "panel-color"), "Panel");
  EXPECT_TRUE(view->fullRedrawPending);
  CViewAreaList* list = store->list(CViewAreaExprStore::kRedraw);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 1);
  EXPECT_EQ((*list)[0], view->area);

  // A palette rebuild recomputes the style through "palette-updated".
  ASSERT_EQ(test::message(s.style->setAttr(CString("panel-color"), CString("x"), true)), "");
  test::writeLocalItem("uicolor-palette",
                       test::paramData({{"FlatPanels", 0.0, 0.5, 1.0, 0x808080}}));
  EXPECT_EQ(s.e.poll(), "");
  EXPECT_FALSE(s.e.color("FlatPanels")->isEnabled);
  EXPECT_EQ(out(s.style, "panel-color"), "Panel");  // textures on
  EXPECT_EQ(s.style->getAttrDouble("overlay-texture-opacity"), 1.0);

  // An empty window list ends the recompute successfully.
  s.e.windows->windows.clear();
  EXPECT_EQ(test::message(s.style->updateStyle()), "");
}

}  // namespace
}  // namespace zun
