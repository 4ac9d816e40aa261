// The colour picker in a test window whose sliders are plain views holding simple UI
// parameters: loading a colour into the editors (brightness on its editable range,
// contrast inverted, the check box for on/off colours, the tone field only with "t"),
// writing the pending edits once per tick, the tone from the square and strip and from
// six typed digits, and a tick without a selected colour.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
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
#include "CWindowRenderer.h"
#include "CZunMemAllocator.h"
#include "NSEvent.h"
#include "support/ParamsTestSupport.h"
#include "support/TextControlsFixture.h"
#include "support/ViewPaintSupport.h"
#include "support/WindowTestSupport.h"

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

// The picker with four colours and its list, built in a control tree or (inWindow) in the
// main window of an editor whose platform window takes synthetic input.
struct Picker {
  explicit Picker(bool inWindow = false) {
    ensureTypes();
    if (inWindow) {
      // Its colours join the window's dynamic palette.
      test::indexControlTestData();
      editor = std::make_unique<test::CEditor>(1.0, "PickerWindow.xml");
      ui = editor->root->findObject(CString("ui"));
      palette = ui ? ui->findObject(CString(".palette")) : nullptr;
      main = editor->main;
      // The window's own test views make room for the picker.
      for (const char* other : {"ui.main.top", "ui.main.bottom"})
        if (CObject* o = editor->root->findObject(CString(other)))
          CError::free(o->setAttr(CString("is-hidden"), CString("true"), true));
    } else {
      tree = std::make_unique<test::CControlTree>(test::CAttrList{{"width", "400"}, {"height", "320"}});
      ui = tree->ui;
      palette = tree->paletteObject;
      main = tree->main;
    }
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
      colors.push_back(dynamic_cast<CDynamicColor*>(test::makeChild(palette, "ui:dynamic-color", c[0].second.c_str(), attrs)));
    }
    list = dynamic_cast<CValueList*>(test::CControlTree::make(ui, "ui:value-list-manual", "colors", {}, {}, nullptr));
    fill(list, {"[IMG=is.button#Color:Tint] Tint;Tint", "[IMG=is.button#Color:Lamp] Lamp;Lamp",
                                  "[IMG=is.button#Color:Fixed] Fixed;Fixed", "Group title",
                                  "[IMG=is.button#Color:Flat] Flat;Flat", "Gone;Missing"});
    picker = dynamic_cast<CColorPicker*>(test::CControlTree::make(
        main, "ui:color-picker", "picker",
        {{"placement", "top"}, {"width", "400"}, {"height", "300"}, {"inner-border", "l8 t8"}, {"is-intercepting", "true"}, {"color-list", "ui.colors"},
         {"color-list-object", ".list"}, {"color-readout", ".readout"}, {"color-fill", ".grad.color-fill"},
         {"grad", ".grad"}, {"grad-selector", ".grad.selector"}, {"spec", ".spec"}, {"spec-selector", ".spec.selector"},
         {"update-timer", ".update-timer"}, {"brightness-param", ".brightness-slider.ui-param"},
         {"contrast-param", ".contrast-slider.ui-param"}, {"opacity-param", ".opacity-slider.ui-param"},
         {"enabled-checkbox", ".enabled-checkbox.button"}, {"edit-group-brightness", ".brightness-slider"},
         {"edit-group-contrast", ".contrast-slider"}, {"edit-group-enabled", ".enabled-checkbox"},
         {"edit-group-opacity", ".opacity-slider"}, {"edit-group-tone", ".tone-editor"}},
        [this](CObject* p) {
          // The square and the strip first, on the left; a press on them or their markers
          // falls through to the picker.
          for (auto [field, width] : {std::pair{"grad", "256"}, {"spec", "20"}}) {
            CObject* picture = test::CControlTree::make(
                p, "ui:picture", field, {{"placement", "left"}, {"width", width}, {"height", "256"}, {"is-click-through", "true"}});
            if (std::string(field) == "grad")
              test::CControlTree::make(picture, "ui:color-fill", "color-fill",
                                       {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"},
                                        {"is-click-through", "true"}});
            test::CControlTree::make(picture, "ui:picture", "selector",
                                     {{"placement", "overlay"}, {"width", "30"}, {"height", "30"}, {"is-click-through", "true"}});
          }
          listView = dynamic_cast<CTextView*>(test::CControlTree::make(p, "ui:textview", "list", {{"placement", "left"}, {"width", "60"}, {"height", "60"}}));
          readout = dynamic_cast<CReadOut*>(test::CControlTree::make(p, "ui:readout", "readout", {{"placement", "top"}, {"width", "60"}, {"height", "20"}}));
          for (const char* slider : {"brightness-slider", "contrast-slider", "opacity-slider"}) {
            CObject* holder = test::CControlTree::make(p, "test:param-holder", slider, {{"placement", "top"}, {"width", "60"}, {"height", "10"}});
            test::CControlTree::make(holder, "ui:ui-param", "ui-param",
                      {{"is-simple-attr", "true"}, {"simple-min-value", "0"}, {"simple-max-value", "1"},
                       {"shared-attribute-value", "0.5"}});
          }
          CObject* check = test::CControlTree::make(p, "ui:view", "enabled-checkbox", {{"placement", "top"}, {"width", "60"}, {"height", "10"}});
          checkbox = dynamic_cast<CButton*>(test::CControlTree::make(check, "ui:button-base", "button",
                                                      {{"placement", "top"}, {"width", "10"}, {"height", "10"}, {"is-checkbox", "true"}}));
          test::CControlTree::make(p, "ui:view", "tone-editor", {{"placement", "top"}, {"width", "60"}, {"height", "10"}});
        }));
  }
  static void fill(CValueList* list, std::initializer_list<const char*> entries) {
    CStringList v;
    for (const char* e : entries) v.add(CString(e));
    if (list) {
      EXPECT_EQ(test::takeMessage(list->setValues(v)), "");
    }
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

  std::unique_ptr<test::CEditor> editor;
  std::unique_ptr<test::CControlTree> tree;
  CObject* ui = nullptr;
  CObject* palette = nullptr;
  CView* main = nullptr;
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
    CColor::rgbToHSV(c.r, c.g, c.b, h, s, v);
    EXPECT_NEAR(h, c.h, 1e-12) << c.r << " " << c.g << " " << c.b;
    EXPECT_NEAR(s, c.s, 1e-12);
    EXPECT_NEAR(v, c.v, 1e-12);
  }
}


// The square and the strip under the platform's mouse in a window: a press on the strip
// sets the hue, a press on the square saturation and value, a drag follows the pointer
// (kept to the square's edges outside it) until the release, which moves nothing; each
// tick writes the tone.
// A colour without an editable tone takes no press.
TEST(ColorPickerWindow, PressAndDragOnTheSquareAndTheStrip) {
  Picker p(true);
  ASSERT_NE(p.picker, nullptr);
  test::layoutWindow(p.main, 1.0);
  NSWindow* native = p.editor->window->nativeWindow();
  ASSERT_NE(native, nullptr);
  NSInputStandIn::enter(native);
  ASSERT_EQ(p.select(0), "");
  const CViewRect grad = p.group("grad")->lastTotal, spec = p.group("spec")->lastTotal;
  ASSERT_EQ(grad.width, 256.0);
  ASSERT_EQ(spec.height, 256.0);
  enum Action { kPress, kMove, kRelease };
  struct Step {
    const char* name;
    Action action;
    const CViewRect* field;
    double x, y;  // from the field's top left, in points (scale 1)
    const char* hex;
  } steps[] = {
      // Hue 1 - y / 256 on the strip; the square: saturation x / 256, value 1 - y / 256.
      {"strip half way: cyan hue", kPress, &spec, 5, 128, "000000"},
      {"strip released", kRelease, &spec, 5, 128, "000000"},
      {"square top left: white", kPress, &grad, 0, 0, "ffffff"},
      {"dragged to the top right: the pure hue", kMove, &grad, 255.9, 0, "00ffff"},
      {"dragged half way down", kMove, &grad, 255.9, 128, "008080"},
      {"dragged outside keeps to the edge", kMove, &grad, -40, -40, "ffffff"},
      {"dragged back to the top right", kMove, &grad, 255.9, 0, "00ffff"},
      {"released there", kRelease, &grad, 255.9, 0, "00ffff"},
      {"a move after the release changes nothing", kMove, &grad, 0, 200, "00ffff"},
      // Hue 0.1 / 256 of a turn: green 255 * 6 * 0.1 / 256 = 0.6 rounds to 1.
      {"strip at its last pixel: red", kPress, &spec, 5, 255.9, "ff0100"},
      {"strip released", kRelease, &spec, 5, 255.9, "ff0100"},
  };
  // The square's marker at value 0 first: a hue alone gives black.
  p.picker->setGradPosition(0, 256);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const double x = s.field->x + s.x, y = s.field->y + s.y;
    if (s.action == kPress) {
      NSInputStandIn::move(native, x, y, 0);
      NSInputStandIn::press(native, x, y, 0, 0);
    } else if (s.action == kMove) {
      NSInputStandIn::move(native, x, y, 0);
    } else {
      NSInputStandIn::release(native, x, y, 0, 0);
    }
    ASSERT_EQ(p.tick(), "");
    EXPECT_EQ(text(p.colors[0]->getAttrString("tone")), s.hex);
    EXPECT_EQ(text(p.readout->getAttrString("title")), s.hex);
  }

  // "Fixed" has no editable tone: a press on the square neither drags nor writes.
  ASSERT_EQ(p.select(2), "");
  const std::string tone = text(p.colors[2]->getAttrString("tone"));
  const double x = grad.x + 100, y = grad.y + 100;
  NSInputStandIn::move(native, x, y, 0);
  NSInputStandIn::press(native, x, y, 0, 0);
  EXPECT_FALSE(p.picker->isDraggingGrad);
  NSInputStandIn::release(native, x, y, 0, 0);
  ASSERT_EQ(p.tick(), "");
  EXPECT_EQ(text(p.colors[2]->getAttrString("tone")), tone);
}

}  // namespace
}  // namespace zun
