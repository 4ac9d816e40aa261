// A check box over the loopback instance, driven only by mouse events: its activity
// parameter is bound to the boolean audio parameter "bypass-enable", so a click reaches
// the audio side as one undo entry "<parameter name> change", and a value the audio side sets (an undo
// step) comes back to the box's look.

#include <gtest/gtest.h>

#include "CAppData.h"
#include "CAudioParamDef.h"
#include "CButton.h"
#include "CControlArray.h"
#include "CGlobalSettings.h"
#include "CParamBridge.h"
#include "CRunLoop.h"
#include "CSelector.h"
#include "CSharedAttribute.h"
#include "CUIParam.h"
#include "CValueList.h"
#include "TestTree.h"
#include "support/ControlsTestSupport.h"
#include "support/LoopInstance.h"
#include "palette/PaletteSupport.h"

namespace zun {
namespace {

constexpr const char* kBypass = "plugin.modMain.bypass-enable";

CObject* made(CObject* parent, const char* type, const char* name, test::CAttrList attrs,
              const std::function<void(CObject*)>& before = {}) {
  test::CChildWay way = test::madeWay();
  way.phaseOnSuccess = false;
  way.beforeChilds = before;
  return test::makeChild(parent, type, name, attrs, nullptr, way);
}

TEST(ControlsLoop, CheckBoxClickIsOneUndoEntryOnTheAudioSide) {
  test::LoopInstance in;
  auto* def = dynamic_cast<CAudioParamDef*>(CObject::sharedObject()->findObject(CString("audio.modMain.bypass-enable")));
  ASSERT_NE(def, nullptr);
  in.collector->acquireParam(CString(kBypass))->setDef(&def->info(), nullptr, nullptr);
  ASSERT_EQ(in.poll(), "");
  CObject* ui = in.client->getParent();
  made(ui, "ui:window-shared-data", "window-shared-data", {});
  test::addPalette(ui, {"Panel", "Button"});
  auto* bridge = dynamic_cast<CParamBridge*>(
      made(ui, "ui:param-bridge", "bypass-bridge", {{"interface-client", "^.client"}, {"param", kBypass}}));
  ASSERT_NE(bridge, nullptr);
  ASSERT_EQ(in.poll(), "");
  CObject* main = made(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "50"}});
  auto* box = dynamic_cast<CButton*>(made(
      main, "ui:button-base", "check", {{"placement", "left"}, {"width", "20"}, {"height", "20"}, {"is-checkbox", "true"}},
      [](CObject* b) {
        made(b, "ui:ui-param", "ui-param-activity", {{"bridge", "ui.bypass-bridge"}});
        made(b, "ui:view-command", "toggle",
             {{"on-event", "mouse-release"}, {"toggle-attr", "is-active"}, {"toggle-attr-target", "."}});
      }));
  ASSERT_NE(box, nullptr);
  ASSERT_EQ(in.poll(), "");
  ASSERT_NE(box->activityParam(), nullptr);
  const std::string name = test::str(bridge->info()->shownName());
  const int32_t before = in.client->undoLabels().count();

  CAttrMap click;
  click.findOrInsert(CString("x"))->value.setInt(3);
  ASSERT_EQ(test::takeMessage(box->runEvent(CString("mouse-press"), click)), "");
  ASSERT_EQ(test::takeMessage(box->runEvent(CString("mouse-release"), click)), "");
  EXPECT_EQ(in.poll(), "");
  EXPECT_TRUE(box->isActive());
  EXPECT_EQ(in.value(kBypass), 1.0);
  ASSERT_EQ(in.client->undoLabels().count(), before + 1);
  EXPECT_EQ(test::str(in.client->undoLabels().at(before)), name + " change");

  // Undo on the audio side: the box follows without writing again.
  in.client->setUndoHistoryPos(in.client->undoPosition() - 1);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.value(kBypass), 0.0);
  EXPECT_FALSE(box->isActive());
  EXPECT_EQ(in.client->undoLabels().count(), before + 1);
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

constexpr const char* kGain = "plugin.modMain.modOutGain.gain";

// The A/B pair over the loopback instance: a click exchanges the current values with the
// shadow preset on the audio side (copied from the start values first) and the second
// click brings them back.
TEST(ControlsLoop, ABClickSwapsTheValues) {
  test::LoopInstance in;
  CObject* ui = in.client->getParent();
  made(ui, "ui:window-shared-data", "window-shared-data", {});
  test::addPalette(ui, {"Panel", "ButtonAB", "Selection"});
  made(ui, "ui:plugin-control", "plugin-control", {{"interface-client", "ui.client"}, {"param-registry", "master"}});
  auto* gain = dynamic_cast<CParamBridge*>(
      made(ui, "ui:param-bridge", "gain-bridge", {{"interface-client", "^.client"}, {"param", kGain}}));
  ASSERT_EQ(in.poll(), "");
  ASSERT_NE(gain, nullptr);
  ASSERT_NE(gain->info(), nullptr);
  CObject* main = made(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "50"}});
  // Any owner of a UI parameter on the gain will do: a button.
  CObject* knob = made(main, "ui:button-base", "knob", {{"placement", "left"}, {"width", "10"}, {"height", "10"}},
                       [](CObject* k) { made(k, "ui:ui-param", "ui-param-activity", {{"bridge", "ui.gain-bridge"}}); });
  auto* knobParam = dynamic_cast<CUIParam*>(knob->findObject(CString(".ui-param-activity")));
  auto* ab = dynamic_cast<CButton*>(made(
      main, "ui:button-ab", "ab", {{"placement", "left"}, {"width", "36"}, {"height", "24"}}, [](CObject* b) {
        CObject* labels = made(b, "ui:view", "labels", {{"placement", "overlay"}});
        made(labels, "ui:view", "a", {{"placement", "left"}, {"width", "13"}});
        made(labels, "ui:view", "b", {{"placement", "right"}, {"width", "13"}});
      }));
  ASSERT_NE(ab, nullptr);
  ASSERT_NE(knobParam, nullptr);
  ASSERT_EQ(in.poll(), "");
  const double a = in.value(kGain);
  // The copy button's command: the shadow preset takes the current values.
  ASSERT_EQ(test::takeMessage(ui->findObject(CString(".plugin-control"))->runEvent(CString("on-copy"))), "");
  ASSERT_EQ(in.poll(), "");
  // A: the gain moved away from the shadow state.
  knobParam->beginChange(false, -1, nullptr, false);
  knobParam->setNormalizedValue(0, -1, CUIParam::CValueSet{{0.9}});
  knobParam->endChange(false);
  ASSERT_EQ(in.poll(), "");
  const double moved = in.value(kGain);
  ASSERT_NE(moved, a);
  CAttrMap click;
  click.findOrInsert(CString("x"))->value.setInt(3);
  for (double want : {a, moved}) {
    ASSERT_EQ(test::takeMessage(ab->runEvent(CString("mouse-press"), click)), "");
    ASSERT_EQ(test::takeMessage(ab->runEvent(CString("mouse-release"), click)), "");
    EXPECT_EQ(in.poll(), "");
    in.renderBlock();
    EXPECT_EQ(in.poll(), "");
    EXPECT_EQ(in.value(kGain), want);
  }
}

}  // namespace
}  // namespace zun

namespace zun {
namespace {

constexpr const char* kAlgo = "plugin.modMain.modSurgewinder.mainalgo";

// Runs an event with text data on an object; the first error line or "".
std::string send(CObject* o, const char* event, std::vector<std::pair<const char*, const char*>> data = {}) {
  CAttrMap map;
  for (const auto& [k, v] : data) map.findOrInsert(CString(k))->value.setFromString(CString(v));
  return test::takeMessage(o->runEvent(CString(event), map));
}

// A list button of three items, the object of a control array bound to the algorithm
// choice: the pop-up's pick and the wheel and side-button steps (wrapping at the ends)
// reach the audio side, and the button shows the value that came back. A pick is one undo
// entry; steps in a row merge into one. (The press that opens the pop-up needs a window:
// ControlsWindowTest.)
TEST(ControlsLoop, ListButtonPicksAndStepsReachTheAudioSide) {
  test::LoopInstance in;
  CObject* ui = in.client->getParent();
  test::loadControlTemplates(in.editorRoot);
  made(ui, "ui:window-shared-data", "window-shared-data", {});
  auto* settings = dynamic_cast<CGlobalSettings*>(made(ui, "ui:global-settings", "global-settings", {}));
  ASSERT_NE(settings, nullptr);
  settings->isMouseWheelOnLists = true;
  test::addPalette(ui, {"Panel", "Button"});
  auto* algorithms = dynamic_cast<CValueList*>(made(ui, "ui:value-list-manual", "algorithms", {}));
  ASSERT_NE(algorithms, nullptr);
  CStringList titles;
  for (const char* t : {"Legacy", "Precise", "Precise U"}) titles.add(CString(t));
  ASSERT_EQ(test::takeMessage(algorithms->setValues(titles)), "");
  made(ui, "ui:param-bridge", "algo-bridge", {{"interface-client", "^.client"}, {"param", kAlgo}});
  ASSERT_EQ(in.poll(), "");
  CObject* main = made(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "50"}});
  auto* array = dynamic_cast<CControlArray*>(
      made(main, "ui:control-array", "array",
           {{"placement", "top"}, {"width", "60"}, {"height", "20"}, {"interface-client", "ui.client"},
            {"object-tag", "test:list-cell"}, {"object-count", "1"}},
           [](CObject* a) { made(a, "ui:ui-param", "ui-param-values", {{"bridge", "ui.algo-bridge"}}); }));
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(in.poll(), "");
  ASSERT_EQ(array->objectCount(), 1);
  auto* button = dynamic_cast<CButton*>(array->object(0)->findObject(CString(".list")));
  ASSERT_NE(button, nullptr);
  auto settle = [&] {
    EXPECT_EQ(in.poll(), "");
    in.renderBlock();
    EXPECT_EQ(in.poll(), "");
  };
  // Start from the first algorithm.
  ASSERT_EQ(send(button, "popup-result", {{"index", "0"}}), "");
  settle();
  ASSERT_EQ(in.value(kAlgo), 0.0);
  ASSERT_EQ(button->getAttrInt("selected-item"), 0);

  // A click on a three-item list does not cycle it.
  ASSERT_EQ(send(button, "mouse-press", {{"x", "3"}}), "");
  ASSERT_EQ(send(button, "mouse-release", {{"x", "3"}}), "");
  settle();
  EXPECT_EQ(in.value(kAlgo), 0.0);

  struct Step {
    const char* what;
    const char* event;
    std::vector<std::pair<const char*, const char*>> data;
    double value;
    int32_t newEntries;
  } steps[] = {
      {"the pop-up's pick", "popup-result", {{"index", "2"}}, 2.0, 1},
      {"wheel down past the end", "mouse-wheel", {{"delta", "-1"}}, 0.0, 1},
      {"side button back past the start", "mouse-xbutton-release", {{"xbutton", "2"}}, 2.0, 0},
      {"side button forward", "mouse-xbutton-release", {{"xbutton", "1"}}, 0.0, 0},
      {"wheel up", "mouse-wheel", {{"delta", "1"}}, 2.0, 0},
      {"a pick after the steps", "popup-result", {{"index", "1"}}, 1.0, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const int32_t before = in.client->undoLabels().count();
    ASSERT_EQ(send(button, s.event, s.data), "");
    settle();
    EXPECT_EQ(in.value(kAlgo), s.value);
    EXPECT_EQ(in.client->undoLabels().count(), before + s.newEntries);
    EXPECT_EQ(button->getAttrInt("selected-item"), int32_t(s.value));
  }
}

// The stored-setting selectors of two editors on one instance: a click on a selector
// button of either editor stores its setting, and the other editor's selector follows.
TEST(ControlsLoop, SelectorClicksReachTheStoresAndASecondEditor) {
  test::LoopInstance in;
  test::LoopInstance::EditorTree second = in.joinEditor();
  struct Panel {
    CSelector* fps = nullptr;
    CSelector* phase = nullptr;
    CSelector* oversampling = nullptr;
    CSharedAttribute* fpsStore = nullptr;
    CSharedAttribute* phaseStore = nullptr;
    CSharedAttribute* oversamplingStore = nullptr;
  };
  auto build = [](CObject* root, CObject* ui) {
    test::loadControlTemplates(root);
    made(ui, "ui:window-shared-data", "window-shared-data", {});
    test::addPalette(ui, {"Panel", "Button"});
    Panel p;
    auto stored = [&](const char* name, const char* def) {
      return dynamic_cast<CSharedAttribute*>(made(
          ui, "core:shared-attribute", name, {{"storage-type", "global"}, {"attribute", name}, {"def-value", def}}));
    };
    p.fpsStore = stored("loop-fps", "30");
    p.phaseStore = stored("loop-phase", "0");
    p.oversamplingStore = stored("loop-oversampling", "0");
    auto list = [&](const char* name, std::vector<const char*> titles) {
      auto* l = dynamic_cast<CValueList*>(made(ui, "ui:value-list-manual", name, {}));
      CStringList v;
      for (const char* t : titles) v.add(CString(t));
      if (l) CError::free(l->setValues(v));
    };
    list("fps-titles", {"20", "30", "40", "50", "60"});
    list("phase-titles", {"Min-Phase", "Lin-Phase"});
    list("oversampling-titles", {"1X", "2X", "4X", "8X"});
    CObject* main = made(ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "300"}, {"height", "100"}});
    auto selector = [&](const char* type, const char* name, const char* titles, const char* store,
                        const char* value, const char* incr) {
      return dynamic_cast<CSelector*>(made(main, type, name,
                                           {{"button-tag", "ui:button"},
                                            {"run-event-params-tag", "ui:run-event-params"},
                                            {"param-data-tag", "ui:param"},
                                            {"view-command-tag", "ui:view-command"},
                                            {"button-width", "compact"},
                                            {"placement", "top"},
                                            {"width", "full-simple"},
                                            {"height", "30"},
                                            {"button-title-list", titles},
                                            {"shared-attribute", store},
                                            {"value", value},
                                            {"value-incr", incr},
                                            {"active-button", "-1"}}));
    };
    p.fps = selector("ui:selector-fps", "fps", "ui.fps-titles", "ui.loop-fps", "{*/ui.loop-fps loop-fps}", "0");
    p.phase = selector("ui:selector-shared-attr", "phase", "ui.phase-titles", "ui.loop-phase",
                       "{*/ui.loop-phase loop-phase}", "0");
    p.oversampling = selector("ui:selector-shared-attr", "oversampling", "ui.oversampling-titles",
                              "ui.loop-oversampling", "{*/ui.loop-oversampling loop-oversampling}", "-1");
    return p;
  };
  // Stores as an earlier session left them, before either editor opens.
  auto store = [](CSharedAttribute* s) {
    return test::text(CAppData::readString(s->store(), s->dataName(), CString("?")));
  };
  Panel first = build(in.editorRoot, in.client->getParent());
  ASSERT_NE(first.fps, nullptr);
  ASSERT_NE(first.oversampling, nullptr);
  for (auto [s, v] : {std::pair{first.fpsStore, "30"}, {first.phaseStore, "0"}, {first.oversamplingStore, "0"}})
    CAppData::writeString(s->store(), s->dataName(), CString(v), nullptr);
  CRunLoop::current()->runPending();
  Panel other = build(second.root, second.ui);
  ASSERT_NE(other.fps, nullptr);
  ASSERT_NE(other.oversampling, nullptr);
  ASSERT_EQ(in.poll(), "");
  ASSERT_EQ(test::LoopInstance::poll(second), "");
  auto actives = [](const Panel& p) {
    return std::vector<int32_t>{p.fps->activeIndex(), p.phase->activeIndex(), p.oversampling->activeIndex()};
  };
  EXPECT_EQ(actives(first), (std::vector<int32_t>{1, 0, 1}));
  EXPECT_EQ(actives(other), (std::vector<int32_t>{1, 0, 1}));

  auto click = [](CSelector* s, int32_t i) {
    CButton* b = s->button(i);
    std::string e = send(b, "mouse-press", {{"x", "1"}});
    if (e.empty()) e = send(b, "mouse-release", {{"x", "1"}});
    CRunLoop::current()->runPending();
    return e;
  };
  // The first editor: 60 fps, linear phase, 8X (index 3 stored as 2 with the increment).
  ASSERT_EQ(click(first.fps, 4), "");
  ASSERT_EQ(click(first.phase, 1), "");
  ASSERT_EQ(click(first.oversampling, 3), "");
  EXPECT_EQ(store(first.fpsStore), "60");
  EXPECT_EQ(store(first.phaseStore), "1");
  EXPECT_EQ(store(first.oversamplingStore), "2");
  EXPECT_EQ(actives(first), (std::vector<int32_t>{4, 1, 3}));
  EXPECT_EQ(actives(other), (std::vector<int32_t>{4, 1, 3}));
  // The second editor: 1X stores -1, and the first editor follows.
  ASSERT_EQ(click(other.oversampling, 0), "");
  EXPECT_EQ(store(first.oversamplingStore), "-1");
  EXPECT_EQ(first.oversampling->activeIndex(), 0);
  EXPECT_EQ(test::text(first.oversampling->button(0)->getAttrString("title")), "1X");
  second.root->destroy();
}

}  // namespace
}  // namespace zun
