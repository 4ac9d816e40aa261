// The multi-change display over a real audio side: one line per active group with the
// gain's text in that group, lines made from the template, hidden and released when
// fewer, placed over its owner inside the window; showing it sets the view state and the
// drag engine's all-groups flag once.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CMultiChangeDisplay.h"
#include "CReadOut.h"
#include "CRunLoop.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CValueList.h"
#include "CViewStateData.h"
#include "CWindowSharedData.h"
#include "EditorInput.h"
#include "support/TextControlsFixture.h"

namespace zun {
namespace {

using test::text;

struct Display {
  Display() {
    owner = dynamic_cast<CReadOut*>(t.make(t.main, "ui:readout", "knob",
                                           {{"placement", "left"}, {"width", "40"}, {"height", "40"},
                                            {"bridge", "ui.wind-bridge"}, {"ui-param-tag", "ui:ui-param"},
                                            {"needs-ui-param-controller", "true"},
                                            {"ui-param-controller-tag", "ui:ui-param-controller"}}));
    display = dynamic_cast<CMultiChangeDisplay*>(
        t.make(owner, "ui:multichange-display", "multichange-display",
               {{"placement", "overlay"}, {"width", "compact"}, {"height", "compact"}, {"owner-path", "^"},
                {"ui-param-controller-path", "^ui-param-controller"}, {"active-audio-groups", ".active-audio-groups"},
                {"multichange-item-tag", "ui:multichange-display-item"}, {"offset-y", "-50"}}));
    t.make(display, "ui:view-state", "show", {{"state-name", "show"}, {"state-attrs", "opacity"}, {"opacity", "1.0"}});
    groups = dynamic_cast<CValueList*>(t.make(display, "ui:value-list-manual", "active-audio-groups", {}));
    items = dynamic_cast<CView*>(t.make(display, "ui:view", "items", {{"placement", "top"}, {"width", "compact"}, {"height", "compact"}}));
  }
  void setGroups(const std::vector<const char*>& entries) {
    CStringList v;
    for (const char* e : entries) v.add(CString(e));
    ASSERT_EQ(groups->setValues(v), nullptr);
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    for (CObject* c : items->getChildren())
      if (!c->getAttrBool("is-hidden"))
        out.push_back(text(c->getAttrString("group-name")) + "=" + text(c->getAttrString("value")));
    return out;
  }
  test::CTextLoop t;
  CReadOut* owner = nullptr;
  CMultiChangeDisplay* display = nullptr;
  CValueList* groups = nullptr;
  CView* items = nullptr;
};

TEST(MultiChangeDisplay, CollectsOneLinePerGroupEntry) {
  Display d;
  ASSERT_NE(d.display, nullptr);
  // Group 1 (the second) at -3 dB.
  CUIParam* p = d.owner->valueParam();
  p->beginChange(false, CUIParam::kNoMerge, nullptr, false);
  p->setValue(0, 1, CUIParam::CValueSet{{std::pow(10.0, -3.0 / 20.0)}});
  p->endChange(false);
  ASSERT_EQ(d.t.in.poll(), "");
  struct Case {
    std::vector<const char*> entries;
    std::vector<std::string> names, values;
  } cases[] = {
      {{"Main;1", "Side;2"}, {"Main", "Side"}, {"6.0", "-3.0"}},
      // "x" is no number: group -1, the parameter's current group (0).
      {{"Main;x"}, {"Main"}, {"6.0"}},
      {{"NoGroup", "a;1;b", "Side;2"}, {"Side"}, {"-3.0"}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    d.setGroups(c.entries);
    CStringList names, values;
    ASSERT_EQ(d.display->collectItems(names, values), nullptr);
    std::vector<std::string> n, v;
    for (int32_t i = 0; i < names.count(); ++i) n.push_back(text(names.at(i)));
    for (int32_t i = 0; i < values.count(); ++i) v.push_back(text(values.at(i)));
    EXPECT_EQ(n, c.names);
    EXPECT_EQ(v, c.values);
  }
}

TEST(MultiChangeDisplay, ShowSetsTheStateAndTheFlagOnce) {
  Display d;
  CUIParamController* controller = d.owner->controller();
  ASSERT_NE(controller, nullptr);
  d.setGroups({"Main;1", "Side;2"});
  // Hidden: updateItems makes no lines.
  ASSERT_EQ(d.display->updateItems(), nullptr);
  EXPECT_TRUE(d.lines().empty());
  ASSERT_EQ(d.display->show(false), nullptr);
  EXPECT_FALSE(controller->isMultiGroupEdit());

  ASSERT_EQ(d.display->show(true), nullptr);
  ASSERT_EQ(d.display->show(true), nullptr);
  EXPECT_TRUE(d.display->shown);
  EXPECT_TRUE(controller->isMultiGroupEdit());
  ASSERT_NE(d.display->getStateData(), nullptr);
  EXPECT_NE(d.display->getStateData()->activeStates.find(CString("show")), nullptr);
  ASSERT_EQ(d.display->show(false), nullptr);
  EXPECT_FALSE(controller->isMultiGroupEdit());
  EXPECT_EQ(d.display->getStateData()->activeStates.find(CString("show")), nullptr);
}

TEST(MultiChangeDisplay, LinesFollowTheGroups) {
  Display d;
  ASSERT_EQ(d.display->show(true), nullptr);
  d.setGroups({"A;1", "B;2", "C;3"});
  ASSERT_EQ(d.display->updateItems(), nullptr);
  EXPECT_EQ(d.lines(), (std::vector<std::string>{"A=6.0", "B=6.0", "C=6.0"}));
  CObject* third = d.items->getChildren()[2];
  const std::string thirdName = text(third->getFullName());

  // Two groups: the third line is hidden, then released.
  d.setGroups({"A;1", "B;2"});
  ASSERT_EQ(d.display->updateItems(), nullptr);
  EXPECT_EQ(d.lines(), (std::vector<std::string>{"A=6.0", "B=6.0"}));
  CRunLoop::current()->runPending();
  EXPECT_EQ(d.items->getChildren().count(), 2);

  // Three again: a new line from the template.
  d.setGroups({"A;1", "B;2", "D;4"});
  ASSERT_EQ(d.display->updateItems(), nullptr);
  EXPECT_EQ(d.lines(), (std::vector<std::string>{"A=6.0", "B=6.0", "D=6.0"}));
  EXPECT_EQ(d.items->getChildren().count(), 3);

  // The vertical offset is the display's own, at the window's scale.
  ASSERT_EQ(test::takeMessage(d.display->setAttr(CString("offset-y"), CString("-62"), true)), "");
  EXPECT_DOUBLE_EQ(d.display->offsetY, -62.0);
}

// A drag on the readout through its drag engine: while the display is shown the change
// reaches every group of the display's list by the same normalised amount (group 1 from
// -3 dB), hidden only the current group; either way one undo entry.
TEST(MultiChangeDisplay, AllGroupsDragThroughTheReadout) {
  struct Case {
    const char* name;
    bool shown;
    bool otherMoves;
  } cases[] = {{"shown", true, true}, {"hidden", false, false}};
  for (const Case& c : cases) {
    Display d;
    d.t.make(d.t.ui, "ui:global-settings", "global-settings", {{"drag-precision", "0.8"}});
    auto* data = dynamic_cast<CWindowSharedData*>(d.t.ui->findObject(CString("ui.window-shared-data")));
    ASSERT_NE(data, nullptr);
    CUIParam* p = d.owner->valueParam();
    p->beginChange(false, CUIParam::kNoMerge, nullptr, false);
    p->setValue(0, 1, CUIParam::CValueSet{{std::pow(10.0, -3.0 / 20.0)}});
    p->endChange(false);
    ASSERT_EQ(d.t.in.poll(), "");
    d.setGroups({"Main;1", "Side;2"});
    ASSERT_EQ(d.display->show(c.shown), nullptr);
    const double current = p->getNormalizedValue(0, 0).v[0], other = p->getNormalizedValue(0, 1).v[0];
    const int32_t undos = d.t.undoCount();
    // The readout's engine is horizontal: rightward travel raises.
    const auto at = [&](double x) { test::pointerAt(data->hid, x, 20.0); };
    at(100.0);
    ASSERT_EQ(test::CControlTree::run(d.owner, "mouse-press", {{"x", "2"}, {"y", "2"}}), "") << c.name;
    at(110.0);
    ASSERT_EQ(test::CControlTree::run(d.owner, "mouse-move", {{"x", "2"}, {"y", "2"}}), "") << c.name;
    ASSERT_EQ(test::CControlTree::run(d.owner, "mouse-release", {{"x", "2"}, {"y", "2"}}), "") << c.name;
    ASSERT_EQ(d.t.in.poll(), "") << c.name;
    const double step = 10.0 * 0.05 * std::pow(0.02, 0.8);
    EXPECT_NEAR(p->getNormalizedValue(0, 0).v[0], current + step, 1e-9) << c.name;
    EXPECT_NEAR(p->getNormalizedValue(0, 1).v[0], other + (c.otherMoves ? step : 0.0), 1e-9) << c.name;
    EXPECT_EQ(d.t.undoCount(), undos + 1) << c.name;
  }
}

TEST(MultiChangeDisplay, PlacementKeepsItInsideTheWindow) {
  struct Case {
    const char* name;
    double ownerX, ownerW, w, W, x;
  } cases[] = {
      {"centred over the owner", 100, 40, 60, 400, -10},
      {"at the left edge", 0, 40, 60, 400, 0},
      {"wider than the window", 100, 40, 500, 400, -100},
      {"owner at the right edge", 370, 30, 60, 400, -30},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CMultiChangeDisplay::placeX(c.ownerX, c.ownerW, c.w, c.W), c.x) << c.name;
}

}  // namespace
}  // namespace zun
