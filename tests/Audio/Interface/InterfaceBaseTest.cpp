// The audio side of the parameter interface driven by framed requests through the base
// connector: answers byte for byte, routing to the asking client, sender and range
// refusals, undo data sets with their host gestures, undo and redo, registries.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "CParamMessage.h"
#include "support/InterfaceTestSupport.h"

namespace zun {
namespace {

using test::audio_side::Bytes;
using test::audio_side::Fields;
using test::audio_side::Instance;
using test::audio_side::kGain;
using test::audio_side::kThresh;
using test::audio_side::msg;
using test::audio_side::nameOf;
using Messages = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kListen3a = 196609;  // client 3's first listen id
constexpr uint32_t kListen3b = 196610;  // and its second
constexpr uint32_t kListen2 = (2u << 16) + 1;

// A float record of one-element values, written out field by field.
Bytes change(uint32_t group, uint32_t first, std::vector<double> values, bool truncate = false,
             bool singleGroup = false, bool singleElement = false) {
  Bytes b;
  b.u32(group).u32(first).u32(uint32_t(values.size())).u32(truncate ? 1 : 0).u32(1).u32(0);
  b.u32(singleGroup ? 1 : 0).u32(singleElement ? 1 : 0);
  for (double v : values) b.f64(v);
  return b;
}

Bytes changeParam(uint32_t listenId, uint32_t undoId, const Bytes& record) {
  return msg("change-param").u32(listenId).u32(undoId).raw(record.b);
}

std::vector<std::string> names(const Messages& messages) {
  std::vector<std::string> out;
  for (const auto& m : messages) out.push_back(nameOf(m));
  return out;
}

TEST(InterfaceBase, ChannelCountsAndRateWithoutProviderUseTheDefaults) {
  Instance in(false);
  const struct {
    const char* request;
    Bytes answer;
  } cases[] = {
      {"request-internal-channel-count", msg("update-internal-channel-count").u32(1)},
      {"request-group-count", msg("update-group-count").u32(1)},
      {"request-io-channel-counts", msg("update-io-channel-counts").u32(1).u32(1).u32(0)},
      {"request-sample-rate", msg("update-sample-rate").u32(1).f64(44100.0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(in.send(2, msg(c.request).u32(2)), "") << c.request;
    const Messages got = in.take(2);
    ASSERT_EQ(got.size(), 1u) << c.request;
    EXPECT_EQ(got[0], c.answer.b) << c.request;
    EXPECT_TRUE(in.take(1).empty()) << c.request;
  }
}

TEST(InterfaceBase, ChannelCountsComeFromTheProviderAndRateStampsCountEveryUpdate) {
  Instance in;
  in.provider.internal = 6;
  in.provider.groups = 3;
  in.provider.inputs = 4;
  in.provider.outputs = 5;
  in.provider.sidechain = 2;
  EXPECT_EQ(in.send(1, msg("request-internal-channel-count").u32(1)), "");
  EXPECT_EQ(in.send(1, msg("request-group-count").u32(1)), "");
  EXPECT_EQ(in.send(1, msg("request-io-channel-counts").u32(1)), "");
  const Messages got = in.take(1);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], msg("update-internal-channel-count").u32(6).b);
  EXPECT_EQ(got[1], msg("update-group-count").u32(3).b);
  EXPECT_EQ(got[2], msg("update-io-channel-counts").u32(4).u32(5).u32(2).b);

  // One stamp counter for answers and broadcasts alike.
  EXPECT_EQ(in.send(2, msg("request-sample-rate").u32(2)), "");
  EXPECT_EQ(in.send(3, msg("request-sample-rate").u32(3)), "");
  in.provider.rate = 96000.0;
  in.base->sendUpdateSampleRate(kParamAllClients);
  EXPECT_EQ(in.take(2), (Messages{msg("update-sample-rate").u32(1).f64(48000.0).b,
                                  msg("update-sample-rate").u32(3).f64(96000.0).b}));
  EXPECT_EQ(in.take(3), (Messages{msg("update-sample-rate").u32(2).f64(48000.0).b,
                                  msg("update-sample-rate").u32(3).f64(96000.0).b}));
  EXPECT_EQ(in.take(0), (Messages{msg("update-sample-rate").u32(3).f64(96000.0).b}));

  EXPECT_EQ(in.send(0, msg("import-channel-labels")), "");
  EXPECT_EQ(in.provider.imports, 1);
}

TEST(InterfaceBase, ListenParamAnswersTheListeningClientOnly) {
  Instance in;
  // Group 1 gets a value of its own first.
  ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
  ASSERT_EQ(in.send(2, changeParam(kListen2, 0, change(1, 0, {12.0}))), "");
  in.take(2);
  EXPECT_EQ(in.send(3, msg("listen-param").str(kThresh).u32(kListen3a)), "");
  const Messages got = in.take(3);
  ASSERT_EQ(names(got),
            (std::vector<std::string>{"update-param-info", "update-param", "update-param"}));
  Fields info(got[0]);
  info.str();
  EXPECT_EQ(info.u32(), kListen3a);
  EXPECT_EQ(info.u32(), 1u);  // has a description
  // update-param of group g: the listen id, then that group's stored values.
  const double stored[] = {11.0, 12.0};
  for (uint32_t g = 0; g < 2; ++g) {
    Fields f(got[1 + g]);
    f.str();
    EXPECT_EQ(f.u32(), kListen3a);
    const std::vector<uint8_t> rest(got[1 + g].begin() + long(f.pos), got[1 + g].end());
    EXPECT_EQ(rest, change(g, 0, {stored[g]}, true).b) << g;
  }
  for (uint32_t c : {0u, 1u, 2u}) EXPECT_TRUE(in.take(c).empty()) << c;

  // The same listen id again answers nothing; a second id answers again.
  EXPECT_EQ(in.send(3, msg("listen-param").str(kThresh).u32(kListen3a)), "");
  EXPECT_TRUE(in.take(3).empty());
  EXPECT_EQ(in.send(3, msg("listen-param").str(kThresh).u32(kListen3b)), "");
  EXPECT_EQ(in.take(3).size(), 3u);
  EXPECT_EQ(in.base->paramListenCount(), 3);

  // A parameter without description answers update-param-info with both flags clear.
  in.params->acquireParam(CString("plugin.no-description"));
  EXPECT_EQ(in.send(2, msg("listen-param").str("plugin.no-description").u32(kListen2 + 1)), "");
  EXPECT_EQ(in.take(2), (Messages{msg("update-param-info").u32(kListen2 + 1).u32(0).u32(0).b}));

  // A name no parameter of the instance has is refused: nothing answered, nothing made.
  const int32_t params = in.params->paramCount();
  for (uint32_t k = 2; k < 100; ++k)
    EXPECT_EQ(in.send(2, msg("listen-param").str("plugin.x" + std::to_string(k)).u32(kListen2 + k)),
              "No parameter 'plugin.x" + std::to_string(k) + "' found.");
  EXPECT_TRUE(in.take(2).empty());
  EXPECT_EQ(in.params->paramCount(), params);
  EXPECT_EQ(in.base->paramListenCount(), 4);
}

// A released client (or one the transport dropped) takes its listens and open undo data
// sets with it, their host gestures ended; the other clients keep theirs.
TEST(InterfaceBase, ReleasingAClientEndsItsListensAndOpenSets) {
  Instance in;
  for (uint32_t client : {2u, 3u}) {
    const uint32_t first = (client << 16) + 1;
    ASSERT_EQ(in.send(client, msg("listen-param").str(kThresh).u32(first)), "");
    ASSERT_EQ(in.send(client, msg("listen-registry").str("param-registry").u32(first + 1)), "");
    ASSERT_EQ(in.send(client, msg("listen-viz").i32(-1).str("modMeterOut").u32(first + 2)), "");
    ASSERT_EQ(in.send(client, msg("create-undo-data").u32(first + 3).str("E").u32(0).u32(0)), "");
    ASSERT_EQ(in.send(client, changeParam(first, first + 3, change(client - 2, 0, {5.0}))), "");
  }
  EXPECT_EQ(in.base->paramListenCount(), 2);
  EXPECT_EQ(in.base->registryListenCount(), 2);
  EXPECT_EQ(in.base->vizListenCount(), 2);
  EXPECT_EQ(in.base->openUndoDataCount(), 2);
  in.provider.gestures.clear();

  in.connector->releaseClientId(2);
  using G = std::tuple<bool, std::string, uint32_t, uint32_t>;
  EXPECT_EQ(in.provider.gestures, (std::vector<G>{{false, kThresh, 0, 0}}));
  EXPECT_EQ(in.base->paramListenCount(), 1);
  EXPECT_EQ(in.base->registryListenCount(), 1);
  EXPECT_EQ(in.base->vizListenCount(), 1);
  EXPECT_EQ(in.base->openUndoDataCount(), 1);
  // Client 3 still hears its changes.
  for (uint32_t c = 0; c < 4; ++c) in.take(c);
  in.params->findParam(CString(kThresh))->setValue(1, nullptr, nullptr, 7.0);
  EXPECT_EQ(names(in.take(3)), (std::vector<std::string>{"update-param"}));
  EXPECT_TRUE(in.take(2).empty());
}

TEST(InterfaceBase, ChangesReachEveryListenerOnceAndInOrder) {
  Instance in;
  ASSERT_EQ(in.send(3, msg("listen-param").str(kThresh).u32(kListen3a)), "");
  ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
  in.take(2);
  in.take(3);
  for (double v : {12.0, 13.0, 14.5})
    ASSERT_EQ(in.send(2, changeParam(kListen2, 0, change(1, 0, {v}))), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 1), 14.5);
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 11.0);
  for (uint32_t c : {2u, 3u}) {
    const uint32_t id = c == 2 ? kListen2 : kListen3a;
    const Messages got = in.take(c);
    ASSERT_EQ(got.size(), 3u) << c;
    int i = 0;
    for (double v : {12.0, 13.0, 14.5})
      EXPECT_EQ(got[size_t(i++)], msg("update-param").u32(id).raw(change(1, 0, {v}).b).b) << c;
  }

  // A whole-parameter record (group 9999) reaches listeners as update-param-info with the
  // description again.
  ASSERT_EQ(in.send(2, changeParam(kListen2, 0, change(9999, 0, {10.0}, true))), "");
  for (uint32_t c : {2u, 3u}) {
    const Messages got = in.take(c);
    ASSERT_EQ(names(got), std::vector<std::string>{"update-param-info"}) << c;
    Fields f(got[0]);
    f.str();
    EXPECT_EQ(f.u32(), c == 2 ? kListen2 : kListen3a);
    EXPECT_EQ(f.u32(), 1u);  // the description follows
    const std::vector<uint8_t> record = change(9999, 0, {10.0}, true).b;
    ASSERT_GT(got[0].size(), record.size() + 4);
    EXPECT_EQ(std::vector<uint8_t>(got[0].end() - long(record.size()) - 4, got[0].end()),
              Bytes().u32(1).raw(record).b)
        << c;
  }

  // After unlisten nothing more reaches client 3.
  ASSERT_EQ(in.send(3, msg("unlisten-param").u32(kListen3a)), "");
  ASSERT_EQ(in.send(2, changeParam(kListen2, 0, change(0, 0, {20.0}))), "");
  EXPECT_TRUE(in.take(3).empty());
  EXPECT_EQ(in.take(2).size(), 1u);

  // A record of another format is dropped without error.
  Bytes text;
  text.u32(0).u32(0).u32(0).u32(0).u32(1).u32(1).u32(0).u32(0).u32(0);  // string, no items
  EXPECT_EQ(in.send(2, changeParam(kListen2, 0, text)), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 20.0);
}

TEST(InterfaceBase, RequestsNamingAnotherClientsIdsAreRefused) {
  Instance in;
  ASSERT_EQ(in.send(3, msg("listen-param").str(kThresh).u32(kListen3a)), "");
  ASSERT_EQ(in.send(3, msg("create-undo-data").u32(kListen3a).str("mine").u32(0).u32(0)), "");
  in.take(3);
  const struct {
    const char* what;
    Bytes request;
  } cases[] = {
      {"listen with another's id", msg("listen-param").str(kGain).u32(kListen3b)},
      {"unlisten another's listen", msg("unlisten-param").u32(kListen3a)},
      {"change through another's listen", changeParam(kListen3a, 0, change(0, 0, {5.0}))},
      {"change into another's undo set",
       msg("change-param").u32(kListen2).u32(kListen3a).raw(change(0, 0, {5.0}).b)},
      {"submit another's undo set", msg("submit-undo-data").u32(kListen3a).str("")},
      {"remove another's undo set", msg("remove-undo-data").u32(kListen3a)},
      {"reset through another's listen",
       msg("reset-param").u32(kListen3a).i32(-1).i32(-1).u32(0).u32(0)},
      {"registry with another's listen",
       msg("listen-registry").str("param-registry").u32(kListen3b)},
      {"preset for another's listen",
       msg("request-preset").u32(kListen3a).u32(7).u32(0).i32(-1).u32(0)},
      {"viz with another's listen", msg("listen-viz").i32(-1).str("modMeterOut").u32(kListen3a)},
      {"answer to another client", msg("request-sample-rate").u32(3)},
      {"history to another client", msg("request-undo-history").u32(3)},
      {"viz data to another client", msg("request-viz-data").u32(3).f64(30.0)},
  };
  ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
  in.take(2);
  for (const auto& c : cases) {
    const std::string error = in.send(2, c.request);
    EXPECT_TRUE(error.find("does not belong to client 2") != std::string::npos ||
                error.find("Client 2 cannot ask on behalf of client 3") != std::string::npos)
        << c.what << ": " << error;
    EXPECT_TRUE(in.take(2).empty()) << c.what;
    EXPECT_TRUE(in.take(3).empty()) << c.what;
  }
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 11.0);
  EXPECT_EQ(in.base->paramListenCount(), 2);
  EXPECT_EQ(in.base->openUndoDataCount(), 1);
  EXPECT_EQ(in.base->vizListenCount(), 0);
  EXPECT_TRUE(in.provider.gestures.empty());
}

TEST(InterfaceBase, ValuesOutsideTheirRangesAreRefused) {
  Instance in;  // two channel groups
  ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
  in.take(2);
  const struct {
    const char* what;
    Bytes request;
  } cases[] = {
      {"group at the group count", changeParam(kListen2, 0, change(2, 0, {5.0}))},
      {"group far out", changeParam(kListen2, 0, change(0xFFFF0000u, 0, {5.0}))},
      {"elements past the maximum", changeParam(kListen2, 0, change(0, 4096, {5.0}))},
      {"reset of a group past the count",
       msg("reset-param").u32(kListen2).i32(2).i32(-1).u32(0).u32(0)},
      {"reset of an element past the maximum",
       msg("reset-param").u32(kListen2).i32(0).i32(4096).u32(0).u32(0)},
      {"viz slot 48", msg("listen-viz").i32(48).str("modMeterOut").u32(kListen2)},
      {"viz slot -2", msg("listen-viz").i32(-2).str("modMeterOut").u32(kListen2)},
      {"preset of a group past the count",
       msg("request-preset").u32(kListen2).u32(1).u32(0).i32(-1).u32(2)},
      {"display rate that is no number",
       msg("request-viz-data").u32(2).f64(std::numeric_limits<double>::quiet_NaN())},
      {"display rate far below zero", msg("request-viz-data").u32(2).f64(-4.4e158)},
  };
  for (const auto& c : cases) {
    EXPECT_NE(in.send(2, c.request), "") << c.what;
    EXPECT_TRUE(in.take(2).empty()) << c.what;
  }
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 11.0);
  EXPECT_EQ(in.base->vizListenCount(), 0);

  // The last slot and the whole-parameter group are within range.
  EXPECT_EQ(in.send(2, msg("listen-viz").i32(47).str("modMeterOut").u32(kListen2)), "");
  EXPECT_EQ(in.base->vizListenCount(), 1);
  EXPECT_EQ(in.send(2, changeParam(kListen2, 0, change(1, 0, {6.0}))), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 1), 6.0);
}

TEST(InterfaceBase, TruncatedRequestsChangeNothing) {
  Instance in;
  ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
  in.take(2);
  const Bytes full = changeParam(kListen2, 0, change(0, 0, {7.0}));
  for (size_t n = 0; n < full.b.size(); ++n) {
    Bytes cut;
    cut.b.assign(full.b.begin(), full.b.begin() + long(n));
    EXPECT_NE(in.send(2, cut), "") << n;
  }
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 11.0);
  EXPECT_TRUE(in.take(2).empty());
  // Trailing bytes after the last field are ignored.
  Bytes longer = full;
  longer.u32(0xDEADBEEF);
  EXPECT_EQ(in.send(2, longer), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 7.0);
}

std::vector<std::string> historyLabels(const std::vector<uint8_t>& m, uint32_t* position) {
  Fields f(m);
  EXPECT_EQ(f.str(), "update-undo-history");
  *position = f.u32();
  std::vector<std::string> labels(f.u32());
  for (auto& l : labels) l = f.str();
  EXPECT_TRUE(f.atEnd());
  return labels;
}

TEST(InterfaceBase, UndoSetsBracketHostGesturesAndUndoRedoWorkByMessage) {
  Instance in;
  const uint32_t gainListen = kListen2 + 1, undoId = kListen2;
  ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
  ASSERT_EQ(in.send(2, msg("listen-param").str(kGain).u32(gainListen)), "");
  const double gainBefore = in.value(kGain, 0);
  ASSERT_EQ(in.send(2, msg("create-undo-data").u32(undoId).str("Edit").u32(0).u32(0)), "");
  for (double v : {12.0, 13.0, 14.0})
    ASSERT_EQ(in.send(2, changeParam(kListen2, undoId, change(1, 0, {v}))), "");
  ASSERT_EQ(in.send(2, changeParam(gainListen, undoId, change(0, 0, {-3.0}))), "");
  // A change of no elements starts no gesture but still applies.
  ASSERT_EQ(in.send(2, changeParam(gainListen, undoId, change(1, 0, {}))), "");
  using G = std::tuple<bool, std::string, uint32_t, uint32_t>;
  EXPECT_EQ(in.provider.gestures, (std::vector<G>{{true, kThresh, 1, 0}, {true, kGain, 0, 0}}));
  for (uint32_t c = 0; c < 4; ++c) in.take(c);

  ASSERT_EQ(in.send(2, msg("submit-undo-data").u32(undoId).str("")), "");
  // Ended once each, parameters in name order.
  EXPECT_EQ(in.provider.gestures, (std::vector<G>{{true, kThresh, 1, 0},
                                                  {true, kGain, 0, 0},
                                                  {false, kGain, 0, 0},
                                                  {false, kThresh, 1, 0}}));
  EXPECT_EQ(in.base->openUndoDataCount(), 0);
  for (uint32_t c = 0; c < 4; ++c) {
    const Messages got = in.take(c);
    ASSERT_EQ(got.size(), 1u) << c;
    uint32_t position = 9;
    EXPECT_EQ(historyLabels(got[0], &position),
              (std::vector<std::string>{"Undo history start", "Edit"}));
    EXPECT_EQ(position, 1u);
  }

  ASSERT_EQ(in.send(1, msg("set-undo-history-pos").u32(0)), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 1), 11.0);
  EXPECT_DOUBLE_EQ(in.value(kGain, 0), gainBefore);
  const Messages undone = in.take(2);
  ASSERT_FALSE(undone.empty());
  uint32_t position = 9;
  historyLabels(undone.back(), &position);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(in.take(3).size(), 1u);  // the history only: client 3 listens to nothing

  ASSERT_EQ(in.send(1, msg("set-undo-history-pos").u32(1)), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 1), 14.0);
  EXPECT_DOUBLE_EQ(in.value(kGain, 0), -3.0);
  // Moving to where the history stands, or past its end, changes and sends nothing.
  for (uint32_t c = 0; c < 4; ++c) in.take(c);
  for (uint32_t pos : {1u, 2u, 0xFFFFFFFFu})
    ASSERT_EQ(in.send(1, msg("set-undo-history-pos").u32(pos)), "");
  for (uint32_t c = 0; c < 4; ++c) EXPECT_TRUE(in.take(c).empty()) << c;

  // request-undo-history answers the asking client only.
  ASSERT_EQ(in.send(1, msg("request-undo-history").u32(1)), "");
  EXPECT_EQ(in.take(1).size(), 1u);
  EXPECT_TRUE(in.take(2).empty());
}

TEST(InterfaceBase, UndoSetsDroppedWhileOpenEndTheirGestures) {
  using G = std::tuple<bool, std::string, uint32_t, uint32_t>;
  std::vector<G> seen;
  {
    Instance in;
    const uint32_t undoId = kListen2;
    ASSERT_EQ(in.send(2, msg("listen-param").str(kThresh).u32(kListen2)), "");
    ASSERT_EQ(in.send(2, msg("create-undo-data").u32(undoId).str("A").u32(0).u32(0)), "");
    ASSERT_EQ(in.send(2, changeParam(kListen2, undoId, change(0, 0, {12.0}))), "");
    // Replaced by a set of the same id: the old set's gesture ends.
    ASSERT_EQ(in.send(2, msg("create-undo-data").u32(undoId).str("B").u32(0).u32(0)), "");
    ASSERT_EQ(in.send(2, changeParam(kListen2, undoId, change(1, 0, {13.0}))), "");
    // Removed: its gesture ends and no history entry is made.
    ASSERT_EQ(in.send(2, msg("remove-undo-data").u32(undoId)), "");
    EXPECT_EQ(in.base->entryCount(), 0);
    // Still open when the instance goes.
    ASSERT_EQ(in.send(2, msg("create-undo-data").u32(undoId + 1).str("C").u32(0).u32(0)), "");
    ASSERT_EQ(in.send(2, changeParam(kListen2, undoId + 1, change(0, 0, {14.0}))), "");
    in.root->destroy();
    in.root = poolNew<CObject>(nullptr);
    seen = in.provider.gestures;
  }
  EXPECT_EQ(seen, (std::vector<G>{{true, kThresh, 0, 0},
                                  {false, kThresh, 0, 0},
                                  {true, kThresh, 1, 0},
                                  {false, kThresh, 1, 0},
                                  {true, kThresh, 0, 0},
                                  {false, kThresh, 0, 0}}));
}

// update-registry: listen id, kind, registry id, current program and the names.
struct RegistryUpdate {
  uint32_t listenId = 0, kind = 0;
  std::string id;
  int32_t current = 0;
  std::vector<std::string> names;
};
RegistryUpdate registryUpdate(const std::vector<uint8_t>& m) {
  Fields f(m);
  EXPECT_EQ(f.str(), "update-registry");
  RegistryUpdate u;
  u.listenId = f.u32();
  u.kind = f.u32();
  u.id = f.str();
  u.current = f.i32();
  u.names.resize(f.u32());
  for (auto& n : u.names) n = f.str();
  EXPECT_TRUE(f.atEnd());
  return u;
}

TEST(InterfaceBase, RegistryListensProgramsAndPresetsByMessage) {
  Instance in;
  ASSERT_EQ(in.send(3, msg("listen-registry").str("param-registry").u32(kListen3a)), "");
  Messages got = in.take(3);
  ASSERT_EQ(got.size(), 2u);
  const RegistryUpdate session = registryUpdate(got[0]);
  EXPECT_EQ(session.listenId, kListen3a);
  EXPECT_EQ(session.kind, 0u);
  EXPECT_EQ(session.id, "master");
  EXPECT_EQ(session.current, in.master->getCurrentProgram());
  EXPECT_EQ(int32_t(session.names.size()), in.master->getProgramCount());
  const RegistryUpdate factory = registryUpdate(got[1]);
  EXPECT_EQ(factory.kind, 1u);
  EXPECT_EQ(factory.current, -1);

  // Unknown and unfound registries.
  ASSERT_EQ(in.send(3, msg("listen-registry").str("no-such-registry").u32(kListen3b)), "");
  EXPECT_TRUE(in.take(3).empty());
  EXPECT_EQ(in.send(3, msg("set-current-program").u32(kListen3b).u32(0)),
            "Param registry object '196610' is NULL.");
  EXPECT_EQ(in.send(3, msg("set-current-program").u32(kListen3b + 1).u32(0)),
            "No param registry object '196611' found.");

  // A program change reaches the listener as update-registry kind 0.
  if (in.master->getProgramCount() > 1) {
    ASSERT_EQ(in.send(3, msg("set-current-program").u32(kListen3a).u32(1)), "");
    EXPECT_EQ(in.master->getCurrentProgram(), 1);
    got = in.take(3);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(registryUpdate(got.back()).current, 1);
  }

  // A preset captured by message, a change, and the preset activated again by message.
  ASSERT_EQ(in.send(3, msg("listen-param").str(kThresh).u32(kListen3b + 5)), "");
  ASSERT_EQ(in.send(3, msg("request-preset").u32(kListen3a).u32(77).u32(0).i32(-1).u32(~0u)), "");
  got = in.take(3);
  ASSERT_FALSE(got.empty());
  const std::vector<uint8_t> data = got.back();
  Fields f(data);
  EXPECT_EQ(f.str(), "registry-data");
  EXPECT_EQ(f.u32(), kListen3a);
  EXPECT_EQ(f.u32(), 77u);
  EXPECT_EQ(f.u32(), 1u);
  const std::vector<uint8_t> preset(data.begin() + long(f.pos), data.end());
  ASSERT_FALSE(preset.empty());

  ASSERT_EQ(in.send(3, changeParam(kListen3b + 5, 0, change(0, 0, {20.0}))), "");
  ASSERT_EQ(in.send(3, changeParam(kListen3b + 5, 0, change(1, 0, {21.0}))), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 1), 21.0);
  ASSERT_EQ(in.send(3, msg("activate-preset").u32(kListen3a).u32(~0u).raw(preset)), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 11.0);
  EXPECT_DOUBLE_EQ(in.value(kThresh, 1), 11.0);

  // A/B: the shadow takes the current values and gives them back.
  ASSERT_EQ(in.send(3, msg("update-shadow-preset").u32(kListen3a)), "");
  ASSERT_EQ(in.send(3, changeParam(kListen3b + 5, 0, change(0, 0, {15.0}))), "");
  ASSERT_EQ(in.send(3, msg("exchange-shadow-preset").u32(kListen3a)), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 11.0);
  ASSERT_EQ(in.send(3, msg("exchange-shadow-preset").u32(kListen3a)), "");
  EXPECT_DOUBLE_EQ(in.value(kThresh, 0), 15.0);

  // The session bank by message: registry-data kind 0 with the bank behind it.
  in.take(3);
  ASSERT_EQ(in.send(3, msg("request-bank").u32(kListen3a).u32(5).u32(0)), "");
  got = in.take(3);
  ASSERT_EQ(got.size(), 1u);
  Fields b(got[0]);
  EXPECT_EQ(b.str(), "registry-data");
  EXPECT_EQ(b.u32(), kListen3a);
  EXPECT_EQ(b.u32(), 5u);
  EXPECT_EQ(b.u32(), 0u);
  EXPECT_FALSE(b.atEnd());

  // After unlisten the registry's changes no longer reach the client.
  ASSERT_EQ(in.send(3, msg("unlisten-registry").u32(kListen3a)), "");
  EXPECT_EQ(in.send(3, msg("update-shadow-preset").u32(kListen3a)),
            "No param registry object '196609' found.");
}

}  // namespace
}  // namespace zun
