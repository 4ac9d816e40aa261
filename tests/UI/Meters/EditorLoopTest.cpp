// The editor's lists and selectors over one instance's audio end (the loopback's stand-in,
// its transport and the product's shared description): the group selector writes the
// instance's group parameter and falls back to the first active group when its group
// loses its channels; routing labels follow the routing parameters as routing presets
// from the stored system list are activated; a factory preset chosen in the preset list
// reaches the audio side; a control-array pick is one undo entry.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CAudioParamDef.h"
#include "CControlArray.h"
#include "CDynListPresets.h"
#include "CParamGroupSelector.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CValueListAudio.h"
#include "support/LoopInstance.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

const char* const kIoParams[] = {"in-routing", "grouping", "ms-pairs", "group-names",
                                 "in-channel-names"};

struct Editor {
  test::LoopInstance in;
  CObject* ui = nullptr;

  // productMaster: the instance's master registry is the product's, with its factory bank.
  explicit Editor(bool productMaster = false) : in("interface-client", productMaster) {
    test::ensureParamsTestTypes();
    // The routing registry as the product's description has it: names relative to
    // "plugin.modMain" (the stored routing presets name "io-params.in-routing").
    test::makeChild(in.root, "audio:param-registry", "param-registry-routing",
                    {{"param-collector", "param-collector"},
                     {"param-undo", "interface"},
                     {"id", "routing"},
                     {"hierarchy", "plugin.modMain"},
                     {"def-name-remap", "plugin=audio"}});
    // The instance bound its parameters already: give these their definitions as the
    // start-up binding does.
    define("plugin.modMain.groupsel", "audio.modMain.groupsel");
    for (const char* p : kIoParams)
      define((std::string("plugin.modMain.io-params.") + p).c_str(),
             (std::string("audio.modMain.io-params.") + p).c_str());
    ui = in.client->getParent();
    EXPECT_EQ(in.poll(), "");
    test::loadEditorTemplates(in.editorRoot);
    CObject* data = nullptr;
    CError::free(ui->addChild(&data, CString("ui:window-shared-data"),
                              CString("window-shared-data"), false));
    bridge("groupsel-bridge", "plugin.modMain.groupsel");
    for (const char* p : kIoParams)
      bridge((std::string(p) + "-bridge").c_str(),
             (std::string("plugin.modMain.io-params.") + p).c_str());
    EXPECT_EQ(in.poll(), "");
  }
  void define(const char* name, const char* defPath) {
    auto* def = dynamic_cast<CAudioParamDef*>(CObject::sharedObject()->findObject(CString(defPath)));
    ASSERT_NE(def, nullptr) << defPath;
    in.collector->acquireParam(CString(name))->setDef(&def->info(), nullptr, nullptr);
  }
  void bridge(const char* name, const char* param) {
    test::make(ui, "ui:param-bridge", name,
               {{"interface-client", "^.interface-client"}, {"param", param}});
  }
  // Delivers what the audio side sent, with the render blocks that take changes over.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(in.poll(), "");
      in.renderBlock();
    }
    EXPECT_EQ(in.poll(), "");
  }
  CValueListAudio* labels(const char* name, const char* mode, CObject* parent = nullptr) {
    return dynamic_cast<CValueListAudio*>(test::make(parent ? parent : ui, "ui:value-list", name,
                                                     {{"mode", "audio-routing-labels"},
                                                      {"routing-label-mode", mode},
                                                      {"group-selector", "ui.groupsel"},
                                                      {"ui-param-tag", "ui:ui-param"}}));
  }
  CParamGroupSelector* selector() {
    // The labels and the parameter come before the selector initialises its children.
    test::CChildWay way;
    way.beforeChilds = [&](CObject* o) {
      labels("active-groups-list", "active-groups", o);
      test::make(o, "ui:ui-param", "ui-param-group", {{"bridge", "ui.groupsel-bridge"}});
    };
    return dynamic_cast<CParamGroupSelector*>(
        test::makeChild(ui, "ui:param-group-selector", "groupsel",
                        {{"interface-client", "ui.interface-client"},
                         {"active-groups-list", ".active-groups-list"},
                         {"group-index", "0"}},
                        nullptr, way));
  }
  CDynListPresets* routingPresets() {
    return dynamic_cast<CDynListPresets*>(test::make(ui, "ui:dynlist-presets", "routing-presets",
                                                     {{"interface-client", "ui.interface-client"},
                                                      {"param-registry", "param-registry-routing"},
                                                      {"store-name", "routing-presets-sys"},
                                                      {"is-global-data", "true"},
                                                      {"is-mid-side", "true"}}));
  }
  void activate(CDynListPresets* p, int32_t index) {
    CAttrMap data;
    data.findOrInsert("index")->value.setInt(index);
    ASSERT_EQ(p->runEvent(CString("activate-preset"), data), nullptr);
    settle();
  }
};

std::vector<std::string> texts(const CStringList& l) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < l.count(); ++i) out.push_back(str(l.at(i)));
  return out;
}

TEST(EditorLoop, GroupSelectorWritesTheInstanceAndFallsBack) {
  Editor e;
  CParamGroupSelector* s = e.selector();
  e.settle();
  ASSERT_EQ(s->selectIndex(3), nullptr);
  e.settle();
  EXPECT_DOUBLE_EQ(e.in.value("plugin.modMain.groupsel"), 3.0);
  EXPECT_EQ(s->getGroupIndex(), 3);
  EXPECT_EQ(s->appliedIndex(), 3);
  // Group 3 loses its channels (6 and 7 go to group 0): the first active group is shown,
  // the parameter keeps its value.
  auto* grouping = dynamic_cast<CParamBridge*>(e.ui->findChild(CString("grouping-bridge")));
  ASSERT_NE(grouping, nullptr);
  const double none[] = {0.0, 0.0};
  grouping->setValues(0, 6, none);
  grouping->setValues(0, 7, none);
  e.settle();
  EXPECT_EQ(s->getGroupIndex(), 0);
  EXPECT_EQ(s->appliedIndex(), 0);
  EXPECT_DOUBLE_EQ(e.in.value("plugin.modMain.groupsel"), 3.0);
}

TEST(EditorLoop, RoutingLabelsFollowTheRoutingPresets) {
  Editor e;
  e.selector();
  CValueListAudio* full = e.labels("full-labels", "full");
  CValueListAudio* names = e.labels("names", "active-channel-names");
  CDynListPresets* presets = e.routingPresets();
  e.settle();
  ASSERT_NE(presets, nullptr);
  EXPECT_EQ(texts(full->items()), (std::vector<std::string>{"L[SUP]1[/SUP]", "R[SUP]2[/SUP]"}));
  e.activate(presets, 1);  // "Stereo Mid/Side"
  EXPECT_EQ(texts(full->items()),
            (std::vector<std::string>{"m(L & R)[SUP]1[/SUP]", "s(L & R)[SUP]2[/SUP]"}));
  e.activate(presets, 3);  // "Swap Left/Right"
  EXPECT_DOUBLE_EQ(e.in.value("plugin.modMain.io-params.in-routing"), 2.0);
  EXPECT_EQ(texts(full->items()), (std::vector<std::string>{"R[SUP]1[/SUP]", "L[SUP]2[/SUP]"}));
  EXPECT_EQ(texts(names->items()), (std::vector<std::string>{"R", "L"}));
  e.activate(presets, 2);  // "Dual Mono": channel 1 moves to group 1
  EXPECT_EQ(texts(full->items()), (std::vector<std::string>{"L[SUP]1[/SUP]"}));
}

// The product's factory bank, as its master registry loads it: the bank-mode preset list
// shows the factory presets; choosing one there sets its values on the audio side (one
// undo entry) and renames the current program, which the session-bank list follows.
TEST(EditorLoop, AFactoryPresetFromTheListReachesTheAudioSide) {
  Editor e(true);
  ASSERT_NE(e.in.master->factoryBank(), nullptr);
  auto* p = dynamic_cast<CDynListPresets*>(test::make(e.ui, "ui:dynlist-presets", "presets",
                                                      {{"interface-client", "ui.interface-client"},
                                                       {"param-registry", "param-registry"},
                                                       {"store-name", "factory-loop-banks"},
                                                       {"is-show-banks", "true"}}));
  ASSERT_NE(p, nullptr);
  e.settle();
  auto items = [&](int32_t listId) {
    CStringList out;
    p->getItems(listId, out);
    return texts(out);
  };
  EXPECT_EQ(items(0), (std::vector<std::string>{"Session Bank", "Factory ROM"}));
  const std::vector<std::string> factory = items(2);
  ASSERT_GE(factory.size(), 3u);
  EXPECT_EQ(factory[0], "Default");
  EXPECT_EQ(factory[1], "Drum Punch");
  EXPECT_EQ(factory[2], "Two-Band Punch");
  // The session bank starts as a copy of the factory bank, at its first program.
  EXPECT_EQ(items(1), factory);
  EXPECT_EQ(p->getActiveItem(1), 0);
  // The description's defaults before: not the preset's values.
  const char* const kAlgo = "plugin.modMain.modSurgewinder.mainalgo";
  const char* const kWind = "plugin.modMain.modSurgewinder.surgewind";
  const char* const kGain = "plugin.modMain.modOutGain.gain";
  ASSERT_NE(e.in.value(kAlgo), 1.0);
  const int32_t undoBefore = e.in.client->undoLabels().count();

  // "Drum Punch" (FactoryROM.txt): mainalgo 1, transient gain 4.5 dB, output gain -2 dB;
  // gains are held as factors, 10^(-2/20).
  CAttrMap pick;
  pick.findOrInsert("list-id")->value.setInt(2);
  pick.findOrInsert("index")->value.setInt(1);
  ASSERT_EQ(p->runEvent(CString("activate-preset"), pick), nullptr);
  e.settle();
  EXPECT_DOUBLE_EQ(e.in.value(kAlgo), 1.0);
  EXPECT_NEAR(e.in.value(kWind), std::pow(10.0, 4.5 / 20.0), 1e-12);
  EXPECT_NEAR(e.in.value(kGain), std::pow(10.0, -2.0 / 20.0), 1e-12);
  ASSERT_EQ(e.in.client->undoLabels().count(), undoBefore + 1);
  EXPECT_EQ(str(e.in.client->undoLabels().at(undoBefore)), "ROM preset activate");
  // The list follows: the current program now carries the preset's name.
  std::vector<std::string> session = factory;
  session[0] = "Drum Punch";
  EXPECT_EQ(items(1), session);
  EXPECT_EQ(p->getActiveItem(1), 0);
  EXPECT_EQ(items(2), factory);

  // An index past the bank changes nothing.
  pick.findOrInsert("index")->value.setInt(int32_t(factory.size()));
  ASSERT_EQ(p->runEvent(CString("activate-preset"), pick), nullptr);
  e.settle();
  EXPECT_DOUBLE_EQ(e.in.value(kAlgo), 1.0);
  EXPECT_EQ(e.in.client->undoLabels().count(), undoBefore + 1);
}

TEST(EditorLoop, AControlArrayPickIsOneUndoEntry) {
  Editor e;
  CObject* o = nullptr;
  CError* err = e.ui->addChild(&o, CString("ui:control-array"), CString("array"), false);
  for (auto [k, v] : {std::pair<const char*, const char*>{"is-root-view", "true"},
                      {"interface-client", "ui.interface-client"},
                      {"object-tag", "ctest:plain"},
                      {"object-count", "4"}})
    if (!err) err = o->setAttr(CString(k), CString(v), false);
  if (!err) err = o->init();
  if (!err) err = o->initAttrs();
  test::make(o, "ui:ui-param", "ui-param-values", {{"bridge", "ui.in-routing-bridge"}});
  if (!err) err = o->initChilds();
  ASSERT_EQ(err, nullptr) << str(CError::getText(err));
  o->setPhase(4);
  auto* a = dynamic_cast<CControlArray*>(o);
  e.settle();
  const int32_t before = e.in.client->undoLabels().count();
  CAttrMap pick;
  pick.findOrInsert("source")->value.setFromString(a->object(2)->getFullName());
  pick.findOrInsert("index")->value.setInt(5);
  pick.findOrInsert("combine-changes")->value.setFromString("true");
  ASSERT_EQ(a->runEvent(CString("popup-result"), pick), nullptr);
  e.settle();
  EXPECT_EQ(e.in.client->undoLabels().count(), before + 1);
  EXPECT_EQ(a->getObjectValue(2), 5);
}

}  // namespace
}  // namespace zun
