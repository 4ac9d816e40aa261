// The editor side's parameter client: request framing, listen ids, dispatch of updates to
// the listeners, the undo history cache and the checks made before sending.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CAudioPreset.h"
#include "CError.h"
#include "CWriteSeqBuffer.h"
#include "support/InterfaceTestSupport.h"

namespace zun {
namespace param_interface_client_test {

using test::Bytes;
using test::ClientFixture;

template <typename F>
std::vector<uint8_t> written(F write) {
  CWriteSeqBuffer out;
  CError* e = write(out);
  EXPECT_EQ(e, nullptr);
  CError::free(e);
  CByteBuffer b;
  out.copyTo(b);
  return test::bytesOf(b);
}

CAudioPreset punchPreset() {
  CAudioPreset p;
  p.name = CString("Punch");
  CByteBuffer value;
  value.resize(3);
  value.data()[0] = 1;
  p.values.findOrInsert(CString("gain"))->value = value;
  return p;
}

// Change-record wire form, written field by field.
Bytes& changeRecord(Bytes& b, uint32_t group, uint32_t first, std::vector<double> values) {
  b.u32(group).u32(first).u32(uint32_t(values.size())).u32(0).u32(1).u32(0).u32(0).u32(0);
  for (double v : values) b.f64(v);
  return b;
}

std::string firstLine(CError* e) {
  std::string s = e ? test::str(e->lines().at(0)) : std::string();
  CError::free(e);
  return s;
}

TEST(ParamInterfaceClient, EveryRequestIsFramedByteForByte) {
  constexpr uint32_t kFirstId = 2 * 65536 + 1;  // client 2, first of each kind
  const CAudioPreset preset = punchPreset();
  const std::vector<uint8_t> presetBytes =
      written([&](COutputStream& out) { return preset.save(out); });
  struct Case {
    const char* what;
    std::function<void(CAudioInterfaceClient&)> send;
    Bytes expected;
  };
  CAudioParamChange change;
  const double values[] = {0.25, 0.5};
  change.group = 1;
  change.first = 2;
  change.count = 2;
  change.values = values;
  Bytes changeBytes;
  changeBytes.str("change-param").u32(kFirstId).u32(0xFFFFFFFF);
  changeRecord(changeBytes, 1, 2, {0.25, 0.5});

  const std::vector<Case> cases = {
      {"undo history", [](auto& c) { c.requestUndoHistory(); },
       Bytes().str("request-undo-history").u32(2)},
      {"sample rate", [](auto& c) { c.requestSampleRate(); },
       Bytes().str("request-sample-rate").u32(2)},
      {"internal channels", [](auto& c) { c.requestInternalChannelCount(); },
       Bytes().str("request-internal-channel-count").u32(2)},
      {"groups", [](auto& c) { c.requestGroupCount(); }, Bytes().str("request-group-count").u32(2)},
      {"io channels", [](auto& c) { c.requestIoChannelCounts(); },
       Bytes().str("request-io-channel-counts").u32(2)},
      {"slot names", [](auto& c) { c.requestExportSlotNames(); },
       Bytes().str("request-export-slot-names").u32(2)},
      {"viz data", [](auto& c) { c.requestVizData(60.0); },
       Bytes().str("request-viz-data").u32(2).f64(60.0)},
      {"listen param", [](auto& c) { c.listenParam(CString("gain"), nullptr); },
       Bytes().str("listen-param").str("gain").u32(kFirstId)},
      {"change param", [&](auto& c) { c.changeParam(kFirstId, change, 0xFFFFFFFF); }, changeBytes},
      {"reset param", [](auto& c) { c.resetParam(kFirstId, -1, 3, 5, true); },
       Bytes().str("reset-param").u32(kFirstId).i32(-1).i32(3).u32(5).u32(1)},
      {"create undo data", [](auto& c) { c.createUndoData(CString("Gain"), true, 9); },
       Bytes().str("create-undo-data").u32(kFirstId).str("Gain").u32(1).u32(9)},
      {"remove undo data", [](auto& c) { c.removeUndoData(kFirstId); },
       Bytes().str("remove-undo-data").u32(kFirstId)},
      {"submit undo data", [](auto& c) { c.submitUndoData(kFirstId, CString("Edit")); },
       Bytes().str("submit-undo-data").u32(kFirstId).str("Edit")},
      {"undo position", [](auto& c) { c.setUndoHistoryPos(4); },
       Bytes().str("set-undo-history-pos").u32(4)},
      {"current program", [](auto& c) { c.setCurrentProgram(kFirstId, 3); },
       Bytes().str("set-current-program").u32(kFirstId).u32(3)},
      {"rename", [](auto& c) { c.renamePreset(kFirstId, 2, CString("Snap")); },
       Bytes().str("rename-preset").u32(kFirstId).u32(2).str("Snap")},
      {"factory preset", [](auto& c) { c.activateFactoryPreset(kFirstId, 5); },
       Bytes().str("activate-factory-preset").u32(kFirstId).u32(5)},
      {"activate preset", [&](auto& c) { EXPECT_TRUE(c.activatePreset(kFirstId, preset, ~0u)); },
       Bytes().str("activate-preset").u32(kFirstId).u32(0xFFFFFFFF).raw(presetBytes)},
      {"request preset", [](auto& c) { c.requestPreset(kFirstId, 42, true, -1, 1); },
       Bytes().str("request-preset").u32(kFirstId).u32(42).u32(1).i32(-1).u32(1)},
      {"request bank", [](auto& c) { c.requestBank(kFirstId, 43, false); },
       Bytes().str("request-bank").u32(kFirstId).u32(43).u32(0)},
      {"default preset", [&](auto& c) { c.setDefaultPreset(kFirstId, preset); },
       Bytes().str("set-default-preset").u32(kFirstId).raw(presetBytes)},
      {"activate default", [](auto& c) { c.activateDefaultPreset(kFirstId); },
       Bytes().str("activate-default-preset").u32(kFirstId)},
      {"exchange shadow", [](auto& c) { c.exchangeShadowPreset(kFirstId); },
       Bytes().str("exchange-shadow-preset").u32(kFirstId)},
      {"update shadow", [](auto& c) { c.updateShadowPreset(kFirstId); },
       Bytes().str("update-shadow-preset").u32(kFirstId)},
      {"listen viz",
       [](auto& c) { c.listenViz(CAudioInterfaceClient::kOwnVizSource, CString("meter")); },
       Bytes().str("listen-viz").u32(0xFFFFFFFF).str("meter").u32(kFirstId)},
      {"import labels",
       [](auto& c) { ASSERT_EQ(c.runEvent(CString("import-channel-labels")), nullptr); },
       Bytes().str("import-channel-labels")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ClientFixture f(2);
    ASSERT_NE(f.client, nullptr);
    ASSERT_EQ(f.client->clientId(), 2u);
    f.audio->seen.clear();
    k.send(*f.client);
    ASSERT_EQ(f.audio->seen.size(), 1u);
    EXPECT_EQ(f.audio->whole(0), k.expected.get());
  }
  // The figure the protocol fixes for one of them.
  EXPECT_EQ(Bytes().str("request-sample-rate").u32(2).get().size(), 27u);
}

TEST(ParamInterfaceClient, ListenIdsNameTheirClientAndNeverCarryIntoIt) {
  ClientFixture f(3);
  ASSERT_EQ(f.client->clientId(), 3u);
  test::RecordingParamListener pl;
  test::RecordingRegistryListener rl;
  EXPECT_EQ(f.client->listenParam(CString("a"), &pl), 196609u);
  EXPECT_EQ(f.client->listenParam(CString("b"), &pl), 196610u);
  uint32_t registryId = 0;
  f.client->listenRegistry(CString("registry"), &rl, &registryId);
  EXPECT_EQ(registryId, 196609u);
  EXPECT_EQ(f.client->createUndoData(CString("x"), false, ~0u), 196609u);
  EXPECT_EQ(f.client->listenViz(0, CString("m")), 196609u);
  EXPECT_EQ(f.client->listenViz(2, CString("m")), 196610u);

  // Past 65535 ids of one kind the sequence wraps instead of reaching client 4's ids.
  uint32_t id = 0;
  for (int i = 2; i < 65536; ++i) id = f.client->createUndoData(CString("x"), false, ~0u);
  EXPECT_EQ(id, 3u * 65536 + 65535);
  id = f.client->createUndoData(CString("x"), false, ~0u);
  EXPECT_EQ(id >> 16, 3u);
  EXPECT_EQ(id, 196609u);
}

TEST(ParamInterfaceClient, ParameterUpdatesReachTheListenerOfTheirListen) {
  ClientFixture f(1);
  test::RecordingParamListener listener;
  const uint32_t id = f.client->listenParam(CString("gain"), &listener);

  // Description and values; the listener reads the description's bytes.
  const std::vector<uint8_t> infoBytes = {1, 2, 3, 4, 5, 6, 7};
  listener.descriptionSize = uint32_t(infoBytes.size());
  Bytes full;
  full.str("update-param-info").u32(id).u32(1).raw(infoBytes).u32(1);
  changeRecord(full, 9999, 0, {0.5, 0.75});
  f.run(full);
  ASSERT_EQ(listener.calls, (std::vector<std::string>{"info", "param"}));
  EXPECT_EQ(listener.changes[0].group, 9999u);
  EXPECT_EQ(listener.changes[0].values, (std::vector<double>{0.5, 0.75}));
  EXPECT_EQ(listener.changes[0].sender, static_cast<const void*>(f.client));

  // Without values only the description part is handed on.
  listener.calls.clear();
  f.run(Bytes().str("update-param-info").u32(id).u32(0).u32(0));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"info-none"}));

  // One change per update, in order.
  listener.calls.clear();
  listener.changes.clear();
  Bytes first, second;
  changeRecord(first.str("update-param").u32(id), 0, 0, {0.1});
  changeRecord(second.str("update-param").u32(id), 1, 0, {0.2});
  f.run(first);
  f.run(second);
  ASSERT_EQ(listener.changes.size(), 2u);
  EXPECT_EQ(listener.changes[0].values, std::vector<double>{0.1});
  EXPECT_EQ(listener.changes[1].group, 1u);

  // Updates of ids this client does not hold are consumed without a call.
  listener.calls.clear();
  Bytes stray;
  changeRecord(stray.str("update-param").u32(id + 7), 0, 0, {0.3});
  f.run(stray);
  f.client->unlistenParam(id);
  EXPECT_FALSE(f.client->isListeningParam(id));
  f.run(first);
  f.run(full);
  EXPECT_TRUE(listener.calls.empty());

  // A short update fails and calls nothing.
  f.client->listenParam(CString("gain"), &listener);
  Bytes cut;
  changeRecord(cut.str("update-param").u32(id + 1), 0, 0, {0.3});
  std::vector<uint8_t> bytes = cut.get();
  bytes.resize(bytes.size() - 1);
  EXPECT_EQ(firstLine(f.deliver(Bytes().raw(bytes))).rfind("Premature end", 0), 0u);
  EXPECT_TRUE(listener.calls.empty());
}

TEST(ParamInterfaceClient, AFailingDescriptionEndsItsBatchWithoutValues) {
  ClientFixture f(1);
  test::RecordingParamListener listener;
  listener.failInfo = true;
  const uint32_t id = f.client->listenParam(CString("gain"), &listener);
  Bytes info;
  changeRecord(info.str("update-param-info").u32(id).u32(0).u32(1), 9999, 0, {0.5});
  Bytes later;
  changeRecord(later.str("update-param").u32(id), 0, 0, {0.1});
  CByteBuffer a = info.buffer(), b = later.buffer();
  f.base->sendBaseData(f.client->clientId(), a);
  f.base->sendBaseData(f.client->clientId(), b);
  EXPECT_EQ(firstLine(f.connector->onTimer()), "Description refused.");
  EXPECT_EQ(listener.calls, std::vector<std::string>{"info-none"});
}

TEST(ParamInterfaceClient, RegistryUpdatesAndAnswers) {
  ClientFixture f(1);
  test::RecordingRegistryListener listener;
  uint32_t id = 0;
  listener.client = f.client;
  listener.idVariable = &id;
  f.audio->seen.clear();
  f.client->listenRegistry(CString("registry"), &listener, &id);
  // The id is known inside onRegistryListen, so requests sent there carry it.
  EXPECT_EQ(listener.idSeenInListen, id);
  EXPECT_EQ(f.requestNames(), (std::vector<std::string>{"listen-registry", "request-bank"}));
  EXPECT_EQ(f.audio->whole(1), Bytes().str("request-bank").u32(id).u32(77).u32(1).get());

  struct Case {
    uint32_t kind;
    bool factory;
    uint32_t program;
  };
  for (const Case& k : {Case{0, false, 3}, Case{1, true, 0xFFFFFFFF}, Case{2, true, 0}}) {
    f.run(Bytes()
              .str("update-registry")
              .u32(id)
              .u32(k.kind)
              .str("master")
              .u32(k.program)
              .u32(2)
              .str("Init")
              .str("Punch"));
    EXPECT_EQ(listener.factory, k.factory);
    EXPECT_EQ(listener.program, k.program);
    EXPECT_EQ(listener.registryId, "master");
    EXPECT_EQ(listener.names, (std::vector<std::string>{"Init", "Punch"}));
  }
  // A forged name count ends at the end of the bytes.
  listener.calls.clear();
  EXPECT_EQ(firstLine(f.deliver(Bytes()
                                    .str("update-registry")
                                    .u32(id)
                                    .u32(0)
                                    .str("r")
                                    .u32(0)
                                    .u32(0x7FFFFFFF)
                                    .str("one")))
                .rfind("Premature end", 0),
            0u);
  EXPECT_TRUE(listener.calls.empty());

  // Presets for any kind but 0, banks for 0.
  CAudioPreset preset = punchPreset();
  const std::vector<uint8_t> presetBytes =
      written([&](COutputStream& out) { return preset.save(out); });
  CAudioPresetBank bank;
  bank.name = CString("Factory");
  *bank.addPreset() = preset;
  const std::vector<uint8_t> bankBytes =
      written([&](COutputStream& out) { return bank.save(out); });
  f.run(Bytes().str("registry-data").u32(id).u32(5).u32(7).raw(presetBytes));
  f.run(Bytes().str("registry-data").u32(id).u32(6).u32(0).raw(bankBytes));
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"preset Punch", "bank Factory"}));
  EXPECT_EQ(listener.tag, 6u);
  // A failed capture on the audio side leaves no preset to read.
  listener.calls.clear();
  EXPECT_NE(f.deliver(Bytes().str("registry-data").u32(id).u32(5).u32(1)), nullptr);
  f.connector->onTimer();
  EXPECT_TRUE(listener.calls.empty());

  f.client->unlistenRegistry(id);
  f.run(Bytes().str("registry-data").u32(id).u32(5).u32(7).raw(presetBytes));
  f.run(Bytes().str("update-registry").u32(id).u32(0).str("r").u32(0).u32(0));
  EXPECT_TRUE(listener.calls.empty());
}

TEST(ParamInterfaceClient, TheUndoHistoryCacheFollowsItsUpdates) {
  ClientFixture f(1);
  EXPECT_EQ(f.requestNames().at(0), "request-undo-history");
  f.run(Bytes()
            .str("update-undo-history")
            .u32(2)
            .u32(3)
            .str("Undo history start")
            .str("Gain")
            .str("Preset"));
  ASSERT_EQ(f.client->undoLabels().count(), 3);
  EXPECT_EQ(test::str(f.client->undoLabels().at(2)), "Preset");
  EXPECT_EQ(f.client->undoPosition(), 2u);
  EXPECT_EQ(f.observer->events, std::vector<std::string>{"undo-history-changed"});

  f.run(Bytes().str("update-undo-history").u32(0).u32(0));
  EXPECT_EQ(f.client->undoLabels().count(), 0);
  EXPECT_EQ(f.client->undoPosition(), 0u);
  EXPECT_EQ(f.observer->events.size(), 2u);

  // A count larger than the labels present: what arrived stays, no event.
  EXPECT_NE(f.deliver(Bytes().str("update-undo-history").u32(1).u32(0xFFFFFFFF).str("start")),
            nullptr);
  EXPECT_EQ(f.client->undoLabels().count(), 1);
  EXPECT_EQ(f.client->undoPosition(), 1u);
  EXPECT_EQ(f.observer->events.size(), 2u);
}

TEST(ParamInterfaceClient, RequestsWithArgumentsOutOfRangeAreNotSent) {
  ClientFixture f(1);
  f.run(Bytes().str("update-group-count").u32(2));
  f.audio->seen.clear();
  const double v = 1.0;
  CAudioParamChange change;
  change.count = 1;
  change.values = &v;
  const CAudioPreset preset = punchPreset();
  struct Case {
    const char* what;
    std::function<void(CAudioInterfaceClient&)> send;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"group below the count",
       [&](auto& c) {
         change.group = 1;
         c.changeParam(1, change, 0);
       },
       true},
      {"group at the count",
       [&](auto& c) {
         change.group = 2;
         c.changeParam(1, change, 0);
       },
       false},
      {"all groups",
       [&](auto& c) {
         change.group = 9999;
         c.changeParam(1, change, 0);
       },
       true},
      {"first past the elements",
       [&](auto& c) {
         change.group = 0;
         change.first = 5000;
         c.changeParam(1, change, 0);
         change.first = 0;
       },
       false},
      {"values missing",
       [&](auto& c) {
         change.group = 0;
         change.values = nullptr;
         c.changeParam(1, change, 0);
         change.values = &v;
       },
       false},
      {"reset every group", [](auto& c) { c.resetParam(1, -5, -1, 0, false); }, true},
      {"reset group 2", [](auto& c) { c.resetParam(1, 2, -1, 0, false); }, false},
      {"reset element -2", [](auto& c) { c.resetParam(1, 0, -2, 0, false); }, false},
      {"preset for group 1", [&](auto& c) { EXPECT_TRUE(c.activatePreset(1, preset, 1)); }, true},
      {"preset for group 5", [&](auto& c) { EXPECT_FALSE(c.activatePreset(1, preset, 5)); }, false},
      {"request for group 2", [](auto& c) { c.requestPreset(1, 0, false, 0, 2); }, false},
      {"request index -2", [](auto& c) { c.requestPreset(1, 0, false, -2, 0); }, false},
      {"viz slot 47", [](auto& c) { EXPECT_NE(c.listenViz(47, CString("m")), 0u); }, true},
      {"viz slot 48", [](auto& c) { EXPECT_EQ(c.listenViz(48, CString("m")), 0u); }, false},
      {"viz slot -2", [](auto& c) { EXPECT_EQ(c.listenViz(0xFFFFFFFE, CString("m")), 0u); }, false},
      {"display rate 0", [](auto& c) { c.requestVizData(0.0); }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    f.audio->seen.clear();
    k.send(*f.client);
    EXPECT_EQ(f.audio->seen.size(), k.sent ? 1u : 0u);
  }
}

TEST(ParamInterfaceClient, DeinitCancelsEveryListenInOrder) {
  ClientFixture f(1);
  test::RecordingParamListener pl;
  test::RecordingRegistryListener rl;
  uint32_t r1 = 0;
  const uint32_t p1 = f.client->listenParam(CString("a"), &pl);
  const uint32_t v1 = f.client->listenViz(CAudioInterfaceClient::kOwnVizSource, CString("m"));
  f.client->listenRegistry(CString("registry"), &rl, &r1);
  const uint32_t p2 = f.client->listenParam(CString("b"), &pl);
  const uint32_t v2 = f.client->listenViz(3, CString("m"));
  f.audio->seen.clear();
  f.client->unlistenParam(12345);  // never issued: nothing sent
  f.client->unlistenViz(v2);
  f.client->unlistenViz(v2);
  ASSERT_EQ(f.audio->seen.size(), 1u);
  EXPECT_EQ(f.audio->whole(0), Bytes().str("unlisten-viz").u32(v2).get());
  EXPECT_FALSE(f.client->isListeningViz(v2));
  f.audio->seen.clear();
  f.client->deinit();
  ASSERT_EQ(f.audio->seen.size(), 4u);
  EXPECT_EQ(f.audio->whole(0), Bytes().str("unlisten-viz").u32(v1).get());
  EXPECT_EQ(f.audio->whole(1), Bytes().str("unlisten-param").u32(p1).get());
  EXPECT_EQ(f.audio->whole(2), Bytes().str("unlisten-param").u32(p2).get());
  EXPECT_EQ(f.audio->whole(3), Bytes().str("unlisten-registry").u32(r1).get());
  // The connector no longer delivers to the client.
  Bytes update;
  changeRecord(update.str("update-param").u32(p1), 0, 0, {0.1});
  EXPECT_NE(f.deliver(update), nullptr);
  EXPECT_TRUE(pl.calls.empty());
}

}  // namespace param_interface_client_test
}  // namespace zun
