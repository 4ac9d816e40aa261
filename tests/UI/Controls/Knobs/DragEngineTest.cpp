// The drag engine against a bridge fed with descriptions made here: drag steps per point
// of pointer travel (both backing scales), fine travel, scale and shift runs, whole plain
// units of discrete parameters, the range cap, wheel notches, resets, multi-group edits,
// master and follower, the update timer and the undo records the user sees.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CGlobalSettings.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CView.h"
#include "CViewArea.h"
#include "CViewAreaScale.h"
#include "CWindowSharedData.h"
#include "EditorInput.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::Desc;
using Attrs = std::vector<std::pair<const char*, std::string>>;

// The drag step of "drag-precision" p, from its definition.
double dragStep(double p) {
  return 0.05 * std::pow(0.02, p);
}

struct Engine : test::BridgeFixture {
  test::RecordingOwner* owner = nullptr;
  CUIParam* p = nullptr;
  CView* main = nullptr;
  CWindowSharedData* data = nullptr;
  CGlobalSettings* settings = nullptr;

  explicit Engine(const Desc& d = Desc{}, const char* dragPrecision = "0.8")
      : BridgeFixture("param.gain", "param.group-names") {
    test::loadEditorTemplates(root);
    nameGroups({"1-2", "3-4"});
    describe(d);
    settings = dynamic_cast<CGlobalSettings*>(
        test::make(ui, "ui:global-settings", "global-settings",
                   {{"drag-precision", dragPrecision},
                    {"mouse-wheel-precision", "0"},
                    {"shift-key-precision", "0"}}));
    owner = dynamic_cast<test::RecordingOwner*>(test::make(ui, "ptest:owner", "owner"));
    p = param("p", "ui.bridge");
    main = dynamic_cast<CView*>(test::make(
        ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "100"}}));
    data = dynamic_cast<CWindowSharedData*>(windowData);
    test::pointerAt(data->hid, 50, 50);
    forget();
  }

  CUIParam* param(const char* name, const char* bridgePath) {
    return dynamic_cast<CUIParam*>(test::make(owner, "ui:ui-param", name,
                                              {{"bridge", bridgePath}, {"group-selector", "0"}}));
  }
  CUIParamController* controller(const char* name, Attrs attrs = {}, bool withClient = true) {
    attrs.push_back({"ui-param", "ui.owner.p"});
    if (withClient) attrs.push_back({"interface-client", "ui.client"});
    attrs.push_back({"timer-tag", "ui:update-timer"});
    return dynamic_cast<CUIParamController*>(
        test::make(main, "ui:ui-param-controller", name, attrs));
  }
  // The pointer of the last mouse event moves by (dx, dy) screen points.
  void move(double dx, double dy) { test::pointerBy(data->hid, dx, dy); }
  double value(int32_t e = 0, int32_t group = -1) {
    return p->getNormalizedValue(e, group).v[0];
  }
  void set(const std::vector<double>& normalized, uint32_t group = 0) {
    std::vector<double> plain;
    for (double x : normalized) plain.push_back(bridge->normalizedToValue(0, x));
    values(group, plain);
  }
  std::vector<std::string> createdTitles() const {
    std::vector<std::string> out;
    for (const auto& bytes : sent("create-undo-data")) {
      test::Fields f(bytes);
      f.u32();
      out.push_back(f.str());
    }
    return out;
  }
  std::vector<std::string> submittedTitles() const {
    std::vector<std::string> out;
    for (const auto& bytes : sent("submit-undo-data")) {
      test::Fields f(bytes);
      f.u32();
      out.push_back(f.str());
    }
    return out;
  }
};

TEST(DragEngine, TheDragStepFollowsThePrecision) {
  Engine e;
  EXPECT_NEAR(e.settings->dragFactor, 0.0021867241, 1e-10);
  EXPECT_NEAR(e.settings->dragFactor, dragStep(0.8), 1e-15);
}

// One point of travel is one drag step at either backing scale; the sign follows the
// controller's axis and invert.
TEST(DragEngine, OnePointOfTravelIsOneStep) {
  struct Case {
    const char* name;
    bool vertical;
    double dx, dy;
    bool invert;
    double backing;
    double steps;
  } cases[] = {
      {"up, vertical", true, 0, -1, false, 1, 1},
      {"up, vertical, backing 2", true, 0, -1, false, 2, 1},
      {"down, vertical", true, 0, 1, false, 1, -1},
      {"right, horizontal", false, 1, 0, false, 1, 1},
      {"right, horizontal, backing 2", false, 1, 0, false, 2, 1},
      {"left, horizontal", false, -1, 0, false, 1, -1},
      {"up, vertical, inverted", true, 0, -1, true, 1, -1},
      {"right, horizontal, inverted", false, 1, 0, true, 1, -1},
      {"sideways on a vertical one", true, 7, 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    Engine e;
    CViewArea* area = e.main->getArea();
    ASSERT_TRUE(area && area->scaleRecord) << c.name;
    CViewAreaScale scale = *area->scaleRecord;
    scale.pixelRatio = c.backing;
    scale.inversePixelRatio = 1.0 / c.backing;
    CViewAreaScale* kept = area->scaleRecord;
    area->scaleRecord = &scale;
    CUIParamController* ctl = e.controller("c", {{"is-vertical", c.vertical ? "true" : "false"}});
    e.set({0.5});
    ctl->beginDrag(CUIParamController::kShift, 0, 1);
    e.move(c.dx, c.dy);
    ctl->drag(false, c.invert, false);
    EXPECT_NEAR(e.value(), 0.5 + c.steps * dragStep(0.8), 1e-12) << c.name;
    ctl->endDrag();
    area->scaleRecord = kept;
  }
}

TEST(DragEngine, FineAppliesOnlyToTravelMadeWhileHeld) {
  Engine e;
  CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
  e.set({0.5});
  ctl->beginDrag(CUIParamController::kShift, 0, 1);
  e.move(0, -10);
  ctl->drag(false, false, false);
  e.move(0, -15);
  ctl->drag(true, false, false);  // "shift-key-precision" 0: 1 / 1.5
  e.move(0, -10);
  ctl->drag(false, false, false);
  EXPECT_NEAR(e.value(), 0.5 + 30 * dragStep(0.8), 1e-12);
  ctl->endDrag();
}

// Mode 0 scales elements about the midpoint of elements 0..n-1, or about display 0 with
// "is-axis-zero"; the scale readout shows the factor.
TEST(DragEngine, ScaleRunsAboutThePivot) {
  struct Case {
    const char* name;
    const char* axisZero;
    double pivot;
  } cases[] = {
      {"midpoint of the values", "false", (0.2 + 0.6) / 2},
      // -1..3: display 0 sits at a quarter.
      {"display zero", "true", 0.25},
  };
  for (const Case& c : cases) {
    Engine e(Desc{.minima = {-1.0}, .maxima = {3.0}, .defaults = {0, 0, 0}}, "0");
    CObject* frame = test::make(e.ui, "ptest:owner", "frame", {});
    CObject* readout = test::make(frame, "ptest:owner", "readout", {});
    CUIParamController* ctl = e.controller(
        "c", {{"is-vertical", "true"}, {"is-axis-zero", c.axisZero}, {"scale-readout", "ui.frame.readout"}});
    e.set({0.6, 0.2, 0.4});
    CAttrMap start;
    start.findOrInsert(CString("element"))->value.setInt(1);
    start.findOrInsert(CString("element-count"))->value.setInt(2);
    CError* err = ctl->runEvent(CString("start-scale"), start);
    EXPECT_EQ(err, nullptr) << c.name;
    CError::free(err);
    EXPECT_NEAR(ctl->pivot(), c.pivot, 1e-12) << c.name;
    EXPECT_EQ(test::str(readout->getAttrString("title")), "100%") << c.name;
    EXPECT_EQ(frame->getAttrInt("is-hidden"), 0) << c.name;
    // 5 points up at a step of 0.05: an offset of -0.25, a factor of 1.25.
    e.move(0, -5);
    CError::free(ctl->runEvent(CString("advance-scale")));
    EXPECT_EQ(test::str(readout->getAttrString("title")), "125%") << c.name;
    EXPECT_NEAR(e.value(0), 0.6, 1e-12) << c.name;  // outside the run
    EXPECT_NEAR(e.value(1), (0.2 - c.pivot) * 1.25 + c.pivot, 1e-12) << c.name;
    EXPECT_NEAR(e.value(2), (0.4 - c.pivot) * 1.25 + c.pivot, 1e-12) << c.name;
    CError::free(ctl->runEvent(CString("finish-scale")));
    EXPECT_EQ(frame->getAttrInt("is-hidden"), 1) << c.name;
    EXPECT_EQ(e.submittedTitles().size(), 1u) << c.name;
  }
}

// Events without "element" and "element-count", or with texts that are no numbers, give
// the run -1, -1: the whole parameter. Pivot of the scale: (0.2 + 0.6) / 2.
TEST(DragEngine, EventsWithoutARunEditTheWholeParameter) {
  struct Case {
    const char* event;
    const char* runText;  // null: the keys are absent
    std::vector<double> moved;
  } cases[] = {
      {"start-shift", nullptr, {0.3, 0.5, 0.7}},
      {"start-shift", "all", {0.3, 0.5, 0.7}},
      {"start-scale", nullptr, {0.15, 0.4, 0.65}},
      {"scale", nullptr, {0.3, 0.4, 0.5}},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.event) + (c.runText ? " text" : " absent");
    Engine e(Desc{.defaults = {0.5, 0.5, 0.5}}, "0");
    CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
    e.set({0.2, 0.4, 0.6});
    CAttrMap data;
    if (c.runText) {
      data.findOrInsert(CString("element"))->value.setFromString(c.runText);
      data.findOrInsert(CString("element-count"))->value.setFromString(c.runText);
    }
    const std::string event = c.event;
    if (event == "scale") data.findOrInsert(CString("scale"))->value.setDouble(0.5);
    CError* err = ctl->runEvent(CString(c.event), data);
    EXPECT_EQ(err, nullptr) << what;
    CError::free(err);
    if (event != "scale") {
      const bool scaling = event == "start-scale";
      e.move(0, scaling ? -5 : -2);  // a factor of 1.25, or 0.1 up
      CError::free(ctl->runEvent(CString(scaling ? "advance-scale" : "advance-shift")));
      CError::free(ctl->runEvent(CString(scaling ? "finish-scale" : "finish-shift")));
    }
    for (int32_t i = 0; i < 3; ++i)
      EXPECT_NEAR(e.value(i), c.moved[size_t(i)], 1e-12) << what << " " << i;
  }
}

// "ui-param-count" gives the run of first = -1, rounded half away from zero.
TEST(DragEngine, TheCountParameterSetsTheRun) {
  struct Case {
    double count;
    std::vector<double> moved;
  } cases[] = {
      {2.5, {0.6, 0.6, 0.6, 0.5}},
      {-2.5, {0.5, 0.5, 0.5, 0.5}},
  };
  for (const Case& c : cases) {
    Engine e(Desc{.defaults = {0.5, 0.5, 0.5, 0.5}}, "0");
    CParamBridge* countBridge = e.addBridge("count", "param.count");
    CAudioParamInfo countInfo;
    e.describe(Desc{.name = "Count", .minima = {-10.0}, .maxima = {10.0}, .defaults = {c.count}},
               countBridge, countInfo);
    e.param("n", "ui.count");
    CUIParamController* ctl =
        e.controller("c", {{"is-vertical", "true"}, {"ui-param-count", "ui.owner.n"}});
    ctl->beginDrag(CUIParamController::kShift, -1, -1);
    e.move(0, -2);  // 0.1 up
    ctl->drag(false, false, false);
    ctl->endDrag();
    for (int32_t i = 0; i < 4; ++i) EXPECT_NEAR(e.value(i), c.moved[size_t(i)], 1e-12) << c.count << " " << i;
  }
}

// A discrete parameter (0..4) moves in whole plain units at once; with an update timer
// nothing is written before the tick, which writes once.
TEST(DragEngine, DiscreteParametersMoveInWholeUnits) {
  Engine e(Desc{.converter = "audio.paramcvt.enum", .minima = {0.0}, .maxima = {4.0}, .defaults = {2.0},
                .stateNames = {"a", "b", "c", "d", "e"}},
           "0");
  CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
  const struct {
    double up;  // points, at 0.05 per point; a unit is 0.25
    double plain;
  } steps[] = {{2, 2}, {1, 3}, {2, 3}, {5, 4}};
  ctl->beginDrag(CUIParamController::kShift, 0, 1);
  for (const auto& s : steps) {
    e.move(0, -s.up);
    ctl->drag(false, false, false);
    EXPECT_NEAR(e.p->getValue(0, -1).v[0], s.plain, 1e-9) << s.up;
  }
  ctl->endDrag();
  CError::free(ctl->setAttrInt(CString("update-fps"), 15, true));
  ASSERT_NE(ctl->updateTimer(), nullptr);
  e.set({0.5});
  e.forget();
  ctl->beginDrag(CUIParamController::kShift, 0, 1);
  e.move(0, -1);
  ctl->drag(false, false, false);
  EXPECT_NEAR(e.value(), 0.5, 1e-12);  // pending until the tick
  CError::free(ctl->onUpdateTimer());
  EXPECT_EQ(e.changes().size(), 1u);
  ctl->endDrag();
}

TEST(DragEngine, TheRangeCapTurnsBackAtOnce) {
  struct Case {
    bool cap;
    double end;
  } cases[] = {{true, 0.85}, {false, 1.0}};
  for (const Case& c : cases) {
    Engine e(Desc{}, "0");
    CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
    e.set({0.9});
    ctl->beginDrag(CUIParamController::kShift, 0, 1);
    for (double dy : {-3.0, -4.0, 4.0}) {  // 0.15 up (past 1), 0.2 more, 0.2 back
      e.move(0, dy);
      ctl->drag(false, false, c.cap);
    }
    EXPECT_NEAR(e.value(), c.end, 1e-12) << c.cap;
    ctl->endDrag();
  }
}

TEST(DragEngine, WheelNotches) {
  struct Case {
    const char* name;
    bool discrete;
    double start, delta;
    double end;
  } cases[] = {
      {"up one wheel step", false, 0.5, 1.0, 0.7},
      {"delta 0.01 or less steps down", false, 0.5, 0.005, 0.5 + 0.005 * 0.2},
      {"never above 1", false, 0.9, 1.0, 1.0},
      {"never below 0", false, 0.1, -1.0, 0.0},
      {"discrete up one unit", true, 0.5, 0.5, 0.75},
      {"discrete small delta down one unit", true, 0.5, 0.01, 0.25},
  };
  for (const Case& c : cases) {
    Desc d;
    if (c.discrete) d = Desc{.converter = "audio.paramcvt.enum", .minima = {0.0}, .maxima = {4.0},
                             .defaults = {2.0}, .stateNames = {"a", "b", "c", "d", "e"}};
    Engine e(d);
    CUIParamController* ctl = e.controller("c");
    e.set({c.start});
    ctl->onWheel(0, 1, false, c.delta);
    EXPECT_NEAR(e.value(), c.end, 1e-12) << c.name;
  }
}

TEST(DragEngine, WheelDuringADrag) {
  Engine e(Desc{}, "0");
  CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
  e.set({0.3});
  ctl->beginDrag(CUIParamController::kShift, 0, 1);
  ctl->onWheel(0, 1, false, 1.0);  // before the first move: shifts the start value
  EXPECT_NEAR(e.value(), 0.5, 1e-12);
  e.move(0, -2);
  ctl->drag(false, false, false);
  EXPECT_NEAR(e.value(), 0.6, 1e-12);
  ctl->onWheel(0, 1, false, 1.0);  // the change is open: ignored
  EXPECT_NEAR(e.value(), 0.6, 1e-12);
  ctl->endDrag();
}

// With groups "1-2" (current) and "3-4" active, a drag moving the current group from 0.4
// to 0.5 raises the other group by the same 0.1.
TEST(DragEngine, MultiGroupEditsMoveEveryActiveGroup) {
  Engine e(Desc{}, "0");
  auto* groups = dynamic_cast<CValueList*>(test::make(e.ui, "ui:value-list-manual", "active", {}));
  ASSERT_NE(groups, nullptr);
  CStringList items;
  items.add(CString("1-2;1"));
  items.add(CString("3-4;2"));
  items.add(CString("broken"));
  CError::free(groups->setValues(items));
  CUIParamController* ctl =
      e.controller("c", {{"is-vertical", "true"}, {"active-audio-groups", "ui.active"}});
  e.set({0.4}, 0);
  e.set({0.25}, 1);
  ctl->setMultiGroupEdit(true);
  ctl->beginDrag(CUIParamController::kShift, 0, 1);
  e.move(0, -2);
  ctl->drag(false, false, false);
  ctl->endDrag();
  EXPECT_NEAR(e.value(0, 0), 0.5, 1e-12);
  EXPECT_NEAR(e.value(0, 1), 0.35, 1e-12);

  // A double click resets in the groups active now, even before any write collected them.
  CUIParamController* fresh =
      e.controller("fresh", {{"is-vertical", "true"}, {"active-audio-groups", "ui.active"}});
  fresh->setMultiGroupEdit(true);
  e.forget();
  fresh->resetToDefault(0, 1);
  std::vector<uint32_t> groupsReset;
  for (const auto& bytes : e.sent("reset-param")) {
    test::Fields f(bytes);
    f.u32();
    groupsReset.push_back(f.u32());
  }
  EXPECT_EQ(groupsReset, (std::vector<uint32_t>{0, 1}));
}

// The limits of the value written: value 1 of a two-value element is clamped to value 1's
// range (0..1), not to value 0's (0.2..0.4).
TEST(DragEngine, TheMinMaxClampUsesTheEditedValuesLimits) {
  Engine e(Desc{.elementSize = 2, .minima = {0.2, 0.0}, .maxima = {0.4, 1.0}, .defaults = {0.3, 0.5}}, "0");
  CUIParamController* ctl =
      e.controller("c", {{"is-vertical", "true"}, {"is-param-min-max-enabled", "true"}});
  ctl->beginDrag(CUIParamController::kShift, 0, 1);
  e.move(0, -4);
  ctl->drag(false, false, false);
  ctl->endDrag();
  EXPECT_NEAR(e.p->getNormalizedValue(0, -1).v[1], 0.7, 1e-12);
}

// Without an interface client a drag still writes, but opens and submits no undo record;
// the missing client is logged once.
TEST(DragEngine, WithoutAClientADragHasNoUndoRecord) {
  Engine e(Desc{}, "0");
  test::CaptureLog log;
  CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}}, false);
  for (int gesture = 0; gesture < 2; ++gesture) {
    ctl->beginDrag(CUIParamController::kShift, 0, 1);
    e.move(0, -2);
    ctl->drag(false, false, false);
    ctl->endDrag();
  }
  EXPECT_NEAR(e.value(), 0.7, 1e-12);
  EXPECT_TRUE(e.sent("create-undo-data").empty());
  EXPECT_TRUE(e.sent("submit-undo-data").empty());
  EXPECT_EQ(e.sent("change-param").size(), 2u);
  size_t missing = 0;
  for (const std::string& line : log.lines) missing += line.find("interface-client") != std::string::npos;
  EXPECT_EQ(missing, 1u);
}

TEST(DragEngine, MasterAndFollowerOpenOneChange) {
  Engine e(Desc{.defaults = {0.5, 0.5}}, "0");
  CUIParamController* master = e.controller("m", {{"is-vertical", "true"}});
  CUIParamController* follower = e.controller("f", {{"is-vertical", "true"}});
  master->beginDrag(CUIParamController::kShift, 0, 1);
  follower->beginDrag(CUIParamController::kShift, 1, 1, master);
  e.move(0, -2);
  master->drag(false, false, false);
  follower->drag(false, false, false);
  EXPECT_TRUE(master->isChangeOpen());
  EXPECT_FALSE(follower->isChangeOpen());
  follower->endDrag();
  master->endDrag();
  EXPECT_NEAR(e.value(0), 0.6, 1e-12);
  EXPECT_NEAR(e.value(1), 0.6, 1e-12);
  EXPECT_EQ(e.submittedTitles(), std::vector<std::string>{"Gain change (1-2)"});
}

// A press while a drag runs (its release lost) closes the running gesture with its own
// record instead of leaving its change open.
TEST(DragEngine, APressDuringADragEndsThatDragFirst) {
  Engine e(Desc{}, "0");
  CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
  for (int press = 0; press < 2; ++press) {
    ctl->beginDrag(CUIParamController::kShift, 0, 1);
    e.move(0, -2);
    ctl->drag(false, false, false);
  }
  ctl->endDrag();
  EXPECT_EQ(e.p->changeDepth(), 0);
  EXPECT_EQ(e.submittedTitles().size(), 2u);
  EXPECT_NEAR(e.value(), 0.7, 1e-12);
}

TEST(DragEngine, TheUpdateTimerFollowsUpdateFps) {
  Engine e;
  CUIParamController* ctl = e.controller("c", {{"update-fps", "15"}});
  ASSERT_NE(ctl->updateTimer(), nullptr);
  EXPECT_EQ(ctl->findChild(CString("update-timer")), ctl->updateTimer());
  EXPECT_EQ(ctl->setAttrInt(CString("update-fps"), 0, true), nullptr);
  EXPECT_EQ(ctl->updateTimer(), nullptr);
  EXPECT_EQ(ctl->findChild(CString("update-timer")), nullptr);
  ctl->endDrag();  // without a drag: harmless
  EXPECT_FALSE(ctl->isDragging());
}

// The records the user sees: one per drag, titled by the undo group; wheel notches on one
// element merge; "scale" events never do; a double click resets with a record per element.
TEST(DragEngine, UndoRecordsOfEachGesture) {
  Engine e(Desc{.defaults = {0.5, 0.5}}, "0");
  CUIParamController* ctl = e.controller("c", {{"is-vertical", "true"}});
  ctl->beginDrag(CUIParamController::kShift, 0, 2);
  e.move(0, -1);
  ctl->drag(false, false, false);
  e.move(0, -1);
  ctl->drag(false, false, false);
  ctl->endDrag();
  EXPECT_EQ(e.submittedTitles(), std::vector<std::string>{"Gain change (1-2)"});
  EXPECT_EQ(e.sent("change-param").size(), 4u);

  const auto createdMergeable = [&e] {
    std::vector<bool> out;
    for (const auto& bytes : e.sent("create-undo-data")) {
      test::Fields f(bytes);
      f.u32();
      f.str();
      out.push_back(f.u32() != 0);
    }
    return out;
  };
  e.forget();
  ctl->onWheel(0, 1, false, 1.0);
  ctl->onWheel(0, 1, false, 1.0);
  EXPECT_EQ(createdMergeable(), (std::vector<bool>{true, true}));
  e.forget();
  CAttrMap scale;
  scale.findOrInsert(CString("element"))->value.setInt(0);
  scale.findOrInsert(CString("element-count"))->value.setInt(2);
  scale.findOrInsert(CString("scale"))->value.setDouble(0.5);
  EXPECT_EQ(ctl->runEvent(CString("scale"), scale), nullptr);
  EXPECT_EQ(createdMergeable(), std::vector<bool>{false});
  e.forget();
  ctl->resetToDefault(0, 2);
  EXPECT_EQ(e.sent("reset-param").size(), 2u);
  EXPECT_EQ(e.createdTitles(), (std::vector<std::string>{"Gain reset (1-2)", "Gain reset (1-2)"}));
}

}  // namespace
}  // namespace zun
