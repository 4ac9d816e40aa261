// Over the loopback instance: a preset taken from one instance's current state, saved to
// a file through the file dialog, loaded into another instance's user bank and activated
// there gives that instance the same values; and a state switch on the host-offline
// parameter hides and shows a frame as the audio side changes it.

#include <gtest/gtest.h>

#include <filesystem>

#include "CAudioParamDef.h"
#include "CFileDialog.h"
#include "CParamBridge.h"
#include "CStateSwitch.h"
#include "CTextView.h"
#include "CTextWrapper.h"
#include "CUIParam.h"
#include "NSPanel.h"
#include "ScratchFolder.h"
#include "support/LoopInstance.h"
#include "palette/PaletteSupport.h"
#include "support/PresetRig.h"
#include "support/ViewTestSupport.h"

namespace zun {
namespace {

constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";
constexpr const char* kOffline = "plugin.modMain.host-offline";

using test::PresetRig;

struct Instance {
  test::LoopInstance in;
  CObject* ui = nullptr;
  CPresetManager* manager = nullptr;

  Instance() {
    test::preparePresetEditor(in.client->getParent());
    for (const char* name : {kWind, kOffline}) {
      std::string def = name;
      def.replace(0, std::string("plugin").size(), "audio");
      auto* d = dynamic_cast<CAudioParamDef*>(CObject::sharedObject()->findObject(CString(def.c_str())));
      EXPECT_NE(d, nullptr) << def;
      if (d) in.collector->acquireParam(CString(name))->setDef(&d->info(), nullptr, nullptr);
    }
    EXPECT_EQ(in.poll(), "");
    ui = in.client->getParent();
    test::make(ui, "ui:window-shared-data", "window-shared-data");
    test::computeDefaultColors(test::addPalette(ui, {"Panel", "Text", "Sel", "Button"}));
  }
  CPresetManager* open() {
    // The loopback instance names its master registry "master".
    manager = test::openManager(ui, "pm", {{"store-name", "loop-banks"}, {"param-registry", "master"}}, true, nullptr);
    EXPECT_EQ(in.poll(), "");  // the registry's updates
    return manager;
  }
  void select(CTextView* list, int32_t row) {
    list->getWrapper()->setSelectedParagraph(row);
    CError::free(list->sendEvent(CString("selected-paragraph-changed"), false));
  }
};

TEST(PresetLoop, APresetSavedInOneInstanceRestoresItsValuesInAnother) {
  if (!CFileDialog::global()) CFileDialog::startup();
  const test::CScratchFolder scratch("zunpresetloop");
  ASSERT_TRUE(scratch.made());
  const std::string folder = scratch.slashed();
  NSSavePanel::s_backend = [](const NSPanelStandInRequest&) { return NSPanelStandInAnswer{}; };

  Instance a;
  CParamBridge* bridge = dynamic_cast<CParamBridge*>(
      test::make(a.ui, "ui:param-bridge", "wind", {{"interface-client", "^.client"}, {"param", kWind}}));
  auto* owner = test::make(a.ui, "ptest:owner", "owner");
  auto* knob = dynamic_cast<CUIParam*>(test::make(owner, "ui:ui-param", "knob", {{"bridge", "ui.wind"}}));
  ASSERT_TRUE(bridge && knob);
  ASSERT_EQ(a.in.poll(), "");
  knob->beginChange(false, -1, nullptr, false);
  knob->setNormalizedValue(0, -1, CUIParam::CValueSet{{0.8}});
  knob->endChange(false);
  ASSERT_EQ(a.in.poll(), "");
  const double wanted = a.in.value(kWind, 0);

  CPresetManager* ma = a.open();
  ASSERT_NE(ma, nullptr);
  ASSERT_NE(ma->listenId(), CPresetManager::kNoListen);
  EXPECT_FALSE(ma->presetId().isEmpty());
  EXPECT_EQ(PresetRig::command(ma, "bank-add"), "");
  PresetRig::runPending();
  EXPECT_EQ(PresetRig::command(ma, "preset-add"), "");
  ASSERT_EQ(a.in.poll(), "");  // the answer
  ASSERT_EQ(ma->userBanks().count(), 1);
  ASSERT_EQ(ma->userBanks()[0]->count(), 1);
  PresetRig::runPending();
  static std::string g_path;
  g_path = folder + "taken.cpf";
  NSSavePanel::s_backend = [](const NSPanelStandInRequest&) { return NSPanelStandInAnswer{true, {g_path}}; };
  EXPECT_EQ(PresetRig::command(ma, "preset-save"), "");
  PresetRig::turns();
  ASSERT_TRUE(std::filesystem::exists(g_path));

  Instance b;
  EXPECT_NE(b.in.value(kWind, 0), wanted);
  CPresetManager* mb = b.open();
  ASSERT_NE(mb, nullptr);
  EXPECT_EQ(PresetRig::command(mb, "bank-add"), "");
  PresetRig::runPending();
  b.select(mb->bankList(), 3);
  EXPECT_EQ(PresetRig::presetRows(mb).size(), 0u);
  EXPECT_EQ(PresetRig::command(mb, "preset-load"), "");
  PresetRig::turns();
  PresetRig::runPending();
  ASSERT_EQ(PresetRig::presetRows(mb).size(), 1u);
  b.select(mb->presetList(), 0);
  EXPECT_EQ(PresetRig::command(mb, "preset-activate"), "");
  ASSERT_EQ(b.in.poll(), "");
  EXPECT_DOUBLE_EQ(b.in.value(kWind, 0), wanted);

  NSSavePanel::s_backend = nullptr;
}

TEST(PresetLoop, AStateSwitchFollowsTheHostOfflineParameter) {
  Instance a;
  test::make(a.ui, "ui:param-bridge", "host-offline-bridge", {{"interface-client", "^.client"}, {"param", kOffline}});
  CObject* main = test::make(a.ui, "ui:view", "main", {{"is-root-view", "true"}, {"width", "100"}, {"height", "50"}});
  CObject* frame = test::make(main, "ui:frame-base", "frame", {{"width", "40"}, {"height", "20"}});
  ASSERT_EQ(a.in.poll(), "");
  CObject* sw = nullptr;
  ASSERT_EQ(main->addChild(&sw, CString("ui:state-switch"), CString("switch"), false), nullptr);
  ASSERT_EQ(sw->init(), nullptr);
  CObject* state = nullptr;
  ASSERT_EQ(test::tryMake(state, sw, "ui:state-data", "offline",
                          {{"if", "ui.host-offline-bridge=0"}, {"state-target", "^frame"},
                           {"state-attrs", "is-hidden"}, {"is-hidden", "true"}}),
            nullptr);
  ASSERT_EQ(test::tryMake(state, sw, "ui:state-data", "online",
                          {{"state-target", "^frame"}, {"state-attrs", "is-hidden"}, {"is-hidden", "0"}}),
            nullptr);
  ASSERT_EQ(sw->initChilds(), nullptr);
  sw->setPhase(4);
  auto hidden = [&] { return frame->getAttrBool("is-hidden"); };
  EXPECT_TRUE(hidden());
  CAudioParam* offline = a.in.collector->acquireParam(CString(kOffline));
  for (double v : {1.0, 0.0, 1.0}) {
    offline->setValue(0, nullptr, nullptr, v);
    ASSERT_EQ(a.in.poll(), "");
    EXPECT_EQ(hidden(), v == 0.0) << v;
  }
}

}  // namespace
}  // namespace zun
