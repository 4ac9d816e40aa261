// Events: subscriptions, direct and bridged delivery, ordering and safe detaching.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "CNotifyServer.h"
#include "CObject.h"
#include "CRunLoop.h"
#include "CStdEventBridge.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

// A bridge that stands for another thread's: it keeps the copies it is handed.
class CRecordingBridge : public CObjectEventBridge {
public:
  CError* postEvent(CAttrMap& data) override {
    CAttrMap copy(data);
    journal().push_back("post " + str(copy.find("listener")->value.getString()) + " " +
                        std::to_string(copy.find("listener-id")->value.getInt()) + " " +
                        str(copy.find("listener-proc")->value.getString()));
    posted.push_back(copy.count());
    return nullptr;
  }
  std::vector<int> posted;
};

pthread_t finishedThread() {
  pthread_t id{};
  std::thread t([&] { id = pthread_self(); });
  t.join();
  return id;
}

class Events : public ::testing::Test {
protected:
  void SetUp() override {
    journal().clear();
    root = makeRoot();
    sender = add(root, "core:object", "sender");
    CObject* b = add(root, "ui:ui-event-bridge", "ui");
    bridge = static_cast<CStdEventBridge*>(b);
    for (const char* name : {"l1", "l2", "l3"})
      listeners.push_back(add(bridge, "test:recorder", name));
    // Sorted by address: the order in which a send visits them.
    std::sort(listeners.begin(), listeners.end());
  }
  void TearDown() override { root->destroy(); }

  CError* send(const char* event, const char* payload, bool force = false) {
    CAttrMap data;
    data.findOrInsert("payload")->value.setFromString(payload);
    return sender->sendEvent(CString(event), data, force);
  }
  void listen(CObject* l, const char* event, const char* handler) {
    l->listenObject(CString("sender"), CString(event), CString(handler));
  }
  std::string full(CObject* o) { return str(o->getFullName()); }
  int runLoop() { return CRunLoop::current()->runPending(); }

  CObject* root;
  CObject* sender;
  CStdEventBridge* bridge;
  std::vector<CObject*> listeners;
};

}  // namespace

TEST_F(Events, SendWithoutListenersLeavesDataAlone) {
  CAttrMap data;
  EXPECT_EQ(sender->sendEvent(CString("evt"), data, false), nullptr);
  EXPECT_EQ(data.count(), 0);
  EXPECT_EQ(root->getNotifyServer()->senderCount(), 0);
}

TEST_F(Events, DirectCallsRunAfterPostsInAddressOrder) {
  CRecordingBridge other;
  // The lowest listener is served by another thread's bridge.
  CObject* far = add(root, "core:object", "far");
  far->setOwnEventBridge(&other, finishedThread());
  CObject* remote = add(far, "test:recorder", "remote");
  remote->listenObject(CString("sender"), CString("evt"), CString("on-data"));
  listen(listeners[1], "evt", "on-data");
  listen(listeners[0], "evt", "on-data");
  ASSERT_EQ(send("evt", "p1"), nullptr);
  ASSERT_EQ(journal().size(), 3u);
  EXPECT_EQ(journal()[0], "post far.remote " + std::to_string(remote->getObjectId()) + " on-data");
  EXPECT_EQ(journal()[1], "data " + full(listeners[0]) + " p1 sender");
  EXPECT_EQ(journal()[2], "data " + full(listeners[1]) + " p1 sender");
  // The copy carried payload, sender, event name and the three listener keys.
  EXPECT_EQ(other.posted, std::vector<int>{6});
  // A listener with no bridge above it hears nothing.
  CObject* lonely = add(root, "test:recorder", "lonely");
  lonely->listenObject(CString("sender"), CString("evt"), CString("on-data"));
  journal().clear();
  ASSERT_EQ(send("evt", "p2"), nullptr);
  EXPECT_EQ(journal().size(), 3u);
  remote->destroy();
  far->setOwnEventBridge(nullptr, pthread_t{});
}

TEST_F(Events, ForcedBridgeRunsLaterFromTheLoop) {
  listen(listeners[0], "evt", "on-data");
  ASSERT_EQ(send("evt", "forced", true), nullptr);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(bridge->bridge()->pendingCount(), 1);
  EXPECT_EQ(runLoop(), 1);
  EXPECT_EQ(journal(), std::vector<std::string>{"data " + full(listeners[0]) + " forced sender"});
}

TEST_F(Events, UnlistenDuringDeliverySkipsQueuedCalls) {
  // The first listener drops the second one and itself; only it runs.
  CError::free(
      listeners[0]->setAttr(CString("victim"), CString(("/" + full(listeners[1])).c_str()), true));
  listen(listeners[0], "evt", "on-unlisten");
  listen(listeners[1], "evt", "on-data");
  listen(listeners[2], "evt", "on-data");
  ASSERT_EQ(send("evt", "x"), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"unlisten " + full(listeners[0]),
                                                 "data " + full(listeners[2]) + " x sender"}));
  EXPECT_EQ(root->getNotifyServer()->listenerCount(CString("sender"), CString("evt")), 1);
}

TEST_F(Events, DestroyingAListenerDuringDeliveryIsSafe) {
  CError::free(
      listeners[0]->setAttr(CString("victim"), CString(("/" + full(listeners[1])).c_str()), true));
  const std::string victimName = full(listeners[1]);
  listen(listeners[0], "evt", "on-destroy-victim");
  listen(listeners[1], "evt", "on-data");
  ASSERT_EQ(send("evt", "x"), nullptr);
  EXPECT_EQ(journal(), std::vector<std::string>{"destroy-victim " + full(listeners[0])});
  EXPECT_EQ(root->findObject(CString(victimName.c_str())), nullptr);
  listeners.erase(listeners.begin() + 1);
}

TEST_F(Events, LeftoverCallsKeepTheirOwnSendsData) {
  // listeners[0] sends "evt2" from the same sender while listeners[1]'s call still waits.
  CError::free(listeners[0]->setAttr(CString("relay"), CString("/sender"), true));
  listen(listeners[0], "evt", "on-send-again");
  listen(listeners[1], "evt", "on-data");
  listen(listeners[2], "evt2", "on-data");
  ASSERT_EQ(send("evt", "outer"), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"again " + full(listeners[0]) + " outer",
                                                 "data " + full(listeners[1]) + " outer sender",
                                                 "data " + full(listeners[2]) + " inner sender"}));
}

TEST_F(Events, FailedCallLeavesTheRestForTheNextSend) {
  listen(listeners[0], "evt", "on-fail");
  listen(listeners[1], "evt", "on-data");
  CError* e = send("evt", "first");
  const auto lines = errorLines(e);
  CError::free(e);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "handler failed");
  EXPECT_EQ(lines.back(), "Sources/Core/CObject( " + lines.back().substr(22));
  EXPECT_EQ(journal(), std::vector<std::string>{"fail " + full(listeners[0])});
  // The waiting call runs in the next send of this sender, with its own send's data.
  listeners[0]->unlistenObject(CString("sender"), CString("evt"));
  journal().clear();
  ASSERT_EQ(send("other", "second"), nullptr);
  EXPECT_EQ(journal(), std::vector<std::string>{"data " + full(listeners[1]) + " first sender"});
}

TEST_F(Events, ListenObjectRules) {
  CaptureConsole console;
  listen(listeners[0], "evt", "on-ping");
  listen(listeners[0], "evt", "on-data");  // the first subscription stays
  listen(listeners[0], "evt2", "no-such-handler");
  ASSERT_EQ(console.lines.size(), 1u);
  EXPECT_EQ(console.lines[0], "Event handler 'no-such-handler' not found in listenObject(). // " +
                                  full(listeners[0]));
  root->listenObject(CString("sender"), CString("evt"), CString("missing"));
  EXPECT_EQ(console.lines.back(), "Event handler 'missing' not found in listenObject().");
  ASSERT_EQ(send("evt", "x"), nullptr);
  EXPECT_EQ(journal(), std::vector<std::string>{"ping " + full(listeners[0])});
  EXPECT_EQ(root->getNotifyServer()->listenerCount(CString("sender"), CString("evt2")), 0);
}

TEST_F(Events, RunEvent) {
  CError* e = listeners[0]->runEvent(CString("nope"));
  const auto lines = errorLines(e);
  CError::free(e);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Unknown event 'nope'.");
  EXPECT_NE(lines[1].find("// " + full(listeners[0])), std::string::npos);
  ASSERT_EQ(listeners[0]->runEvent(CString("on-ping")), nullptr);
  CAttrMap data;
  data.findOrInsert("payload")->value.setFromString("direct");
  ASSERT_EQ(listeners[0]->runEvent(CString("on-data"), data), nullptr);
  EXPECT_EQ(journal(), (std::vector<std::string>{"ping " + full(listeners[0]),
                                                 "data " + full(listeners[0]) + " direct -"}));
}

TEST_F(Events, BridgedCopyForAReplacedListenerIsDropped) {
  const std::string name = full(listeners[0]);
  listen(listeners[0], "evt", "on-data");
  ASSERT_EQ(send("evt", "x", true), nullptr);
  listeners[0]->destroy();
  CObject* again =
      add(bridge, "test:recorder", str(CString(name.c_str()).substring(3, -1)).c_str());
  ASSERT_EQ(full(again), name);
  again->listenObject(CString("sender"), CString("evt"), CString("on-data"));
  EXPECT_EQ(runLoop(), 1);
  EXPECT_TRUE(journal().empty());
  listeners[0] = again;
}

TEST_F(Events, ReleaseBridgedDestroysAfterTheHandler) {
  CObject* child = add(listeners[0], "core:object", "child");
  child->releaseBridged();
  EXPECT_EQ(listeners[0]->findChild(CString("child")), child);
  EXPECT_EQ(runLoop(), 1);
  EXPECT_EQ(listeners[0]->findChild(CString("child")), nullptr);
}

TEST_F(Events, BridgeOwnerDropsPendingEventsWhenItGoes) {
  listen(listeners[0], "evt", "on-data");
  ASSERT_EQ(send("evt", "x", true), nullptr);
  bridge->destroy();
  listeners.clear();
  // The late delivery finds nothing.
  EXPECT_EQ(runLoop(), 1);
  EXPECT_TRUE(journal().empty());
}

TEST_F(Events, PostingToAGoneBridgeIsSilent) {
  CUIEventBridge* ui = bridge->bridge();
  listen(listeners[0], "evt", "on-data");
  ui->dropPendingEvents();  // what the owner's deinit does
  // The copy is freed and nothing is reported or ever delivered.
  EXPECT_EQ(send("evt", "x", true), nullptr);
  EXPECT_EQ(ui->pendingCount(), 0);
  EXPECT_EQ(runLoop(), 0);
  EXPECT_TRUE(journal().empty());
}

TEST_F(Events, PostingToAnEndedThreadIsReported) {
  // A bridge made on a thread that has ended.
  CUIEventBridge* orphan = nullptr;
  std::thread t([&] { orphan = poolNew<CUIEventBridge>(bridge); });
  t.join();
  CAttrMap data;
  EXPECT_EQ(takeMessage(orphan->postEvent(data)),
            "The thread of the event bridge is gone; the event was dropped.");
  EXPECT_EQ(orphan->pendingCount(), 0);
  poolDelete(orphan);
}

TEST_F(Events, SendToServer) {
  listen(listeners[0], "evt", "on-data");
  CAttrMap data;
  data.findOrInsert("payload")->value.setFromString("file");
  const uint32_t id = root->getNotifyServerId();
  ASSERT_EQ(CNotifyServer::sendToServer(id, CString("sender"), CString("evt"), data), nullptr);
  EXPECT_TRUE(journal().empty());  // always bridged
  EXPECT_EQ(runLoop(), 1);
  EXPECT_EQ(journal(), std::vector<std::string>{"data " + full(listeners[0]) + " file sender"});
  EXPECT_EQ(CNotifyServer::sendToServer(id + 1000, CString("sender"), CString("evt"), data),
            nullptr);
}

TEST_F(Events, SubscriptionsEndWithTheListener) {
  listen(listeners[0], "evt", "on-data");
  listen(listeners[0], "evt2", "on-ping");
  listeners[0]->destroy();
  listeners.erase(listeners.begin());
  EXPECT_EQ(root->getNotifyServer()->senderCount(), 0);
}
