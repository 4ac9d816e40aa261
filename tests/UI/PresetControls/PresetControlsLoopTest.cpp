// Over the loopback instance with the product's master registry and factory bank: a
// change to the transient gain is undone through the history view's undo button and
// redone through a choice in its log, the buttons following the audio side's answers; the
// instance selector's arrows change the instance's program and the readout follows; a
// copy of the group controller lands in the audio side's values as one undo step.

#include <gtest/gtest.h>

#include <string>

#include "CAudioParamDef.h"
#include "CHistory.h"
#include "CInstancePresetSelector.h"
#include "CParamBridge.h"
#include "CParamGroupController.h"
#include "CReadOut.h"
#include "CValueList.h"
#include "CUIParam.h"
#include "support/LoopInstance.h"
#include "palette/PaletteSupport.h"
#include "support/PresetControlsRig.h"

namespace zun {
namespace {

using test::PresetControlsRig;

constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";

// The display part of a stored program name.
std::string shown(const CString& stored) {
  const std::string s = test::str(stored);
  const size_t colon = s.find(':');
  return colon == std::string::npos ? s : s.substr(colon + 1);
}

struct Loop {
  test::LoopInstance in{"client", true};
  CObject* ui = nullptr;
  CView* main = nullptr;
  CParamBridge* bridge = nullptr;
  CUIParam* knob = nullptr;

  Loop() {
    auto* def = dynamic_cast<CAudioParamDef*>(
        CObject::sharedObject()->findObject(CString("audio.modMain.modSurgewinder.surgewind")));
    EXPECT_NE(def, nullptr);
    if (def) in.collector->acquireParam(CString(kWind))->setDef(&def->info(), nullptr, nullptr);
    EXPECT_EQ(in.poll(), "");
    ui = in.client->getParent();
    test::make(ui, "ui:window-shared-data", "window-shared-data");
    test::addPalette(ui, {"Panel", "Button"});
    main = dynamic_cast<CView*>(
        PresetControlsRig::build(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "200"}, {"height", "60"}}));
    bridge = dynamic_cast<CParamBridge*>(
        test::make(ui, "ui:param-bridge", "wind", {{"interface-client", "^.client"}, {"param", kWind}}));
    auto* owner = test::make(ui, "ptest:owner", "owner");
    knob = dynamic_cast<CUIParam*>(test::make(owner, "ui:ui-param", "knob", {{"bridge", "ui.wind"}}));
    EXPECT_EQ(in.poll(), "");
  }
  void turn(double normalized) {
    knob->beginChange(false, -1, nullptr, false);
    knob->setNormalizedValue(0, -1, CUIParam::CValueSet{{normalized}});
    knob->endChange(false);
    EXPECT_EQ(in.poll(), "");
  }
};

TEST(PresetControlsLoop, TheHistoryUndoesAndRedoesOnTheAudioSide) {
  Loop l;
  auto* history = dynamic_cast<CHistory*>(PresetControlsRig::build(
      l.main, "ui:history", "history", {{"interface-client", "ui.client"}, {"is-log-enabled", "true"}}, [&](CObject* h) {
        PresetControlsRig::build(h, "ui:value-list-manual", "history-list", {{"mode", "manual"}});
        for (const char* b : {"button-undo", "button-redo", "button-select"})
          PresetControlsRig::build(h, "ui:button-base", b, {{"placement", "left"}, {"width", "20"}});
      }));
  ASSERT_NE(history, nullptr);
  ASSERT_EQ(l.in.poll(), "");
  const double before = l.in.value(kWind);
  l.turn(0.9);
  const double after = l.in.value(kWind);
  ASSERT_NE(after, before);
  const int32_t n = history->historyList()->items().count();
  ASSERT_GE(n, 2);
  EXPECT_EQ(test::str(history->historyList()->items().at(0)), "Undo history start");
  EXPECT_FALSE(history->undoButton()->getAttrBool("is-disabled"));
  EXPECT_TRUE(history->redoButton()->getAttrBool("is-disabled"));

  ASSERT_EQ(PresetControlsRig::event(history, "undo-clicked"), "");
  ASSERT_EQ(l.in.poll(), "");
  l.in.renderBlock();
  EXPECT_EQ(l.in.value(kWind), before);
  EXPECT_EQ(l.in.client->undoPosition(), uint32_t(n - 2));
  EXPECT_FALSE(history->redoButton()->getAttrBool("is-disabled"));
  EXPECT_EQ(history->selectButton()->getAttrInt("selected-item"), n - 2);

  // The log's last entry is the state after the change.
  ASSERT_EQ(PresetControlsRig::event(history, "popup-result", {{"index", std::to_string(n - 1)}}), "");
  ASSERT_EQ(l.in.poll(), "");
  l.in.renderBlock();
  EXPECT_EQ(l.in.value(kWind), after);
  EXPECT_TRUE(history->redoButton()->getAttrBool("is-disabled"));
}

TEST(PresetControlsLoop, TheInstanceSelectorsArrowsChangeTheProgram) {
  Loop l;
  CObject* frame = PresetControlsRig::build(l.main, "ui:view", "preset-name", {{"placement", "top"}, {"width", "100"}});
  auto* readout = dynamic_cast<CReadOut*>(PresetControlsRig::build(frame, "ui:readout", "readout", {{"is-read-only", "true"}}));
  auto* selector = dynamic_cast<CInstancePresetSelector*>(PresetControlsRig::build(
      l.main, "ui:instance-preset-selector", "presets",
      {{"interface-client", "ui.client"}, {"param-registry", "param-registry"},
       {"preset-name-readout", ".^.preset-name.readout"}}));
  ASSERT_TRUE(readout && selector);
  ASSERT_EQ(l.in.poll(), "");
  const int32_t count = selector->programNames().count();
  ASSERT_GE(count, 2);
  ASSERT_EQ(selector->currentIndex(), l.in.master->getCurrentProgram());
  const int32_t start = selector->currentIndex();
  EXPECT_EQ(test::str(readout->getAttrString("title")), shown(l.in.master->getCurrentProgramName()));

  ASSERT_EQ(PresetControlsRig::event(selector, "next-preset"), "");
  ASSERT_EQ(l.in.poll(), "");
  EXPECT_EQ(l.in.master->getCurrentProgram(), (start + 1) % count);
  EXPECT_EQ(selector->currentIndex(), (start + 1) % count);
  EXPECT_EQ(test::str(readout->getAttrString("title")), shown(l.in.master->getCurrentProgramName()));

  // Each step starts from the program the audio side last reported.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(PresetControlsRig::event(selector, "prev-preset"), "");
    ASSERT_EQ(l.in.poll(), "");
  }
  EXPECT_EQ(l.in.master->getCurrentProgram(), (start + count - 1) % count);
}

TEST(PresetControlsLoop, AGroupCopyIsOneUndoStepOnTheAudioSide) {
  Loop l;
  auto* selector = dynamic_cast<test::TestGroupSelector*>(test::make(l.ui, "ptest:group-selector", "groupsel"));
  auto* pc = dynamic_cast<CParamGroupController*>(PresetControlsRig::build(
      l.ui, "ui:param-group-controller", "param-group-controller",
      {{"group-selector", "ui.groupsel"}, {"interface-client", "ui.client"}},
      [&](CObject* c) { PresetControlsRig::build(c, "core:object", "item", {{"bridge", "ui.wind"}}); }));
  ASSERT_TRUE(selector && pc);
  l.turn(0.9);
  const double source = l.in.value(kWind, 0);
  ASSERT_NE(l.in.value(kWind, 1), source);
  const int32_t steps = l.in.client->undoLabels().count();
  selector->index = 1;
  ASSERT_EQ(PresetControlsRig::event(pc, "copy-group-from", {{"text", "Main;1"}}), "");
  ASSERT_EQ(l.in.poll(), "");
  l.in.renderBlock();
  EXPECT_EQ(l.in.value(kWind, 1), source);
  ASSERT_EQ(l.in.client->undoLabels().count(), steps + 1);
  const std::string title = test::str(l.in.client->undoLabels().at(steps));
  EXPECT_EQ(title.rfind("Group ", 0), 0u) << title;
  EXPECT_NE(title.find(" copy"), std::string::npos) << title;
}

}  // namespace
}  // namespace zun
