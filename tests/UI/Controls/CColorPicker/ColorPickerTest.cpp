// The colour picker in a test window whose sliders are plain views holding simple UI
// parameters: loading a colour into the editors (brightness on its editable range,
// contrast inverted, the check box for on/off colours, the tone field only with "t"),
// writing the pending edits once per tick, the tone from the square and strip and from
// six typed digits, and a tick without a selected colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CButton.h"
#include "CColorPicker.h"
#include "CDynamicColor.h"
#include "CDynamicPalette.h"
#include "CPicture.h"
#include "CReadOut.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"
#include "CZunMemAllocator.h"
#include "support/ParamsTestSupport.h"
#include "support/TextControlsFixture.h"

namespace zun {
namespace {

using test::text;

// A plain view that may hold UI parameters: a slider's place.
class CParamHolder : public CView, public CUIParamUpdateHandler {
public:
  static CObject* create() { return poolNew<CParamHolder>(); }
};

void ensureTypes() {
  static const bool done = [] {
    static const CCreatorEntry kTypes[] = {{"test:param-holder", &CParamHolder::create, &CView::registerHandlers},
                                           {"", nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTypes));
    return true;
  }();
  (void)done;
}

struct Picker {
  Picker() {
    ensureTypes();
    ui = tree.ui;
    for (const auto& c : std::vector<std::vector<std::pair<const char*, std::string>>>{
             {{"name", "Tint"}, {"editable-features", "bcot"}, {"brightness", "5"}, {"contrast", "0.7"}},
             {{"name", "Lamp"}, {"editable-features", "be"}, {"brightness", "10"}},
             {{"name", "Fixed"}, {"editable-features", "bc"}, {"brightness", "0"}},
             {{"name", "Flat"}, {"editable-features", "b"}, {"brightness", "3"}, {"editable-brightness-min", "3"},
              {"editable-brightness-max", "3"}}}) {
      test::CAttrs attrs = {{"palette", "ui.palette"}, {"tone", "2a2a2a"}, {"contrast", "0.5"}, {"opacity", "1"},
                            {"gradient-size", "1"}, {"editable-brightness-min", "-25"}, {"editable-brightness-max", "25"}};
      for (const auto& [k, v] : c)
        if (std::string(k) != "name") attrs.push_back({k, v});
      colors.push_back(dynamic_cast<CDynamicColor*>(test::makeChild(tree.palette, "ui:dynamic-color", c[0].second.c_str(), attrs)));
    }
    list = tree.values("colors", {"[IMG=is.button#Color:Tint] Tint;Tint", "[IMG=is.button#Color:Lamp] Lamp;Lamp",
                                  "[IMG=is.button#Color:Fixed] Fixed;Fixed", "Group title",
                                  "[IMG=is.button#Color:Flat] Flat;Flat", "Gone;Missing"});
    picker = dynamic_cast<CColorPicker*>(tree.make(
        tree.main, "ui:color-picker", "picker",
        {{"placement", "top"}, {"width", "300"}, {"height", "300"}, {"color-list", "ui.colors"},
         {"color-list-object", ".list"}, {"color-readout", ".readout"}, {"color-fill", ".grad.color-fill"},
         {"grad", ".grad"}, {"grad-selector", ".grad.selector"}, {"spec", ".spec"}, {"spec-selector", ".spec.selector"},
         {"update-timer", ".update-timer"}, {"brightness-param", ".brightness-slider.ui-param"},
         {"contrast-param", ".contrast-slider.ui-param"}, {"opacity-param", ".opacity-slider.ui-param"},
         {"enabled-checkbox", ".enabled-checkbox.button"}, {"edit-group-brightness", ".brightness-slider"},
         {"edit-group-contrast", ".contrast-slider"}, {"edit-group-enabled", ".enabled-checkbox"},
         {"edit-group-opacity", ".opacity-slider"}, {"edit-group-tone", ".tone-editor"}},
        [this](CObject* p) {
          listView = dynamic_cast<CTextView*>(tree.make(p, "ui:textview", "list", {{"placement", "left"}, {"width", "60"}, {"height", "60"}}));
          readout = dynamic_cast<CReadOut*>(tree.make(p, "ui:readout", "readout", {{"placement", "top"}, {"width", "60"}, {"height", "20"}}));
          for (const char* slider : {"brightness-slider", "contrast-slider", "opacity-slider"}) {
            CObject* holder = tree.make(p, "test:param-holder", slider, {{"placement", "top"}, {"width", "60"}, {"height", "10"}});
            tree.make(holder, "ui:ui-param", "ui-param",
                      {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"},
                       {"shared-attribute-value", "0.5"}});
          }
          CObject* check = tree.make(p, "ui:view", "enabled-checkbox", {{"placement", "top"}, {"width", "60"}, {"height", "10"}});
          checkbox = dynamic_cast<CButton*>(tree.make(check, "ui:button-base", "button",
                                                      {{"placement", "top"}, {"width", "10"}, {"height", "10"}, {"is-checkbox", "true"}}));
          tree.make(p, "ui:view", "tone-editor", {{"placement", "top"}, {"width", "60"}, {"height", "10"}});
          for (const char* field : {"grad", "spec"}) {
            CObject* picture = tree.make(p, "ui:picture", field, {{"placement", "left"}, {"width", "256"}, {"height", "256"}});
            if (std::string(field) == "grad")
              tree.make(picture, "ui:color-fill", "color-fill", {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"}});
            tree.make(picture, "ui:picture", "selector", {{"placement", "overlay"}, {"width", "30"}, {"height", "30"}});
          }
        }));
  }
  // Selects list entry i as the list view would and announces it.
  std::string select(int32_t i) {
    listView->getWrapper()->selectedParagraph = i;
    return test::CControlTree::run(picker, "color-index-update");
  }
  std::string tick() { return test::CControlTree::run(picker, "update-timer"); }
  CUIParam* param(const char* slider) {
    return dynamic_cast<CUIParam*>(picker->findObject(CString(".") + slider + ".ui-param"));
  }
  double sliderValue(const char* slider) { return param(slider)->getAttrDouble("shared-attribute-value"); }
  void setSlider(const char* slider, double v) {
    CError::free(param(slider)->setAttrDouble(CString("shared-attribute-value"), v, true));
  }
  CView* group(const char* name) { return dynamic_cast<CView*>(picker->findObject(CString(".") + name)); }

  test::CControlTree tree{{{"width", "400"}, {"height", "320"}}};
  CObject* ui = nullptr;
  std::vector<CDynamicColor*> colors;
  CValueList* list = nullptr;
  CColorPicker* picker = nullptr;
  CTextView* listView = nullptr;
  CReadOut* readout = nullptr;
  CButton* checkbox = nullptr;
};

TEST(ColorPicker, LoadingAColourFillsTheEditors) {
  Picker p;
  ASSERT_NE(p.picker, nullptr);
  ASSERT_EQ(p.select(0), "");
  CDynamicColor* tint = p.colors[0];
  EXPECT_EQ(p.picker->selectedColor.resolve(), tint);
  EXPECT_EQ(text(p.readout->getAttrString("title")), "2a2a2a");
  // Brightness 5 on -25..25 is 0.6; contrast 0.7 shows as 0.3.
  EXPECT_NEAR(p.sliderValue("brightness-slider"), 0.6, 1e-12);
  EXPECT_NEAR(p.sliderValue("contrast-slider"), 0.3, 1e-12);
  EXPECT_EQ(p.group("grad")->getAttrInt("opacity"), 1);
  EXPECT_EQ(p.group("enabled-checkbox")->getAttrInt("is-hidden"), 1);
  EXPECT_EQ(p.group("brightness-slider")->getAttrInt("is-hidden"), 0);

  // An on/off colour shows the check box in place of the slider.
  ASSERT_EQ(p.select(1), "");
  EXPECT_EQ(p.group("enabled-checkbox")->getAttrInt("is-hidden"), 0);
  EXPECT_EQ(p.group("brightness-slider")->getAttrInt("is-hidden"), 1);
  // Without "t": the square and strip are transparent and their markers hidden.
  ASSERT_EQ(p.select(2), "");
  EXPECT_EQ(p.group("grad")->getAttrInt("opacity"), 0);
  EXPECT_EQ(p.group("spec")->getAttrInt("opacity"), 0);
  EXPECT_EQ(p.group("grad.selector")->getAttrInt("is-hidden"), 1);
  EXPECT_EQ(p.group("spec.selector")->getAttrInt("is-hidden"), 1);
  EXPECT_EQ(p.group("tone-editor")->getAttrInt("opacity"), 0);
  EXPECT_FALSE(p.picker->pressGrad(10, 10));
  EXPECT_FALSE(p.picker->pressSpec(0, 10));
  EXPECT_FALSE(p.picker->isDraggingGrad);

  // A group title keeps the colour and the editors.
  ASSERT_EQ(p.select(3), "");
  EXPECT_EQ(p.picker->selectedColor.resolve(), p.colors[2]);
}

TEST(ColorPicker, PendingEditsAreWrittenOncePerTick) {
  Picker p;
  ASSERT_EQ(p.select(0), "");
  ASSERT_EQ(p.tick(), "");
  CDynamicColor* tint = p.colors[0];
  // Three quarters of -25..25 is 12.5, written as 13.
  p.setSlider("brightness-slider", 0.75);
  for (int i = 0; i < 20; ++i) ASSERT_EQ(test::CControlTree::run(p.picker, "brightness-update"), "");
  p.setSlider("contrast-slider", 0.25);
  ASSERT_EQ(test::CControlTree::run(p.picker, "contrast-update"), "");
  ASSERT_EQ(p.tick(), "");
  EXPECT_EQ(tint->getAttrInt("brightness"), 13);
  EXPECT_NEAR(tint->getAttrDouble("contrast"), 0.75, 1e-12);
  // Nothing pending: the next tick writes nothing.
  CError::free(tint->setAttrInt(CString("brightness"), 7, true));
  ASSERT_EQ(p.tick(), "");
  EXPECT_EQ(tint->getAttrInt("brightness"), 7);

  // The check box of an on/off colour writes the range's ends.
  ASSERT_EQ(p.select(1), "");
  CDynamicColor* lamp = p.colors[1];
  for (bool on : {false, true}) {
    CError::free(p.checkbox->setAttrInt(CString("is-active"), on ? 1 : 0, true));
    ASSERT_EQ(test::CControlTree::run(p.picker, "enabled-update"), "");
    ASSERT_EQ(p.tick(), "");
    EXPECT_EQ(lamp->getAttrDouble("brightness"), on ? 25.0 : -25.0);
  }

  // An empty editable range: the slider shows 0 and writes the range's one value.
  ASSERT_EQ(p.select(4), "");
  EXPECT_EQ(p.sliderValue("brightness-slider"), 0.0);
  p.setSlider("brightness-slider", 0.9);
  ASSERT_EQ(test::CControlTree::run(p.picker, "brightness-update"), "");
  ASSERT_EQ(p.tick(), "");
  EXPECT_EQ(p.colors[3]->getAttrInt("brightness"), 3);
}

TEST(ColorPicker, WithoutAColourATickLogsTargetNull) {
  test::CaptureLog log;
  Picker p;
  ASSERT_EQ(p.select(5), "");  // a name the palette lacks
  log.lines.clear();
  ASSERT_EQ(p.tick(), "");
  EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), "target null // ui.main.picker"), log.lines.end());
}

TEST(ColorPicker, ToneFromTheFieldAndFromDigits) {
  Picker p;
  ASSERT_EQ(p.select(0), "");
  struct Case {
    const char* name;
    double gx, gy, sy;  // points in the square and the strip (scale 1)
    const char* hex;
  } cases[] = {
      {"saturation 0 at value 1", 0, 0, 128, "ffffff"},
      {"value 0", 200, 256, 128, "000000"},
      {"pure red at the bottom of the strip", 256, 0, 256, "ff0000"},
      {"dragged outside keeps to the edge", -40, -40, 300, "ffffff"},
  };
  for (const Case& c : cases) {
    p.picker->setSpecPosition(0, c.sy);
    ASSERT_TRUE(p.picker->pressGrad(c.gx, c.gy)) << c.name;
    EXPECT_TRUE(p.picker->pendingTone);
    ASSERT_EQ(p.tick(), "") << c.name;
    EXPECT_FALSE(p.picker->pendingTone);
    EXPECT_EQ(text(p.readout->getAttrString("title")), c.hex) << c.name;
    EXPECT_EQ(text(p.colors[0]->getAttrString("tone")), c.hex) << c.name;
  }
  // Typed digits set the tone at once; loaded again, they place the markers.
  CError::free(p.readout->setAttrLiteral(CString("title"), CString("454545"), true));
  ASSERT_EQ(test::CControlTree::run(p.picker, "color-readout-changed"), "");
  EXPECT_EQ(text(p.colors[0]->getAttrString("tone")), "454545");
  ASSERT_EQ(p.select(0), "");
  EXPECT_DOUBLE_EQ(p.picker->hue, 0.0);
  EXPECT_DOUBLE_EQ(p.picker->gradX, 0.0);
  EXPECT_NEAR(p.picker->gradY, 69.0 / 255.0, 1e-12);
}

TEST(ColorPicker, RgbToHsvAgainstTheClosedForm) {
  // Hue in turns, from the channel that is largest; saturation d / v.
  struct Case {
    double r, g, b, h, s, v;
  } cases[] = {
      {1, 0, 0, 0, 1, 1},         {0, 1, 0, 1.0 / 3, 1, 1}, {0, 0, 1, 2.0 / 3, 1, 1},
      {1, 1, 0, 1.0 / 6, 1, 1},   {1, 0, 1, 5.0 / 6, 1, 1}, {0.5, 0.5, 0.5, 0, 0, 0.5},
      {0.2, 0.4, 0.8, 0.6111111111111112, 0.75, 0.8},
  };
  for (const Case& c : cases) {
    double h = -1, s = -1, v = -1;
    CColorPicker::rgbToHSV(c.r, c.g, c.b, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(s, c.s, 1e-12);
    EXPECT_NEAR(v, c.v, 1e-12);
  }
}

}  // namespace
}  // namespace zun
