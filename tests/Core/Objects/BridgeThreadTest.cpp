// Delivery across threads: events sent on one thread reach listeners below a bridge
// made on another thread, run there in posting order, each with its own copy.

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <thread>

#include "BoundedWait.h"
#include "CRunLoop.h"
#include "CStdEventBridge.h"
#include "CWorkerThreadPool.h"
#include "support/ObjectTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

constexpr int kEvents = 200;

std::atomic<int> g_received{0};
std::vector<int> g_payloads;  // written only on the editor thread

CError* onNumber(CObject*, CAttrMap* data) {
  g_payloads.push_back(data->find("payload")->value.getInt());
  g_received.fetch_add(1);
  return nullptr;
}

void registerCounter() {
  static bool done = false;
  if (done) return;
  done = true;
  static const CCreatorEntry table[] = {{"test:counter", &CObject::create,
                                         [](CClassInfo* info) {
                                           CObject::registerHandlers(info);
                                           info->addDataHandler("on-number", &onNumber);
                                         }},
                                        {"", nullptr, nullptr}};
  CError::free(CTypeRegistry::registerCreators(table));
}

}  // namespace

TEST(BridgeThread, EventsCrossToTheBridgeThread) {
  ensureTypes();
  registerCounter();
  g_received = 0;
  g_payloads.clear();
  CObject* root = makeRoot();
  CObject* sender = add(root, "core:object", "sender");
  std::atomic<bool> ready{false};
  std::atomic<bool> done{false};
  pthread_t editorThread{};

  // The editor thread builds its bridge and listener, then runs its loop until every
  // event has arrived.
  std::thread editor([&] {
    editorThread = pthread_self();
    CObject* bridge = add(root, "ui:ui-event-bridge", "ui");
    CObject* listener = add(bridge, "test:counter", "listener");
    listener->listenObject(CString("sender"), CString("number"), CString("on-number"));
    ready = true;
    EXPECT_TRUE(test::waitForCount("the events on the editor thread", [&] {
      while (CRunLoop::current()->runPending() != 0) {
      }
      return long(g_received.load());
    }, kEvents));
    // Teardown on the bridge's own thread.
    bridge->destroy();
    done = true;
  });
  EXPECT_TRUE(test::waitUntil("the editor thread's bridge", [&] { return ready.load(); }));
  for (int i = 0; i < kEvents; ++i) {
    CAttrMap data;
    data.findOrInsert("payload")->value.setInt(i);
    ASSERT_EQ(sender->sendEvent(CString("number"), data, false), nullptr);
    // The sender's map gets the listener keys; the posted copy is its own.
    EXPECT_EQ(str(data.find("listener")->value.getString()), "ui.listener");
  }
  editor.join();
  EXPECT_TRUE(done.load());
  ASSERT_EQ(static_cast<int>(g_payloads.size()), kEvents);
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(g_payloads[i], i);
  root->destroy();
}

TEST(BridgeThread, ConcurrentSendersAndListenerChanges) {
  ensureTypes();
  registerCounter();
  g_received = 0;
  g_payloads.clear();
  CObject* root = makeRoot();
  CObject* sender = add(root, "core:object", "sender");
  CObject* bridge = add(root, "ui:ui-event-bridge", "ui");
  CObject* listener = add(bridge, "test:counter", "listener");
  listener->listenObject(CString("sender"), CString("number"), CString("on-number"));
  // Two threads send while this (the bridge) thread subscribes, unsubscribes and runs
  // what arrives.
  auto pump = [&] {
    for (int i = 0; i < 300; ++i) {
      CAttrMap data;
      data.findOrInsert("payload")->value.setInt(i);
      CError::free(sender->sendEvent(CString("number"), data, false));
    }
  };
  std::thread a(pump), b(pump);
  for (int i = 0; i < 300; ++i) {
    if (i % 3 == 0) listener->unlistenObject(CString("sender"), CString("number"));
    if (i % 3 == 1)
      listener->listenObject(CString("sender"), CString("number"), CString("on-number"));
    CRunLoop::current()->runPending();
  }
  a.join();
  b.join();
  CRunLoop::current()->runPending();
  EXPECT_EQ(static_cast<int>(g_payloads.size()), g_received.load());
  EXPECT_LE(g_received.load(), 600);
  root->destroy();
}

namespace {

class CIdleJob : public CWorkerThread {
public:
  CError* run() override { return nullptr; }
};

}  // namespace

// An editor's bridge going away also ends the parked paint workers.
TEST(BridgeThread, BridgeDestructionEmptiesTheIdleWorkerThreads) {
  ensureTypes();
  {
    CWorkerThreadPool pool;
    for (int i = 0; i < 2; ++i) {
      CIdleJob* job = poolNew<CIdleJob>();
      if (CError* e = pool.addJob(job)) {
        CError::free(e);
        poolDelete(job);
      }
    }
    for (CPersistentThread* worker : pool.workers()) worker->startJob();
    CError::free(pool.waitAll(false));
  }
  EXPECT_GE(CWorkerThreadPool::idleThreadCount(), 2);
  CObject* root = makeRoot();
  add(root, "ui:ui-event-bridge", "ui");
  root->destroy();
  EXPECT_EQ(CWorkerThreadPool::idleThreadCount(), 0);
}
