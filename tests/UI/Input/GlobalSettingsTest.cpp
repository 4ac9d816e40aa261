// The global settings: each preference text through its registered attribute into the
// factor or flag the controls read.

#include <gtest/gtest.h>

#include <cmath>

#include "CClassInfo.h"
#include "CGlobalSettings.h"
#include "CNotifyServer.h"
#include "CZunMemAllocator.h"
#include "InputTypeRows.h"
#include "ObjectTypeRows.h"
#include "TestTypes.h"

namespace zun {
namespace {

struct Settings {
  CObject* root = nullptr;
  CGlobalSettings* settings = nullptr;
  Settings() {
    static const bool registered = [] {
      test::registerTypes({&objectTypeRows, &inputTypeRows});
      return true;
    }();
    (void)registered;
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* o = nullptr;
    CError::free(
        root->addChild(&o, CString("ui:global-settings"), CString("global-settings"), false));
    settings = dynamic_cast<CGlobalSettings*>(o);
  }
  ~Settings() { root->destroy(); }
  void set(const char* name, const char* text) {
    EXPECT_EQ(settings->setAttr(CString(name), CString(text), true), nullptr);
  }
};

TEST(GlobalSettings, PrecisionsBecomeGeometricFactors) {
  // Closed forms, computed here: 0.05 * 0.02^v, 0.2 * 0.025^v, (2/3) * 0.15^v.
  auto drag = [](double v) { return 0.05 * std::pow(0.02, v); };
  auto wheel = [](double v) { return 0.2 * std::pow(0.025, v); };
  auto fine = [](double v) { return (2.0 / 3.0) * std::pow(0.15, v); };
  const struct {
    const char* text;
    double v;
  } cases[] = {{"0", 0.0},     {"1", 1.0},    {"0.8", 0.8}, {"0.5", 0.5}, {"1.5", 1.5},
               {"-0.5", -0.5}, {"fast", 0.0}, {"nan", 0.0}, {"inf", 0.0}, {"", 0.0}};
  for (const auto& c : cases) {
    Settings s;
    s.set("drag-precision", c.text);
    s.set("mouse-wheel-precision", c.text);
    s.set("shift-key-precision", c.text);
    EXPECT_NEAR(s.settings->dragFactor, drag(c.v), 1e-15) << c.text;
    EXPECT_NEAR(s.settings->wheelFactor, wheel(c.v), 1e-15) << c.text;
    EXPECT_NEAR(s.settings->fineFactor, fine(c.v), 1e-15) << c.text;
  }
  // A number that is not finite, as a preference could carry it, counts as 0.
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Settings s;
    CAttrValue v;
    v.setDouble(bad);
    EXPECT_EQ(s.settings->attrDragPrecision(v), nullptr);
    EXPECT_EQ(s.settings->attrMouseWheelPrecision(v), nullptr);
    EXPECT_EQ(s.settings->attrShiftKeyPrecision(v), nullptr);
    EXPECT_NEAR(s.settings->dragFactor, 0.05, 1e-15) << bad;
    EXPECT_NEAR(s.settings->wheelFactor, 0.2, 1e-15) << bad;
    EXPECT_NEAR(s.settings->fineFactor, 2.0 / 3.0, 1e-15) << bad;
  }
  // The figures the settings window shows.
  Settings s;
  s.set("drag-precision", "0.8");
  EXPECT_NEAR(s.settings->dragFactor, 0.0021867, 5e-8);
  s.set("drag-precision", "1");
  EXPECT_NEAR(s.settings->dragFactor, 0.001, 1e-15);
  s.set("mouse-wheel-precision", "1");
  EXPECT_NEAR(s.settings->wheelFactor, 0.005, 1e-15);
  s.set("shift-key-precision", "1");
  EXPECT_NEAR(s.settings->fineFactor, 0.1, 1e-15);
}

TEST(GlobalSettings, FlagsAndTheFrameRate) {
  Settings s;
  EXPECT_TRUE(s.settings->isShowKnobLabels);
  EXPECT_TRUE(s.settings->isShowVirtualKeyboard);
  const struct {
    const char* name;
    bool CGlobalSettings::*field;
  } flags[] = {
      {"is-curve-drag-adds-points", &CGlobalSettings::isCurveDragAddsPoints},
      {"is-mouse-wheel-on-lists", &CGlobalSettings::isMouseWheelOnLists},
      {"radial-knob-mode", &CGlobalSettings::isRadialKnobMode},
      {"show-knob-labels", &CGlobalSettings::isShowKnobLabels},
      {"show-preset-selector", &CGlobalSettings::isShowPresetSelector},
      {"show-virtual-keyboard", &CGlobalSettings::isShowVirtualKeyboard},
      {"tablet-mode", &CGlobalSettings::isTabletMode},
  };
  for (const auto& f : flags) {
    s.set(f.name, "true");
    EXPECT_TRUE(s.settings->*f.field) << f.name;
    s.set(f.name, "false");
    EXPECT_FALSE(s.settings->*f.field) << f.name;
    s.set(f.name, "maybe");
    EXPECT_FALSE(s.settings->*f.field) << f.name;
  }
  s.set("frames-per-second", "72");
  EXPECT_EQ(s.settings->framesPerSecond, 72);
  s.set("frames-per-second", "fast");
  EXPECT_EQ(s.settings->framesPerSecond, 0);
}

}  // namespace
}  // namespace zun
