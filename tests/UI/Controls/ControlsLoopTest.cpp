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
