// The knob against a bridge fed with descriptions made here: its binding (change notices,
// the shown element, "adjust-value" in one or every group), the hover glow on the frame
// clock, the value-label pop-up, and its gestures: the disc's hit test, linear and radial
// drags, the level meter's forwarded moves, linked knobs (reset, right drag, ctrl wheel),
// the pointer's way back, and drags that end when the knob is disabled.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "CGlobalSettings.h"
#include "CKnob.h"
#include "CStringList.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CViewArea.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "support/KnobTestSupport.h"

namespace zun {
namespace {

using test::Attrs;
using test::Desc;
using test::Knobs;
using test::TestLabels;

constexpr double kStep = 0.05;  // drag step at "drag-precision" 0

// --- Binding ------------------------------------------------------------------------------------

// A notice re-reads the value only when its range holds the knob's element (count 0: always).
TEST(Knob, ChangeNoticesOutsideTheElementLeaveIt) {
  Knobs f(Desc{.defaults = {0.2, 0.4, 0.6}});
  CKnob* k = f.knob("k", {{"element", "1"}});
  ASSERT_NEAR(k->value, 0.4, 1e-12);
  f.set({0.2, 0.9, 0.6});
  struct Case {
    int32_t first, count;
    bool rereads;
  } cases[] = {{0, 1, false}, {2, 5, false}, {0, 2, true}, {1, 1, true}, {7, 0, true}};
  for (const Case& c : cases) {
    k->value = 0.4;
    EXPECT_EQ(k->onUIParamChange(k->uiParam, c.first, c.count), nullptr);
    EXPECT_NEAR(k->value, c.rereads ? 0.9 : 0.4, 1e-12) << c.first << "+" << c.count;
  }
}

TEST(Knob, ANegativeElementDisablesTheKnob) {
  Knobs f(Desc{.defaults = {0.2, 0.7}});
  CKnob* k = f.knob("k");
  EXPECT_FALSE(k->isDisabled());
  EXPECT_EQ(k->setAttr(CString("element"), CString("-1"), true), nullptr);
  EXPECT_TRUE(k->isDisabled());
  // Disabled: gestures and "adjust-value" do nothing.
  EXPECT_EQ(f.run(k, "mouse-press", 50, 50), "");
  EXPECT_EQ(k->dragMode, CKnob::kNoDrag);
  EXPECT_EQ(k->setAttr(CString("element"), CString("1"), true), nullptr);
  EXPECT_FALSE(k->isDisabled());
  EXPECT_NEAR(k->value, 0.7, 1e-12);
}

// "adjust-value" lowers the display value by "delta" in one undoable change: in the current
// group, or with the all-channels switch on in every active group from its own value.
TEST(Knob, AdjustValueLowersTheDisplayValue) {
  struct Case {
    const char* name;
    double allChannels;
    const char* delta;
    std::vector<double> expected;  // display values of groups 0 and 1
    size_t records;
  } cases[] = {
      {"current group", 0.0, "3", {-9.0, 12.0}, 1},
      {"every active group", 1.0, "3", {-9.0, 9.0}, 1},
      {"comma decimal", 0.0, "1,5", {-7.5, 12.0}, 1},
      {"zero", 0.0, "0", {-6.0, 12.0}, 0},
      {"no number", 0.0, "abc", {-6.0, 12.0}, 0},
  };
  for (const Case& c : cases) {
    Knobs f(Desc{.minima = {-24.0}, .maxima = {24.0}, .defaults = {0.0}});
    CParamBridge* all = f.addBridge("all", "param.all");
    CAudioParamInfo allInfo;
    f.describe(Desc{.name = "All", .defaults = {c.allChannels}}, all, allInfo);
    CKnob* k = f.knob("k");
    f.values(0, {-6.0});
    f.values(1, {12.0});
    ASSERT_NEAR(f.shown(k, 0), -6.0, 1e-9) << c.name;
    f.forget();
    CAttrMap m;
    m.findOrInsert(CString("delta"))->value.setFromString(CString(c.delta));
    EXPECT_EQ(k->runEvent(CString("adjust-value"), m), nullptr) << c.name;
    EXPECT_NEAR(f.shown(k, 0), c.expected[0], 1e-9) << c.name;
    EXPECT_NEAR(f.shown(k, 1), c.expected[1], 1e-9) << c.name;
    EXPECT_EQ(f.sent("create-undo-data").size(), c.records) << c.name;
  }
}

// The zero mark: at the normalised place z of display 0, on the outer radius at 225 - 270 z
// degrees, unless z is near an end or the middle; a flat display range has no zero.
TEST(Knob, ZeroMarkSitsAtDisplayZero) {
  struct Case {
    const char* name;
    double low, high;
    bool mark;
  } cases[] = {
      {"-24..24: zero in the middle", -24, 24, false},
      {"-12..36: a quarter", -12, 36, true},
      {"0..1: zero at the start", 0, 1, false},
      {"flat at zero (0 / 0)", 0, 0, false},
      {"flat", 5, 5, false},
  };
  for (const Case& c : cases) {
    Knobs f(Desc{.minima = {c.low}, .maxima = {c.high}, .defaults = {c.low}});
    CKnob* k = f.knob("k");
    // No image set: the images' origin is (0, 0).
    if (!c.mark) {
      EXPECT_EQ(k->zeroPointX, 0) << c.name;
      EXPECT_EQ(k->zeroPointY, 0) << c.name;
      continue;
    }
    const double z = -c.low / (c.high - c.low);
    const double angle = (225 - 270 * z) * std::numbers::pi / 180;
    EXPECT_NEAR(z, 0.25, 1e-12);
    EXPECT_EQ(k->zeroPointX, std::lround(40 * std::cos(angle))) << c.name;  // 157.5 degrees
    EXPECT_EQ(k->zeroPointY, -std::lround(40 * std::sin(angle))) << c.name;
    EXPECT_EQ(k->zeroPointX, -37) << c.name;
    EXPECT_EQ(k->zeroPointY, -15) << c.name;
  }
}

// --- Glow and pop-up ----------------------------------------------------------------------------

// The glow ramps over 0.15 s of frame time, reversing from wherever it is, and listens to
// the window's "render" only while it moves.
TEST(Knob, HoverGlowRampsOnTheFrameClock) {
  Knobs f;
  CKnob* k = f.knob("k");
  f.data->frameTime = 10.0;
  EXPECT_EQ(f.run(k, "mouse-move", 50, 50), "");
  EXPECT_TRUE(k->hover);
  EXPECT_NEAR(k->glowLevel, 0.0, 1e-12);
  EXPECT_TRUE(k->renderSubscribed);
  f.data->frameTime = 10.06;
  EXPECT_EQ(f.window->sendEvent(CString("render"), false), nullptr);
  EXPECT_NEAR(k->glowLevel, 0.4, 1e-9);
  // Leaving at 0.4: the fall goes on from 0.4 and takes 0.4 x 0.15 s.
  EXPECT_EQ(f.run(k, "mouse-move", 95, 50), "");
  EXPECT_FALSE(k->hover);
  EXPECT_NEAR(k->glowLevel, 0.4, 1e-9);
  f.data->frameTime = 10.09;
  EXPECT_EQ(f.window->sendEvent(CString("render"), false), nullptr);
  EXPECT_NEAR(k->glowLevel, 0.2, 1e-9);
  EXPECT_TRUE(k->renderSubscribed);
  f.data->frameTime = 10.2;
  EXPECT_EQ(f.window->sendEvent(CString("render"), false), nullptr);
  EXPECT_NEAR(k->glowLevel, 0.0, 1e-12);
  EXPECT_FALSE(k->glowAnimating);
  EXPECT_FALSE(k->renderSubscribed);
  // Not listening any more: another frame changes nothing.
  k->glowLevel = 0.7;
  f.data->frameTime = 11.0;
  EXPECT_EQ(f.window->sendEvent(CString("render"), false), nullptr);
  EXPECT_NEAR(k->glowLevel, 0.7, 1e-12);
}

// Over the readout the glow fades but the labels stay; leaving both removes them; with the
// global "show-knob-labels" off there is no pop-up.
TEST(Knob, ValueLabelPopUpFollowsHover) {
  struct Case {
    const char* showLabels;
    bool popUp;
  } cases[] = {{"true", true}, {"false", false}};
  for (const Case& c : cases) {
    Knobs f;
    EXPECT_EQ(f.settings->setAttr(CString("show-knob-labels"), CString(c.showLabels), true), nullptr);
    CKnob* k = f.knob("k", {{"is-knob-labels", "true"}});
    f.data->frameTime = 1.0;
    EXPECT_EQ(f.run(k, "mouse-move", 50, 50), "");
    ASSERT_EQ(k->labels != nullptr, c.popUp) << c.showLabels;
    EXPECT_EQ(k->labelsShown, c.popUp);
    if (!c.popUp) continue;
    auto* labels = dynamic_cast<TestLabels*>(k->labels);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->rebuilds, 2);  // once as it starts, once asked by the knob
    EXPECT_EQ(test::str(labels->getName()), "knob-labels");
    f.data->frameTime = 1.2;
    EXPECT_EQ(f.window->sendEvent(CString("render"), false), nullptr);
    EXPECT_NEAR(k->glowLevel, 1.0, 1e-12);
    EXPECT_EQ(k->runEvent(CString("readout-enter")), nullptr);
    EXPECT_NEAR(k->glowLevel, 1.0, 1e-12);
    f.data->frameTime = 1.275;
    EXPECT_EQ(f.window->sendEvent(CString("render"), false), nullptr);
    EXPECT_NEAR(k->glowLevel, 0.5, 1e-9);
    EXPECT_EQ(f.run(k, "mouse-move", 99, 99), "");  // off the disc, still on the readout
    EXPECT_EQ(k->labels, labels);
    EXPECT_TRUE(k->labelsShown);
    EXPECT_EQ(k->runEvent(CString("readout-exit")), nullptr);
    EXPECT_EQ(k->labels, nullptr);
    EXPECT_FALSE(k->labelsShown);
  }
}

// --- Gestures ----------------------------------------------------------------------------------

// The disc: a press inside the inner radius drags linearly even in radial mode; on the
// ring radially in radial mode; exactly on the outer radius nothing starts.
TEST(Knob, PressesStartTheDragOfTheirRing) {
  struct Case {
    const char* name;
    double x, y;
    const char* radial;
    int32_t mode;
  } cases[] = {
      {"centre", 50, 50, "true", CKnob::kLinear},
      {"just inside the inner radius", 50 + 19.99, 50, "true", CKnob::kLinear},
      {"ring, radial mode", 50 + 30, 50, "true", CKnob::kRadial},
      {"ring, linear mode", 50 + 30, 50, "false", CKnob::kLinear},
      {"on the outer radius", 50, 50 + 40, "true", CKnob::kNoDrag},
      {"outside", 95, 95, "false", CKnob::kNoDrag},
  };
  for (const Case& c : cases) {
    Knobs f;
    EXPECT_EQ(f.settings->setAttr(CString("radial-knob-mode"), CString(c.radial), true), nullptr);
    CKnob* k = f.knob("k");
    EXPECT_EQ(f.run(k, "mouse-press", c.x, c.y), "") << c.name;
    EXPECT_EQ(k->dragMode, c.mode) << c.name;
    EXPECT_EQ(k->controller->isDragging(), c.mode != CKnob::kNoDrag) << c.name;
    EXPECT_EQ(f.run(k, "mouse-release", c.x, c.y), "") << c.name;
  }
}

// The pointer's angle: t = atan2 / 2 pi + 0.5 between the zone ends 0.89 (value 0) and
// 0.60 (value 1); the dead zone at the bottom goes to the nearer end.
TEST(Knob, RadialValuesFollowThePointerAngle) {
  Knobs f;
  CKnob* k = f.knob("k");
  auto pointAt = [](double t) {
    const double a = (t - 0.5) * 2 * std::numbers::pi;
    return std::pair{50 + 30 * std::cos(a), 50 + 30 * std::sin(a)};
  };
  struct Case {
    const char* name;
    double t;
    double v;
  } cases[] = {
      {"left", 0.0, (1 - 0.89) / (0.60 + 1 - 0.89)},
      {"up", 0.25, (0.25 + 1 - 0.89) / (0.60 + 1 - 0.89)},
      {"down, past the middle of the dead zone", 0.75, 0.0},
      {"dead zone near zone-end", 0.7, 1.0},
      {"zone-end", 0.60, 1.0},
      {"zone-start", 0.89 + 1e-9, 0.0},
  };
  EXPECT_NEAR((1 - 0.89) / (0.60 + 1 - 0.89), 0.15493, 5e-6);
  for (const Case& c : cases) {
    const auto [x, y] = pointAt(c.t);
    EXPECT_NEAR(k->radialValue(x, y), c.v, 1e-6) << c.name;
  }
  // Through a radial drag: the press sets the value at once, moves follow the angle.
  EXPECT_EQ(f.settings->setAttr(CString("radial-knob-mode"), CString("true"), true), nullptr);
  auto [x0, y0] = pointAt(0.25);
  EXPECT_EQ(f.run(k, "mouse-press", x0, y0), "");
  EXPECT_NEAR(f.value(k), cases[1].v, 1e-6);
  auto [x1, y1] = pointAt(0.75);
  EXPECT_EQ(f.run(k, "mouse-move", x1, y1, {{"button", "76"}, {"is-button-l", "1"}}), "");
  EXPECT_NEAR(f.value(k), 0.0, 1e-9);
  EXPECT_EQ(f.run(k, "mouse-release", x1, y1), "");
  EXPECT_EQ(f.titles("submit-undo-data").size(), 1u);
}

// One point up is one drag step; the level meter's forwarded moves drive the same drag along
// the meter's axis (a horizontal meter's travel is rightwards), inverted on a horizontal
// meter, and "is-level-meter-inverse" swaps both.
TEST(Knob, LinearDragsAndForwardedMeterMoves) {
  struct Case {
    const char* name;
    bool fromMeter;
    const char* vertical;
    const char* inverse;
    double dx, dy;
    double steps;  // per point of travel
  } cases[] = {
      {"own drag, up", false, "0", "0", 0, -4, 1},
      {"own drag, right", false, "0", "0", 4, 0, 0},
      {"vertical meter, up", true, "1", "0", 0, -4, 1},
      {"horizontal meter, right", true, "0", "0", 4, 0, 1},
      {"horizontal meter, up", true, "0", "0", 0, -4, 0},
      {"vertical meter, inverse", true, "1", "1", 0, -4, -1},
      {"horizontal meter, inverse", true, "0", "1", 4, 0, -1},
  };
  for (const Case& c : cases) {
    Knobs f;
    CKnob* k = f.knob("k");
    f.set({0.5});
    Attrs press = {{"is-from-level-meter", c.fromMeter ? "1" : "0"}, {"is-level-meter-vertical", c.vertical}};
    // A forwarded press counts as an inner press wherever it lands.
    EXPECT_EQ(f.run(k, "mouse-press", c.fromMeter ? 5 : 50, 50, press), "") << c.name;
    ASSERT_EQ(k->dragMode, CKnob::kLinear) << c.name;
    Attrs move = press;
    move.push_back({"is-level-meter-inverse", c.inverse});
    move.push_back({"button", "76"});
    move.push_back({"is-button-l", "1"});
    const double x = (c.fromMeter ? 5 : 50) + c.dx, y = 50 + c.dy;
    EXPECT_EQ(f.run(k, "mouse-move", x, y, move), "") << c.name;
    EXPECT_NEAR(f.value(k), 0.5 + c.steps * 4 * kStep, 1e-12) << c.name;
    EXPECT_EQ(f.run(k, "mouse-release", x, y), "") << c.name;
    EXPECT_NEAR(k->value, 0.5 + c.steps * 4 * kStep, 1e-12) << c.name;
    EXPECT_EQ(f.titles("submit-undo-data").size(), 1u) << c.name;
  }
}

// Alt edits every active group by the current group's change (the all-channels switch on),
// within the drag's one undo record; on a single-group parameter alt does nothing special.
TEST(Knob, AltDragsMoveEveryActiveGroup) {
  struct Case {
    const char* name;
    bool singleGroup;
    double other;  // group 1 after the drag
  } cases[] = {{"per-group parameter", false, 0.2 + 4 * kStep}, {"single-group parameter", true, 0.2}};
  for (const Case& c : cases) {
    Knobs f(Desc{.singleGroup = c.singleGroup});
    CParamBridge* all = f.addBridge("all", "param.all");
    CAudioParamInfo allInfo;
    f.describe(Desc{.name = "All", .defaults = {1.0}}, all, allInfo);
    CKnob* k = f.knob("k", {}, "ui.bridge", true);
    f.set({0.4}, 0);
    if (!c.singleGroup) f.set({0.2}, 1);
    f.forget();
    EXPECT_EQ(f.run(k, "mouse-press", 50, 50, {{"is-alt", "1"}}), "") << c.name;
    EXPECT_EQ(k->controller->isMultiGroupEdit(), !c.singleGroup) << c.name;
    const Attrs move = {{"button", "76"}, {"is-button-l", "1"}};
    EXPECT_EQ(f.run(k, "mouse-move", 50, 48, move), "") << c.name;
    EXPECT_EQ(f.run(k, "mouse-move", 50, 46, move), "") << c.name;
    EXPECT_EQ(f.run(k, "mouse-release", 50, 46), "") << c.name;
    EXPECT_FALSE(k->controller->isMultiGroupEdit()) << c.name;
    EXPECT_NEAR(f.value(k, 0), 0.4 + 4 * kStep, 1e-12) << c.name;
    if (!c.singleGroup) {
      EXPECT_NEAR(f.value(k, 1), c.other, 1e-12) << c.name;
    }
    EXPECT_EQ(f.titles("submit-undo-data").size(), 1u) << c.name;
  }
}

// Two more knobs "ui.main.b" and "ui.main.c" linked to "ui.main.a" by name, each on its own
// parameter.
struct Linked : Knobs {
  CKnob* a = nullptr;
  CKnob* b = nullptr;
  CKnob* c = nullptr;
  CParamBridge* bridgeB = nullptr;
  CAudioParamInfo infoB;
  Linked(const char* inversed = "false") : Knobs(Desc{.defaults = {0.5, 0.5}}) {
    bridgeB = addBridge("bridge-b", "param.b");
    describe(Desc{.name = "Width", .defaults = {0.5, 0.5}}, bridgeB, infoB);
    a = knob("a", {{"linked-knob", "ui.main.b ui.main.c ui.main.a"}, {"is-link-inversed", inversed}});
    b = knob("b", {}, "ui.bridge-b");
    c = knob("c", {{"element", "1"}});
    forget();
  }
};

TEST(Knob, LinkedKnobsAreFoundByName) {
  Linked f;
  EXPECT_EQ(f.run(f.a, "mouse-enter", 0, 0), "");
  ASSERT_EQ(f.a->linkedKnobs.count(), 2);  // its own name is left out
  EXPECT_EQ(f.a->linkedKnobs[0]->resolve(), f.b);
  EXPECT_EQ(f.a->linkedKnobs[1]->resolve(), f.c);
  // An empty "linked-knob" names the knob itself: no links.
  EXPECT_EQ(f.run(f.b, "mouse-enter", 0, 0), "");
  EXPECT_EQ(f.b->linkedKnobs.count(), 0);
}

// A right drag takes the linked knobs along by the same display amount, opposite with ctrl
// held at the press or with "is-link-inversed"; a plain left drag leaves them; everything
// lands in one undo record.
TEST(Knob, RightDragsMoveLinkedKnobs) {
  struct Case {
    const char* name;
    const char* inversed;
    bool right;
    const char* ctrl;
    double follow;  // steps per step of the leader
  } cases[] = {
      {"right drag", "false", true, "0", 1},
      {"right drag, ctrl at the press", "false", true, "1", -1},
      {"right drag, link inversed", "true", true, "0", -1},
      {"left drag", "false", false, "0", 0},
      {"left drag with ctrl", "false", false, "1", 1},
  };
  for (const Case& c : cases) {
    Linked f(c.inversed);
    f.set({0.5, 0.5});
    f.set({0.4, 0.4}, 0, f.bridgeB, &f.infoB);
    f.forget();
    EXPECT_EQ(f.run(f.a, c.right ? "mouse-press-r" : "mouse-press", 50, 50, {{"is-ctrl", c.ctrl}}), "") << c.name;
    Attrs move = {{"button", c.right ? "82" : "76"}, {c.right ? "is-button-r" : "is-button-l", "1"}, {"is-ctrl", c.ctrl}};
    EXPECT_EQ(f.run(f.a, "mouse-move", 50, 48, move), "") << c.name;
    EXPECT_EQ(f.run(f.a, "mouse-move", 50, 45, move), "") << c.name;
    EXPECT_EQ(f.run(f.a, c.right ? "mouse-release-r" : "mouse-release", 50, 45), "") << c.name;
    EXPECT_NEAR(f.value(f.a), 0.5 + 5 * kStep, 1e-12) << c.name;
    EXPECT_NEAR(f.value(f.b), 0.4 + c.follow * 5 * kStep, 1e-12) << c.name;
    EXPECT_NEAR(f.value(f.c), 0.5 + c.follow * 5 * kStep, 1e-12) << c.name;
    EXPECT_NEAR(f.c->uiParam->getNormalizedValue(0, -1).v[0], 0.5 + 5 * kStep, 1e-12) << c.name;
    const std::vector<std::string> submitted = f.titles("submit-undo-data");
    EXPECT_EQ(submitted.size(), 1u) << c.name;
    EXPECT_FALSE(f.b->controller->isDragging()) << c.name;
  }
}

// A double click with ctrl resets the knob and every linked knob; a ctrl wheel notch steps
// every linked knob's own element.
TEST(Knob, CtrlResetsAndWheelsTheLinkedKnobs) {
  {
    Linked f;
    f.set({0.9, 0.9});
    f.set({0.1, 0.1}, 0, f.bridgeB, &f.infoB);
    f.forget();
    EXPECT_EQ(f.run(f.a, "mouse-press", 50, 50, {{"is-double-click", "1"}, {"is-ctrl", "1"}}), "");
    EXPECT_EQ(f.a->dragMode, CKnob::kNoDrag);
    std::vector<std::pair<uint32_t, uint32_t>> resets;  // (listen, element)
    for (const auto& bytes : f.sent("reset-param")) {
      test::Fields r(bytes);
      const uint32_t listen = r.u32();
      r.u32();
      resets.push_back({listen, r.u32()});
    }
    ASSERT_EQ(resets.size(), 3u);
    EXPECT_EQ(resets[0].second, 0u);
    EXPECT_NE(resets[1].first, resets[0].first);  // b's own parameter
    EXPECT_EQ(resets[2].second, 1u);              // c's element
  }
  {
    Linked f;
    f.set({0.5, 0.5});
    f.set({0.5, 0.5}, 0, f.bridgeB, &f.infoB);
    const double wheel = f.settings->wheelFactor;
    EXPECT_EQ(f.run(f.a, "mouse-wheel", 50, 50, {{"delta", "1"}}), "");
    EXPECT_NEAR(f.value(f.a), 0.5 + wheel, 1e-12);
    EXPECT_NEAR(f.value(f.b), 0.5, 1e-12);
    EXPECT_EQ(f.run(f.a, "mouse-wheel", 50, 50, {{"delta", "1"}, {"is-ctrl", "1"}}), "");
    EXPECT_NEAR(f.value(f.a), 0.5 + 2 * wheel, 1e-12);
    EXPECT_NEAR(f.value(f.b), 0.5 + wheel, 1e-12);
    EXPECT_NEAR(f.value(f.c), 0.5 + wheel, 1e-12);  // element 1 of a's parameter
    EXPECT_NEAR(f.a->uiParam->getNormalizedValue(0, -1).v[0], 0.5 + 2 * wheel, 1e-12);
  }
}

// Two knobs linked to each other, both taking the other along at once (the state a right
// drag on one reaches while the other's gesture still runs): ending one ends both, once.
TEST(Knob, KnobsLinkedBothWaysStopEachOtherOnce) {
  Knobs f(Desc{.defaults = {0.5, 0.5}});
  CKnob* a = f.knob("a", {{"linked-knob", "ui.main.b"}});
  CKnob* b = f.knob("b", {{"linked-knob", "ui.main.a"}, {"element", "1"}});
  EXPECT_EQ(f.run(b, "mouse-press-r", 50, 50), "");
  EXPECT_EQ(f.run(a, "mouse-press-r", 50, 50), "");
  ASSERT_EQ(a->linkedKnobs.count(), 1);
  ASSERT_EQ(b->linkedKnobs.count(), 1);
  a->followersActive = b->followersActive = true;
  a->dragMode = b->dragMode = CKnob::kLinear;
  EXPECT_EQ(f.run(a, "mouse-release-r", 50, 50), "");
  EXPECT_FALSE(a->followersActive);
  EXPECT_FALSE(b->followersActive);
  EXPECT_EQ(b->dragMode, CKnob::kNoDrag);
  EXPECT_FALSE(b->controller->isDragging());
}

// When the layout moves the knob during a drag, the hidden pointer comes back at the same
// place on the knob.
TEST(Knob, ThePointerReturnsToItsPlaceOnAMovedKnob) {
  Knobs f;
  CKnob* k = f.knob("k");
  CViewArea* area = k->getArea();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(f.run(k, "mouse-press", 50, 50), "");
  const double x0 = k->controller->dragInfo().restoreX(), y0 = k->controller->dragInfo().restoreY();
  EXPECT_EQ(f.run(k, "mouse-move", 50, 40, {{"button", "76"}, {"is-button-l", "1"}}), "");
  area->totalRect.x += 30;
  area->totalRect.y += 12;
  EXPECT_EQ(f.run(k, "mouse-release", 50, 40), "");
  EXPECT_NEAR(k->controller->dragInfo().restoreX(), x0 + 30, 1e-12);
  EXPECT_NEAR(k->controller->dragInfo().restoreY(), y0 + 12, 1e-12);
  // Not moved this time: no shift.
  EXPECT_EQ(f.run(k, "mouse-press", 50, 50), "");
  const double x1 = k->controller->dragInfo().restoreX();
  EXPECT_EQ(f.run(k, "mouse-release", 50, 50), "");
  EXPECT_NEAR(k->controller->dragInfo().restoreX(), x1, 1e-12);
}

// A knob disabled during a drag ends it at once (element gone, parameter gone), or at the
// release (an ancestor disabled): the pointer shows again and one undo record is submitted.
TEST(Knob, DisablingEndsARunningDrag) {
  struct Case {
    const char* name;
    int how;  // 0: negative element, 1: parent view disabled, then released
  } cases[] = {{"negative element", 0}, {"disabled parent, released", 1}};
  for (const Case& c : cases) {
    Knobs f;
    CKnob* k = f.knob("k");
    f.set({0.5});
    EXPECT_EQ(f.run(k, "mouse-press", 50, 50), "") << c.name;
    EXPECT_EQ(f.run(k, "mouse-move", 50, 45, {{"button", "76"}, {"is-button-l", "1"}}), "") << c.name;
    EXPECT_TRUE(k->controller->dragInfo().isCursorHidden()) << c.name;
    if (c.how == 0) {
      EXPECT_EQ(k->setAttr(CString("element"), CString("-1"), true), nullptr) << c.name;
    } else {
      auto* parent = dynamic_cast<CView*>(k->getParent());
      EXPECT_EQ(parent->setDisabled(true), nullptr) << c.name;
      EXPECT_TRUE(k->isDisabled()) << c.name;
      EXPECT_EQ(f.run(k, "mouse-release", 50, 45), "") << c.name;
    }
    EXPECT_EQ(k->dragMode, CKnob::kNoDrag) << c.name;
    EXPECT_FALSE(k->controller->isDragging()) << c.name;
    EXPECT_FALSE(k->controller->dragInfo().isCursorHidden()) << c.name;
    EXPECT_EQ(f.titles("submit-undo-data").size(), 1u) << c.name;
    EXPECT_NEAR(k->uiParam->getNormalizedValue(0, -1).v[0], 0.5 + 5 * kStep, 1e-12) << c.name;
  }
}

}  // namespace
}  // namespace zun
