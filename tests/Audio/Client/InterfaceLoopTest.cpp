// An editor and the parameter end of one instance, built from the product's shared
// description, talking over the loopback transport: parameters, undo and redo, presets,
// banks and registries.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "support/LoopInstance.h"

namespace zun {
namespace {

using test::LoopInstance;

constexpr const char* kGain = "plugin.modMain.modOutGain.gain";

void change(LoopInstance& in, uint32_t listenId, double v, uint32_t undoId, uint32_t group = 0) {
  CAudioParamChange c;
  c.group = group;
  c.count = 1;
  c.values = &v;
  in.client->changeParam(listenId, c, undoId);
}

TEST(InterfaceLoop, AParameterChangesAndIsUndoneAndRedone) {
  LoopInstance in;
  EXPECT_EQ(in.poll(), "");
  test::ValueListener gain;
  const uint32_t id = in.client->listenParam(CString(kGain), &gain);
  EXPECT_EQ(in.poll(), "");
  ASSERT_EQ(gain.infos, 1);
  ASSERT_NE(gain.info, nullptr);
  EXPECT_NEAR(gain.info->maximum(0), std::pow(10.0, 12.0 / 20.0), 1e-4);  // +12 dB
  ASSERT_FALSE(gain.values.empty());
  EXPECT_EQ(gain.values[0], (std::pair<uint32_t, double>{kParamAllGroups, 1.0}));
  const size_t afterListen = gain.values.size();

  // An edit inside an undo data set holds a host gesture until the set is submitted.
  const uint32_t undo = in.client->createUndoData(CString("Gain"), false, ~0u);
  change(in, id, 2.0, undo);
  EXPECT_EQ(in.provider.gestures, 1);
  in.client->submitUndoData(undo, CString());
  EXPECT_EQ(in.provider.gestures, 0);
  EXPECT_EQ(in.value(kGain), 2.0);
  EXPECT_EQ(in.poll(), "");
  ASSERT_EQ(in.client->undoLabels().count(), 2);
  EXPECT_EQ(test::str(in.client->undoLabels().at(1)), "Gain");
  EXPECT_EQ(in.client->undoPosition(), 1u);

  in.client->setUndoHistoryPos(0);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.value(kGain), 1.0);
  EXPECT_EQ(in.client->undoPosition(), 0u);
  in.client->setUndoHistoryPos(1);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.value(kGain), 2.0);
  EXPECT_EQ(in.client->undoPosition(), 1u);

  // A change for group 2 and a reset of every group.
  change(in, id, 0.5, CParamInterfaceClient::kNoUndoData, 2);
  in.client->resetParam(id, -1, -1, CParamInterfaceClient::kNoUndoData, false);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(in.value(kGain, 2), 1.0);

  // Each update once and in order.
  const std::vector<std::pair<uint32_t, double>> since(gain.values.begin() + afterListen,
                                                       gain.values.end());
  // The reset leaves group 0 at the default and groups 1 and 2 without elements (read as
  // the default).
  using V = std::pair<uint32_t, double>;
  constexpr double kNone = test::ValueListener::kNoValue;
  EXPECT_EQ(since, (std::vector<V>{
                       {0, 2.0}, {0, 1.0}, {0, 2.0}, {2, 0.5}, {0, 1.0}, {1, kNone}, {2, kNone}}));

  // After the listen ends nothing more arrives for it.
  in.client->unlistenParam(id);
  const size_t before = gain.values.size();
  change(in, id, 1.5, CParamInterfaceClient::kNoUndoData);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(gain.values.size(), before);
}

TEST(InterfaceLoop, PresetsBanksAndRegistries) {
  LoopInstance in;
  EXPECT_EQ(in.poll(), "");
  test::ValueListener gain;
  const uint32_t gainId = in.client->listenParam(CString(kGain), &gain);
  test::RecordingRegistryListener master, routing;
  uint32_t masterId = 0, routingId = 0;
  in.client->listenRegistry(CString("master"), &master, &masterId);
  in.client->listenRegistry(CString("routing"), &routing, &routingId);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(master.calls, (std::vector<std::string>{"listen", "registry", "registry"}));
  EXPECT_TRUE(master.factory);  // the factory names come second
  EXPECT_EQ(master.registryId, "master");
  EXPECT_EQ(routing.calls, (std::vector<std::string>{"listen", "registry"}));
  EXPECT_EQ(routing.registryId, "routing");
  EXPECT_EQ(routing.program, 0xFFFFFFFFu);
  EXPECT_TRUE(routing.names.empty());

  // Capture the current program at +6 dB (linear 2), move away, activate the capture again.
  change(in, gainId, 2.0, CParamInterfaceClient::kNoUndoData);
  in.client->requestPreset(masterId, 11, false, -1, CParamInterfaceClient::kAllPresetGroups);
  EXPECT_EQ(in.poll(), "");
  ASSERT_FALSE(master.calls.empty());
  EXPECT_EQ(master.calls.back().rfind("preset", 0), 0u);
  EXPECT_EQ(master.tag, 11u);
  const CAudioPreset six = master.lastPreset;
  change(in, gainId, 0.5, CParamInterfaceClient::kNoUndoData);
  EXPECT_EQ(in.value(kGain), 0.5);
  EXPECT_TRUE(in.client->activatePreset(masterId, six, CParamInterfaceClient::kAllPresetGroups));
  EXPECT_EQ(in.value(kGain), 2.0);

  // The session bank.
  in.client->requestBank(masterId, 12, false);
  EXPECT_EQ(in.poll(), "");
  EXPECT_EQ(master.calls.back(), "bank Session Bank");
  EXPECT_EQ(master.tag, 12u);
  ASSERT_EQ(master.lastBank.size(), 1u);

  // Renaming the program reaches the listener as new session names.
  master.calls.clear();
  in.client->renamePreset(masterId, 0, CString("Punchy"));
  in.client->setCurrentProgram(masterId, 0);
  EXPECT_EQ(in.poll(), "");
  ASSERT_FALSE(master.calls.empty());
  EXPECT_FALSE(master.factory);
  ASSERT_EQ(master.names.size(), 1u);
  EXPECT_NE(master.names[0].find("Punchy"), std::string::npos);
  EXPECT_EQ(master.program, 0u);

  // Default preset, and the shadow preset of A/B comparison.
  in.client->setDefaultPreset(masterId, six);
  change(in, gainId, 1.5, CParamInterfaceClient::kNoUndoData);
  in.client->activateDefaultPreset(masterId);
  EXPECT_EQ(in.value(kGain), 2.0);
  in.client->updateShadowPreset(masterId);
  change(in, gainId, 0.75, CParamInterfaceClient::kNoUndoData);
  in.client->exchangeShadowPreset(masterId);
  EXPECT_EQ(in.value(kGain), 2.0);
  in.client->exchangeShadowPreset(masterId);
  EXPECT_EQ(in.value(kGain), 0.75);
  EXPECT_EQ(in.poll(), "");

  // Every value the editor saw, in order, ends where the audio side is.
  ASSERT_FALSE(gain.values.empty());
  EXPECT_EQ(gain.values.back().second, 0.75);

  // Another client's ids are refused: nothing changes.
  in.client->unlistenRegistry(routingId);
  master.calls.clear();
  routing.calls.clear();
  in.client->renamePreset(routingId, 0, CString("x"));
  EXPECT_EQ(in.poll(), "");
  EXPECT_TRUE(routing.calls.empty());
}

}  // namespace
}  // namespace zun
