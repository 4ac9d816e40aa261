// Connectors: per-client queues with their cap, dropped clients (full queue, stale,
// logged once), client ids and their cap, dispatch on both ends and the loopback transport.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CError.h"
#include "CLog.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessage.h"
#include "CParamMessageCatalogue.h"
#include "support/ProtocolTestSupport.h"

namespace zun {
namespace {

using test::LoopbackFixture;

CByteBuffer bytes(std::initializer_list<uint8_t> list) {
  CByteBuffer b;
  b.resize(uint32_t(list.size()));
  uint32_t i = 0;
  for (uint8_t v : list) b.data()[i++] = v;
  return b;
}

CByteBuffer message(const char* name, uint32_t field) {
  CParamMessageBuilder m{CString(name)};
  m.u32(field);
  CByteBuffer out;
  m.finish(out);
  return out;
}

void push(CParamInterfaceBaseConnector& c, uint32_t client, CByteBuffer b) {
  CSpinLockGuard guard(c.queueLock());
  c.pushClientPacket(client, b);
  EXPECT_EQ(b.size(), 0u);
}

TEST(ParamConnector, QueuesAreFirstInFirstOutPerClient) {
  LoopbackFixture f;
  CParamInterfaceBaseConnector& c = *f.base;
  CByteBuffer out = bytes({9});
  EXPECT_FALSE(c.popClientPacket(3, out));
  EXPECT_EQ(out.size(), 0u);
  EXPECT_EQ(c.getClientPacketSize(3), 0u);

  push(c, 3, CByteBuffer());
  EXPECT_EQ(c.queuedCount(3), 0);
  push(c, 3, bytes({1, 2}));
  push(c, 3, bytes({3}));
  push(c, 4, bytes({4, 4, 4}));
  EXPECT_EQ(c.getClientPacketSize(3), 2u);
  ASSERT_TRUE(c.popClientPacket(3, out));
  EXPECT_EQ(test::bytesOf(out), (std::vector<uint8_t>{1, 2}));
  ASSERT_TRUE(c.popClientPacket(3, out));
  EXPECT_EQ(test::bytesOf(out), (std::vector<uint8_t>{3}));
  EXPECT_FALSE(c.popClientPacket(3, out));
  EXPECT_EQ(c.getClientPacketSize(4), 3u);
}

// Lines logged while it is installed.
struct LogCapture : CConsole {
  std::vector<std::string> lines;
  LogCapture() { CConsole::setCurrent(this); }
  ~LogCapture() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.push_back(line); }
};

// A clock the tests step.
uint64_t g_now = 0;
uint64_t testClock() {
  return g_now;
}

void send(CParamInterfaceBaseConnector& c, uint32_t client, CByteBuffer b) {
  c.queueForActiveClients(client, b);
}

// A client whose queue would pass the message or byte cap is dropped, once, and logged
// once; the other clients keep theirs.
TEST(ParamConnector, AClientWhoseQueueFillsIsDroppedAndLoggedOnce) {
  LoopbackFixture f;
  CParamInterfaceBaseConnector& c = *f.base;
  LogCapture log;
  const int32_t slow = c.allocClientId(), other = c.allocClientId();
  for (int32_t i = 0; i < CParamInterfaceBaseConnector::kMaxQueuedMessages; ++i)
    send(c, uint32_t(slow), message("update-param", uint32_t(i)));
  EXPECT_EQ(c.queuedCount(uint32_t(slow)), CParamInterfaceBaseConnector::kMaxQueuedMessages);
  EXPECT_TRUE(c.isClientActive(slow));
  for (int i = 0; i < 3; ++i) send(c, kParamAllClients, message("update-param", 1));
  EXPECT_FALSE(c.isClientActive(slow));
  EXPECT_EQ(c.queuedCount(uint32_t(slow)), 0);
  EXPECT_EQ(c.queuedCount(uint32_t(other)), 3);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Editor client 0 dropped: its queue is full."}));

  // Large messages fill the queue by bytes before the count is reached.
  const int32_t big = c.allocClientId();
  CByteBuffer block;
  block.resize(CParamInterfaceBaseConnector::kMaxQueuedBytes / 4 + 1);
  for (int i = 0; i < 3; ++i) send(c, uint32_t(big), block);
  EXPECT_EQ(c.queuedCount(uint32_t(big)), 3);
  send(c, uint32_t(big), block);
  EXPECT_FALSE(c.isClientActive(big));
  EXPECT_TRUE(c.isClientActive(other));
  EXPECT_EQ(log.lines.size(), 2u);
}

// A client that has not fetched for kStaleNsec while updates wait is dropped at the next
// update; at the cap, ids of clients stale for that long are reclaimed.
TEST(ParamConnector, AClientThatStopsFetchingIsDroppedAfterTheStaleTime) {
  LoopbackFixture f;
  CParamInterfaceBaseConnector& c = *f.base;
  LogCapture log;
  g_now = 1000;
  c.setClock(&testClock);
  const int32_t gone = c.allocClientId(), alive = c.allocClientId();
  constexpr uint64_t kStale = CParamInterfaceBaseConnector::kStaleNsec;
  send(c, kParamAllClients, message("update-param", 1));
  g_now += kStale;  // exactly the stale time: still kept
  (void)c.getClientPacketSize(uint32_t(alive));  // alive polls
  send(c, kParamAllClients, message("update-param", 2));
  EXPECT_TRUE(c.isClientActive(gone));
  g_now += 1;
  send(c, kParamAllClients, message("update-param", 3));
  EXPECT_FALSE(c.isClientActive(gone));
  EXPECT_TRUE(c.isClientActive(alive));
  EXPECT_EQ(c.queuedCount(uint32_t(alive)), 3);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Editor client 0 dropped: it has not fetched its updates."}));

  // Fill up to the cap; idle clients that never fetch are reclaimed once stale.
  while (c.activeClientCount() < CParamInterfaceBaseConnector::kMaxClients)
    ASSERT_GE(c.allocClientId(), 0);
  EXPECT_EQ(c.allocClientId(), -1);
  CByteBuffer out;
  g_now += kStale + 1;
  ASSERT_TRUE(c.popClientPacket(uint32_t(alive), out));  // alive fetches
  const int32_t fresh = c.allocClientId();
  EXPECT_GE(fresh, 0);
  EXPECT_TRUE(c.isClientActive(alive));
  EXPECT_EQ(c.activeClientCount(), 2);
  c.setClock(nullptr);
}

TEST(ParamConnector, ClientIdsCountUpToTheCapWrapAndSkipThoseInUse) {
  LoopbackFixture f;
  CParamInterfaceBaseConnector& c = *f.base;
  EXPECT_EQ(c.allocClientId(), 0);
  EXPECT_EQ(c.allocClientId(), 1);
  c.releaseClientId(0);
  EXPECT_EQ(c.allocClientId(), 2);  // releasing does not reset the count
  for (int32_t i = 3; i <= CParamInterfaceBaseConnector::kMaxClients; ++i)
    ASSERT_EQ(c.allocClientId(), i);
  EXPECT_EQ(c.activeClientCount(), CParamInterfaceBaseConnector::kMaxClients);
  EXPECT_EQ(c.allocClientId(), -1);  // the cap
  // Taking and releasing ids runs through the whole range and wraps past those in use.
  c.releaseClientId(16);
  for (int32_t i = 17; i < CParamInterfaceBaseConnector::kClientIdCount; ++i) {
    ASSERT_EQ(c.allocClientId(), i);
    c.releaseClientId(i);
  }
  EXPECT_EQ(c.allocClientId(), 0);  // 1 .. 15 are in use
}

TEST(ParamConnector, MessagesReachOnlyActiveClientsAndBroadcastsReachAll) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  auto b = f.addEditor("b");
  CByteBuffer one = message("update-param", 1);
  f.base->sendBaseData(uint32_t(b.connector->clientId()), one);
  CByteBuffer stray = message("update-param", 2);
  f.base->sendBaseData(77, stray);
  CByteBuffer all = message("update-param", 3);
  f.base->sendBaseData(kParamAllClients, all);
  EXPECT_EQ(f.base->queuedCount(77), 0);
  ASSERT_EQ(a.connector->onTimer(), nullptr);
  ASSERT_EQ(b.connector->onTimer(), nullptr);
  ASSERT_EQ(a.end->seen.size(), 1u);
  EXPECT_EQ(a.end->seen[0].fields, (std::vector<uint8_t>{3, 0, 0, 0}));
  ASSERT_EQ(b.end->seen.size(), 2u);
  EXPECT_EQ(b.end->seen[0].fields, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST(ParamConnector, RequestsRunOnTheAudioSideAndAnswersGoToTheAskingClient) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  auto b = f.addEditor("b");
  ASSERT_EQ(b.connector->clientId(), 1);
  CByteBuffer request = message(msg::kRequestSampleRate, uint32_t(b.connector->clientId()));
  EXPECT_EQ(request.size(), 27u);
  EXPECT_TRUE(b.connector->sendClientData(request));
  ASSERT_EQ(f.audio->seen.size(), 1u);
  ASSERT_EQ(a.connector->onTimer(), nullptr);
  ASSERT_EQ(b.connector->onTimer(), nullptr);
  EXPECT_TRUE(a.end->seen.empty());
  ASSERT_EQ(b.end->seen.size(), 1u);
  EXPECT_EQ(b.end->seen[0].name, "update-sample-rate");

  // A request the audio side has no handler for fails back to the transport.
  CByteBuffer unknown = message("no-such-request", 0);
  EXPECT_FALSE(b.connector->sendClientData(unknown));
}

TEST(ParamConnector, TheAudioSideKnowsWhichClientSentARequest) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  auto b = f.addEditor("b");
  CParamListenIdCounter ofA, ofB;
  const uint32_t idOfA = ofA.take(uint32_t(a.connector->clientId()));
  const uint32_t idOfB = ofB.take(uint32_t(b.connector->clientId()));
  auto listen = [](uint32_t id) {
    CParamMessageBuilder m{CString(msg::kListenViz)};
    m.i32(-1).string(CString("m")).u32(id);
    CByteBuffer out;
    m.finish(out);
    return out;
  };
  CByteBuffer foreign = listen(idOfA);
  EXPECT_FALSE(b.connector->sendClientData(foreign));
  EXPECT_TRUE(f.audio->seen.empty());
  CByteBuffer own = listen(idOfB);
  EXPECT_TRUE(b.connector->sendClientData(own));
  ASSERT_EQ(f.audio->seen.size(), 1u);
  EXPECT_EQ(f.audio->lastSender, uint32_t(b.connector->clientId()));
  EXPECT_EQ(f.audio->messageSender(), kParamAllClients);  // only while a message runs
}

TEST(ParamConnector, RequestsBeforeTheAudioSideRegisteredFail) {
  LoopbackFixture f;
  f.base->setBase(nullptr);
  CByteBuffer request = message(msg::kRequestSampleRate, 0);
  CError* e =
      f.base->processClientData(request.data(), int32_t(request.size()), 0, kParamAllClients);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(test::str(e->lines().at(0)), "No base object defined.");
  CError::free(e);
  EXPECT_TRUE(f.audio->seen.empty());
}

TEST(ParamConnector, AFailingMessageEndsItsBatch) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  for (const char* name : {"update-param", "no-such-update", "update-sample-rate"}) {
    CByteBuffer m = message(name, 5);
    f.base->sendBaseData(0, m);
  }
  CError* e = a.connector->onTimer();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(test::str(e->lines().at(0)), "Unknown event 'no-such-update'.");
  CError::free(e);
  ASSERT_EQ(a.end->seen.size(), 1u);
  EXPECT_EQ(a.end->seen[0].name, "update-param");
  EXPECT_EQ(a.connector->pendingCount(), 0);
  EXPECT_EQ(a.connector->onTimer(), nullptr);
}

TEST(ParamConnector, EditorConnectorsWithoutAnEditorDropWhatArrives) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  a.connector->clearClient();
  CByteBuffer m = message("update-param", 5);
  f.base->sendBaseData(0, m);
  CError* e = a.connector->onTimer();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(test::str(e->lines().at(0)), "No client object defined.");
  CError::free(e);
  EXPECT_EQ(a.connector->setClient(a.end), 0);
  EXPECT_EQ(a.connector->onTimer(), nullptr);
  EXPECT_TRUE(a.end->seen.empty());
}

TEST(ParamConnector, PostedUpdatesRunThroughTheConnectorsOwnEvent) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  CByteBuffer m = message("update-param", 8);
  a.connector->postBaseData(m);
  EXPECT_EQ(m.size(), 0u);
  EXPECT_EQ(a.connector->pendingCount(), 0);
  ASSERT_EQ(a.end->seen.size(), 1u);
  EXPECT_EQ(a.end->seen[0].fields, (std::vector<uint8_t>{8, 0, 0, 0}));
}

TEST(ParamConnector, AnEditorConnectorWithoutTransportHasNoId) {
  LoopbackFixture f;
  auto a = f.addEditor("a");
  a.connector->disconnect();
  EXPECT_EQ(a.connector->setClient(a.end), -1);
  CByteBuffer m = message(msg::kRequestSampleRate, 0);
  EXPECT_FALSE(a.connector->sendClientData(m));
}

}  // namespace
}  // namespace zun
