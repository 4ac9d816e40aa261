// Dynamic colours as the description makes them: hover names, editable features, the
// enabled switch, and the failures of their initialisation (nothing is registered then).

#include <gtest/gtest.h>

#include "support/ColorsTestSupport.h"

namespace zun {
namespace {

using Attrs = std::vector<std::pair<const char*, std::string>>;

struct Colours {
  test::ColorEditor e{"ListPalette.xml"};
  CDynamicPalette* palette =
      dynamic_cast<CDynamicPalette*>(e.ui->findChild(CString("list-palette")));

  CError* make(CDynamicColor*& out, const char* name, Attrs attrs, CObject* parent = nullptr) {
    attrs.insert(attrs.begin(), {"palette", "ui.list-palette"});
    CObject* o = nullptr;
    CError* err = test::tryMake(o, parent ? parent : palette, "ui:dynamic-color", name, attrs);
    out = dynamic_cast<CDynamicColor*>(o);
    return err;
  }
  CDynamicColor* make(const char* name, Attrs attrs) {
    CDynamicColor* c = nullptr;
    EXPECT_EQ(test::message(make(c, name, std::move(attrs))), "") << name;
    return c;
  }
};

TEST(DynamicColor, HoverNames) {
  test::freshStores();
  Colours c;
  struct Case {
    const char* name;
    const char* hover;
  } cases[] = {{"Panel", "Panel_Hover"},
               {"Button_Active", "Button_ActiveHover"},
               {"ScrollerBarNeutral_Hilite", "ScrollerBarNeutral_HiliteHover"},
               {"_Panel", "_Panel_Hover"}};
  for (const Case& k : cases) {
    CDynamicColor* colour = c.make(k.name, {{"gradient-size", "1"}});
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(test::str(colour->hoverName), k.hover);
    EXPECT_EQ(c.palette->getColor(CString(k.hover), 0.0), colour->getGradientColor(0.0));
  }
}

TEST(DynamicColor, EditableFeatures) {
  test::freshStores();
  Colours c;
  struct Case {
    const char* features;
    bool b, cn, e, o, t;
  } cases[] = {{"tco", false, true, false, true, true}, {"tco-o", false, true, false, false, true},
               {"b", true, false, false, false, false}, {"+b", true, false, false, false, false},
               {"be", true, false, true, false, false}, {"-b+e", false, false, true, false, false},
               {"", false, false, false, false, false}};
  int i = 0;
  for (const Case& k : cases) {
    const std::string name = "C" + std::to_string(i++);
    CDynamicColor* colour =
        c.make(name.c_str(), {{"gradient-size", "1"}, {"editable-features", k.features}});
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->isBrightnessEditable, k.b) << k.features;
    EXPECT_EQ(colour->isContrastEditable, k.cn) << k.features;
    EXPECT_EQ(colour->isEnabledEditable, k.e) << k.features;
    EXPECT_EQ(colour->isOpacityEditable, k.o) << k.features;
    EXPECT_EQ(colour->isToneEditable, k.t) << k.features;
  }
}

TEST(DynamicColor, FailedInitialisationsRegisterNothing) {
  test::freshStores();
  Colours c;
  struct Case {
    const char* name;
    Attrs attrs;
    const char* message;
  } cases[] = {
      {"Bad1",
       {{"gradient-size", "1"}, {"editable-features", "tbx"}},
       "Invalid characters in editable-features attribute."},
      {"Bad2", {{"gradient-size", "0"}}, "Gradient size not defined."},
      {"Bad3", {}, "Gradient size not defined."},
      {"Bad4", {{"is-copy-parent-color", "true"}}, "Parent dynamic color not found."},
  };
  for (const Case& k : cases) {
    CDynamicColor* colour = nullptr;
    EXPECT_EQ(test::message(c.make(colour, k.name, k.attrs)), k.message) << k.name;
    EXPECT_EQ(c.palette->colors().find(CString(k.name)), nullptr) << k.name;
  }
  CObject* o = nullptr;
  EXPECT_NE(test::message(test::tryMake(o, c.palette, "ui:dynamic-color", "NoPalette",
                                        {{"gradient-size", "1"}})),
            "");
}

TEST(DynamicColor, EnabledFollowsBrightnessAndAliasesAnswerForTheirParent) {
  test::freshStores();
  Colours c;
  CDynamicColor* colour = c.make("Switch", {{"gradient-size", "2"}, {"tone", "336699"}});
  ASSERT_NE(colour, nullptr);
  CDynamicColor* alias = nullptr;
  ASSERT_EQ(test::message(c.make(alias, "SwitchCopy", {{"is-copy-parent-color", "true"}}, colour)),
            "");
  colour->isReady = true;
  alias->isReady = true;
  struct Case {
    const char* brightness;
    bool enabled;
  } cases[] = {{"0.0", false}, {"0.01", true}, {"-5", false}, {"60", true}};
  for (const Case& k : cases) {
    ASSERT_EQ(test::message(colour->setAttr(CString("brightness"), CString(k.brightness), true)),
              "");
    EXPECT_EQ(colour->isEnabled, k.enabled) << k.brightness;
    ASSERT_EQ(test::message(alias->setAttr(CString("brightness"), CString(k.brightness), true)),
              "");
    EXPECT_EQ(alias->isEnabled, k.enabled) << k.brightness;
  }
  EXPECT_EQ(colour->colorData->brightness, 60.0);
  EXPECT_EQ(c.palette->getColor(CString("SwitchCopy"), 1.0), colour->colorData->ramps[1]);
  EXPECT_EQ(c.palette->getColor(CString("SwitchCopy_Hover"), 1.0), colour->colorData->ramps[1]);
}

}  // namespace
}  // namespace zun
