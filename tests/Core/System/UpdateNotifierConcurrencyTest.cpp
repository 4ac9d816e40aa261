// CUpdateNotifier and CUpdateListener across threads: either side destroyed while a
// notify runs on another thread, and attach, detach, notify and destruction racing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CUpdateNotifier.h"
#include "CZunMemAllocator.h"
#include "support/Gate.h"
#include "support/NotifierFixtures.h"

using namespace zun;
using zuntest::CallLog;
using zuntest::Gate;
using zuntest::keyed;
using zuntest::RecordingListener;

TEST(UpdateNotifierConcurrency, NotifierDestroyedWhileNotifying) {
  CallLog log;
  auto* notifier = poolNew<CUpdateNotifier>();
  RecordingListener listener(log, "l");
  listener.attach(notifier, reinterpret_cast<const void*>(1));
  Gate inside, release;
  listener.hook = [&](const void*) {
    inside.open();
    release.wait();
  };
  std::thread notifying([&] {
    const CUpdateData one = keyed(1);
    notifier->notify(&one);
  });
  inside.wait();
  // The destructor leaves the live set at once, then waits for the running notify: the
  // notify goes on only once it waits, whichever thread the system runs first.
  std::atomic<pid_t> destroyer{0};
  std::thread destroying([&] {
    destroyer = ::gettid();
    poolDelete(notifier);
  });
  EXPECT_TRUE(test::waitUntil("the notifier's destructor waiting for the running notify", [&] {
    return destroyer.load() != 0 && test::threadSleeps(destroyer.load());
  }));
  release.open();
  notifying.join();
  destroying.join();
  EXPECT_EQ(listener.notifier(), nullptr);
  EXPECT_EQ(log.take(), (std::vector<std::string>{"l:1"}));
}

TEST(UpdateNotifierConcurrency, ListenerDestroyedWhileNotifying) {
  CallLog log;
  CUpdateNotifier notifier;
  auto* listener = new RecordingListener(log, "l");
  RecordingListener other(log, "other");
  listener->attach(&notifier, reinterpret_cast<const void*>(1));
  other.attach(&notifier, reinterpret_cast<const void*>(1));
  Gate inside, release;
  std::atomic<bool> destroyed{false};
  listener->hook = [&](const void*) {
    inside.open();
    release.wait();
    // The listener is still whole while its call runs.
    EXPECT_FALSE(destroyed.load());
  };
  std::thread notifying([&] {
    const CUpdateData one = keyed(1);
    notifier.notify(&one);
  });
  inside.wait();
  std::atomic<pid_t> destroyer{0};
  std::thread destroying([&] {
    destroyer = ::gettid();
    delete listener;
    destroyed = true;
  });
  // The notify goes on only once the destructor waits for it, whichever thread the
  // system runs first.
  EXPECT_TRUE(test::waitUntil("the listener's destructor waiting for the running notify", [&] {
    return destroyer.load() != 0 && test::threadSleeps(destroyer.load());
  }));
  release.open();
  notifying.join();
  destroying.join();
  EXPECT_EQ(notifier.listenerCount(1), 1);
  const CUpdateData one = keyed(1);
  notifier.notify(&one);
  std::vector<std::string> calls = log.take();
  EXPECT_EQ(calls.back(), "other:1");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "l:1"), 1);
}

TEST(UpdateNotifierConcurrency, AttachDetachNotifyAndDestroyRace) {
  CallLog log;
  constexpr int kRounds = 200;
  for (int round = 0; round < 20; ++round) {
    auto* a = poolNew<CUpdateNotifier>();
    auto* b = poolNew<CUpdateNotifier>();
    std::atomic<bool> aGone{false};
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    for (int i = 0; i < 8; ++i) listeners.push_back(std::make_unique<RecordingListener>(log, "x"));

    std::thread notifierB([&] {
      for (int i = 0; i < kRounds; ++i) {
        const CUpdateData data = keyed(i % 3);
        b->notify(&data);
      }
    });
    std::thread attachers([&] {
      for (int i = 0; i < kRounds; ++i) {
        RecordingListener& l = *listeners[size_t(i) % listeners.size()];
        // Attaching to a dying or dead notifier must be harmless.
        CUpdateNotifier* target = (i % 2 == 0) ? a : b;
        l.attach(target, reinterpret_cast<const void*>(intptr_t(i % 3)));
        if (i % 5 == 0) l.detach();
      }
    });
    std::thread destroyer([&] {
      for (int i = 0; i < kRounds / 2; ++i) {
        const CUpdateData data = keyed(i % 3);
        a->notify(&data);
      }
      poolDelete(a);
      aGone = true;
    });
    notifierB.join();
    attachers.join();
    destroyer.join();
    ASSERT_TRUE(aGone.load());
    // Listeners may go before or after b.
    listeners.resize(listeners.size() / 2);
    poolDelete(b);
    listeners.clear();
    log.take();
  }
}

TEST(UpdateNotifierConcurrency, NotifierAndListenersDestroyedAtTheSameTime) {
  CallLog log;
  for (int round = 0; round < 200; ++round) {
    auto* notifier = poolNew<CUpdateNotifier>();
    std::vector<RecordingListener*> listeners;
    for (int i = 0; i < 4; ++i) {
      listeners.push_back(new RecordingListener(log, "l"));
      listeners.back()->attach(notifier, reinterpret_cast<const void*>(intptr_t(i % 2)));
    }
    Gate go;
    std::thread killNotifier([&] {
      go.wait();
      poolDelete(notifier);
    });
    std::thread killListeners([&] {
      go.wait();
      for (RecordingListener* l : listeners) delete l;
    });
    go.open();
    killNotifier.join();
    killListeners.join();
  }
  EXPECT_TRUE(log.take().empty());
}
