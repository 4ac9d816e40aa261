// A check box over the loopback instance, driven only by mouse events: its activity
// parameter is bound to the boolean audio parameter "bypass-enable", so a click reaches
// the audio side as one undo entry "<parameter name> change", and a value the audio side sets (an undo
// step) comes back to the box's look.

#include <gtest/gtest.h>

#include "CAudioParamDef.h"
#include "CButton.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "support/ControlsTestSupport.h"
#include "support/LoopInstance.h"

namespace zun {
namespace {

constexpr const char* kBypass = "plugin.modMain.bypass-enable";

CObject* made(CObject* parent, const char* type, const char* name, test::CAttrList attrs,
              const std::function<void(CObject*)>& before = {}) {
  CObject* o = nullptr;
  CError* e = parent->addChild(&o, CString(type), CString(name), false);
  for (const auto& [k, v] : attrs)
    if (!e) e = o->setAttr(CString(k), CString(v), false);
  if (!e) e = o->init();
  if (!e) e = o->initAttrs();
  if (!e && before) before(o);
  if (!e) e = o->initChilds();
  if (e) ADD_FAILURE() << name << ": " << test::takeMessage(e);
  if (o) o->setPhase(4);
  return o;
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
  const std::string name = test::str(bridge->info()->name);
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
