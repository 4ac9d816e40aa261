// The parameter readout over a real audio side: the text it shows (the parameter's,
// "default-value", the default parameter's), the disabled state, typed commits as one
// undo entry (and none for the text already shown), and the mouse gestures it hands to
// its drag controller.

#include <gtest/gtest.h>

#include <cmath>

#include "CClipboard.h"
#include "CReadOut.h"
#include "CParamBridge.h"
#include "CReadOutAlt.h"
#include "CUIParam.h"
#include "CUIParamController.h"
#include "CWindowSharedData.h"
#include "EditorInput.h"
#include "support/TextControlsFixture.h"

namespace zun {
namespace {

using test::CAttrs;
using test::text;

constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";

struct ReadOutLoop : test::CTextLoop {
  CReadOut* readout(CAttrs attrs, const char* name = "readout") {
    attrs.push_back({"ui-param-tag", "ui:ui-param"});
    return dynamic_cast<CReadOut*>(make(main, "ui:readout", name, attrs));
  }
  std::string title(CReadOut* r) { return text(r->getAttrString("title")); }
  // The user's edit: the first paragraph becomes typed, then the view reports the change.
  std::string type(CReadOut* r, const char* typed) {
    CError::free(r->setAttrLiteral(CString("title"), CString(typed), true));
    std::string error = test::takeMessage(r->onTextChanged());
    const std::string polled = in.poll();
    return error + polled;
  }
};

TEST(ReadOut, ShownTextAndDisabledState) {
  ReadOutLoop t;
  struct Case {
    const char* name;
    CAttrs attrs;
    const char* title;
    bool disabled;
  } cases[] = {
      {"parameter text", {{"bridge", "ui.wind-bridge"}}, "6.0", false},
      {"no parameter: default value", {{"default-value", "n/a"}}, "n/a", true},
      // A field to type into: what is typed becomes its title.
      {"no parameter, taking the key focus", {{"default-value", "n/a"}, {"is-focusable", "true"}}, "n/a", false},
      {"inactive parameter: default value", {{"bridge", "ui.none-bridge"}, {"default-value", "--"}}, "--", true},
      {"inactive parameter: default parameter's text",
       {{"bridge", "ui.none-bridge"}, {"bridge-def", "ui.wind-bridge"}},
       "6.0",
       true},
      {"element -1", {{"bridge", "ui.wind-bridge"}, {"element", "-1"}, {"default-value", "x"}}, "x", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    CReadOut* r = t.readout(c.attrs, ("r" + std::to_string(n++)).c_str());
    ASSERT_NE(r, nullptr) << c.name;
    EXPECT_EQ(t.title(r), c.title) << c.name;
    EXPECT_EQ(r->isDisabled(), c.disabled) << c.name;
  }
}

TEST(ReadOut, TypedCommitsAreOneUndoEntryEach) {
  ReadOutLoop t;
  CReadOut* r = t.readout({{"bridge", "ui.wind-bridge"}, {"default-value", "-2"}});
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(t.title(r), "6.0");
  const int32_t before = t.undoCount();

  // The text already shown writes nothing.
  EXPECT_EQ(t.type(r, "6.0"), "");
  EXPECT_EQ(t.undoCount(), before);
  EXPECT_EQ(t.title(r), "6.0");

  // A new text: one change, one undo entry, the parameter's own text shown.
  EXPECT_EQ(t.type(r, "3"), "");
  EXPECT_EQ(t.undoCount(), before + 1);
  // The audio side holds the linear factor of the typed decibels.
  EXPECT_NEAR(t.in.value(kWind), std::pow(10.0, 3.0 / 20.0), 1e-12);
  EXPECT_EQ(t.title(r), "3.0");
  EXPECT_EQ(text(r->valueText()), "3.0");

  // An empty text writes "default-value".
  EXPECT_EQ(t.type(r, ""), "");
  EXPECT_EQ(t.undoCount(), before + 2);
  EXPECT_NEAR(t.in.value(kWind), std::pow(10.0, -2.0 / 20.0), 1e-12);
  EXPECT_EQ(t.title(r), "-2.0");

  // An undo on the audio side comes back as the shown text.
  t.in.client->setUndoHistoryPos(t.in.client->undoPosition() - 1);
  EXPECT_EQ(t.in.poll(), "");
  EXPECT_EQ(t.title(r), "3.0");
}

TEST(ReadOut, WithoutParameterATypedTextIsTheTitle) {
  ReadOutLoop t;
  CReadOut* plain = t.readout({{"default-value", "d"}}, "plain");
  EXPECT_EQ(t.type(plain, "typed"), "");
  EXPECT_EQ(t.title(plain), "typed");
  EXPECT_EQ(plain->valueParam(), nullptr);
}

TEST(ReadOut, ElementChangesOnlyWhenDifferent) {
  ReadOutLoop t;
  CReadOut* r = t.readout({{"bridge", "ui.wind-bridge"}});
  ASSERT_EQ(r->element(), 0);
  CError::free(r->setAttrLiteral(CString("title"), CString("stale"), true));
  // The same element: nothing recomputed.
  EXPECT_EQ(test::takeMessage(r->setAttrInt(CString("element"), 0, true)), "");
  EXPECT_EQ(t.title(r), "stale");
  EXPECT_EQ(test::takeMessage(r->setAttrInt(CString("element"), -1, true)), "");
  EXPECT_TRUE(r->isDisabled());
  EXPECT_EQ(test::takeMessage(r->setAttrInt(CString("element"), 0, true)), "");
  EXPECT_FALSE(r->isDisabled());
  EXPECT_EQ(t.title(r), "6.0");
}

// A press, a move 10 points up, a release and a wheel notch down, through the drag
// engine paced by its update timer: the drag raises the gain by ten drag steps as one
// undo entry (unless dragging is disabled), the notch lowers it by one wheel step as an
// undo entry (merged with an earlier notch's).
TEST(ReadOut, GesturesDriveTheGainThroughTheDragEngine) {
  ReadOutLoop t;
  t.make(t.ui, "ui:global-settings", "global-settings",
         {{"drag-precision", "0.8"}, {"mouse-wheel-precision", "0.5"}});
  auto* data = dynamic_cast<CWindowSharedData*>(t.ui->findObject(CString("ui.window-shared-data")));
  ASSERT_NE(data, nullptr);
  const double dragStep = 0.05 * std::pow(0.02, 0.8), wheelStep = 0.2 * std::pow(0.025, 0.5);
  struct Case {
    const char* name;
    const char* dragDisabled;
    double dragSteps;
    int32_t dragUndos, notchUndos;
  } cases[] = {
      {"drag enabled", "false", 10.0, 1, 1},
      // This notch merges into the entry of the previous one (same element).
      {"drag disabled keeps the wheel", "true", 0.0, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    CReadOut* r = t.readout({{"bridge", "ui.wind-bridge"},
                             {"needs-ui-param-controller", "true"},
                             {"ui-param-controller-tag", "ui:ui-param-controller"},
                             {"is-vertical-controller", "true"},
                             {"update-fps", "30"},
                             {"is-ui-param-controller-drag-disabled", c.dragDisabled}},
                            ("g" + std::to_string(n++)).c_str());
    ASSERT_NE(r, nullptr);
    CUIParamController* controller = r->controller();
    ASSERT_NE(controller, nullptr) << c.name;
    EXPECT_EQ(controller->uiParam(), r->valueParam()) << c.name;
    EXPECT_TRUE(controller->getAttrBool("is-vertical")) << c.name;
    EXPECT_DOUBLE_EQ(controller->getAttrDouble("update-fps"), 30.0) << c.name;
    CUIParam* p = r->valueParam();
    const double start = p->getNormalizedValue(0, -1).v[0];
    const int32_t undos = t.undoCount();
    const auto at = [&](double y) { test::pointerAt(data->hid, 50.0, y); };
    at(100.0);
    EXPECT_EQ(test::CControlTree::run(r, "mouse-press", {{"x", "2"}, {"y", "2"}}), "") << c.name;
    at(90.0);
    EXPECT_EQ(test::CControlTree::run(r, "mouse-move", {{"x", "2"}, {"y", "2"}}), "") << c.name;
    EXPECT_EQ(test::CControlTree::run(r, "mouse-release", {{"x", "2"}, {"y", "2"}}), "") << c.name;
    EXPECT_FALSE(controller->isDragging()) << c.name;
    const double dragged = p->getNormalizedValue(0, -1).v[0];
    EXPECT_NEAR(dragged, start + c.dragSteps * dragStep, 1e-9) << c.name;
    // The drag's own entry (one for the whole gesture) comes before the notch.
    EXPECT_EQ(t.in.poll(), "") << c.name;
    EXPECT_EQ(t.undoCount(), undos + c.dragUndos) << c.name;
    EXPECT_EQ(test::CControlTree::run(r, "mouse-wheel", {{"delta", "-1"}}), "") << c.name;
    EXPECT_EQ(t.in.poll(), "") << c.name;
    EXPECT_NEAR(p->getNormalizedValue(0, -1).v[0], dragged - wheelStep, 1e-9) << c.name;
    EXPECT_EQ(t.undoCount(), undos + c.dragUndos + c.notchUndos) << c.name;
    EXPECT_EQ(t.lastUndo(), "Transient gain change (1)") << c.name;
    p->resetToDefault(0, false, false, -1, -1);
    EXPECT_EQ(t.in.poll(), "") << c.name;
  }
}

TEST(ReadOut, AControllerTemplateOfAnotherClassGivesNoController) {
  ReadOutLoop t;
  CReadOut* r = t.readout({{"bridge", "ui.wind-bridge"},
                           {"needs-ui-param-controller", "true"},
                           {"ui-param-controller-tag", "ui:value-list-manual"}});
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->controller(), nullptr);
  EXPECT_EQ(test::CControlTree::run(r, "mouse-wheel", {{"delta", "1"}}), "");
}

// The edit box bound to the same gain: an edit is committed when the focus leaves, as one
// undo entry; a paste writes at once; an empty edit writes "default-value".
TEST(ReadOutAltLoop, CommitsThroughItsParameter) {
  test::CTextLoop t;
  auto* box = dynamic_cast<CReadOutAlt*>(t.make(t.main, "ui:readout-alt", "box",
                                               {{"bridge", "ui.wind-bridge"},
                                                {"ui-param-tag", "ui:ui-param"},
                                                {"accept-chars", "0123456789.-"},
                                                {"default-value", "-4"}}));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isDisabled());
  EXPECT_EQ(text(box->text), "6.0");
  const int32_t before = t.undoCount();
  auto edit = [&](const char* typed) {
    EXPECT_EQ(test::CControlTree::run(box, "focus", {{"is-tab", "1"}}), "");
    for (const char* p = typed; *p; ++p)
      EXPECT_EQ(test::CControlTree::run(box, "key-press", {{"keycode", std::to_string(int(*p))}}), "");
    if (!*typed) {
      EXPECT_EQ(test::CControlTree::run(box, "key-press", {{"keycode", std::to_string(CReadOutAlt::kKeyDelete)}}), "");
    }
    EXPECT_EQ(test::CControlTree::run(box, "blur"), "");
    EXPECT_EQ(t.in.poll(), "");
  };
  // Retyping the shown text commits nothing.
  edit("6.0");
  EXPECT_EQ(t.undoCount(), before);
  edit("3");
  EXPECT_EQ(t.undoCount(), before + 1);
  // The audio side's entry is titled by the parameter's name.
  ASSERT_NE(box->param, nullptr);
  EXPECT_EQ(t.lastUndo(), text(box->param->bridge()->info()->shownName()) + " change (1)");
  EXPECT_NEAR(t.in.value(kWind), std::pow(10.0, 3.0 / 20.0), 1e-12);
  EXPECT_EQ(text(box->text), "3.0");
  edit("");
  EXPECT_EQ(t.undoCount(), before + 2);
  EXPECT_EQ(text(box->text), "-4.0");

  CClipboard::setText(CString("1.5 dB"));
  EXPECT_EQ(test::CControlTree::run(box, "paste"), "");
  EXPECT_EQ(t.in.poll(), "");
  EXPECT_EQ(t.undoCount(), before + 3);
  EXPECT_NEAR(t.in.value(kWind), std::pow(10.0, 1.5 / 20.0), 1e-12);
  EXPECT_EQ(text(box->text), "1.5");
}

}  // namespace
}  // namespace zun
