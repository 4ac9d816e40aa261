// CUpdateNotifier and CUpdateListener on one thread: stripe hash, keyed delivery and its
// order, re-attaching, either side destroyed first, and changes made from inside a call.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CUpdateNotifier.h"
#include "CZunMemAllocator.h"
#include "support/NotifierFixtures.h"

using namespace zun;
using zuntest::CallLog;
using zuntest::keyed;
using zuntest::NamedItemNotifier;
using zuntest::RecordingListener;

namespace {

using Strings = std::vector<std::string>;

// The stripe hash written out with 32-bit limbs, independent of 128-bit arithmetic.
void mulWide(uint64_t a, uint64_t b, uint64_t& hi, uint64_t& lo) {
  const uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32, b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  lo = (mid << 32) | (p00 & 0xFFFFFFFF);
  hi = p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32);
}

int referenceStripe(uint64_t p) {
  const uint64_t a = p ^ 0x01D2EE0AE40A48DCull;
  uint64_t hi1, lo1, hi2, lo2;
  mulWide(a, 0x4EF2E8526FEA8BC8ull, hi1, lo1);
  const uint64_t c = hi1 + 0x4EF2E8526FEA8BC9ull;
  mulWide(lo1 ^ c, c, hi2, lo2);
  return int((lo2 ^ (c + hi2)) & 63);
}

const void* address(uint64_t p) {
  return reinterpret_cast<const void*>(static_cast<uintptr_t>(p));
}

}  // namespace

TEST(UpdateNotifierStripes, HashOfAddress) {
  EXPECT_EQ(CUpdateNotifier::stripeOf(address(0)), 57);
  EXPECT_EQ(CUpdateNotifier::stripeOf(address(4096)), 17);
  EXPECT_EQ(CUpdateNotifier::stripeOf(address(4294967296ull)), 59);
  std::set<int> seen;
  uint64_t p = 0x7F0000001000ull;
  for (int i = 0; i < 4096; ++i, p = p * 6364136223846793005ull + 1442695040888963407ull) {
    const int s = CUpdateNotifier::stripeOf(address(p));
    ASSERT_EQ(s, referenceStripe(p)) << p;
    seen.insert(s);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(UpdateNotifierStripes, NotifierIsAliveFromConstructionToDestruction) {
  auto* n = poolNew<CUpdateNotifier>();
  const void* where = n;
  EXPECT_TRUE(CUpdateNotifier::isAlive(where));
  poolDelete(n);
  EXPECT_FALSE(CUpdateNotifier::isAlive(where));
}

TEST(UpdateNotifier, NotifyReachesOnlyListenersOfTheKeyInAddressOrder) {
  CallLog log;
  CUpdateNotifier notifier;
  // Two listeners of one key, attached in the order opposite to their addresses.
  auto pair = std::make_unique<std::pair<RecordingListener, RecordingListener>>(
      std::piecewise_construct, std::forward_as_tuple(log, "low"),
      std::forward_as_tuple(log, "high"));
  RecordingListener& low = pair->first;
  RecordingListener& high = pair->second;
  ASSERT_LT(static_cast<void*>(&low), static_cast<void*>(&high));
  RecordingListener other(log, "other");
  high.attach(&notifier, reinterpret_cast<const void*>(5));
  low.attach(&notifier, reinterpret_cast<const void*>(5));
  other.attach(&notifier, reinterpret_cast<const void*>(6));
  EXPECT_EQ(low.key(), 5);
  EXPECT_EQ(low.notifier(), &notifier);

  const CUpdateData five = keyed(5), six = keyed(6), seven = keyed(7);
  notifier.notify(&five);
  EXPECT_EQ(log.take(), (Strings{"low:5", "high:5"}));
  notifier.notify(&six);
  EXPECT_EQ(log.take(), (Strings{"other:6"}));
  notifier.notify(&seven);
  notifier.notify(nullptr);
  EXPECT_TRUE(log.take().empty());

  // A null update counts as key 0.
  RecordingListener zero(log, "zero");
  zero.attach(&notifier, nullptr);
  notifier.notify(nullptr);
  EXPECT_EQ(log.take(), (Strings{"zero:0"}));
}

TEST(UpdateNotifier, AttachingAgainMovesTheListenerToTheNewKey) {
  CallLog log;
  CUpdateNotifier notifier;
  RecordingListener l(log, "l");
  l.attach(&notifier, reinterpret_cast<const void*>(1));
  EXPECT_EQ(notifier.listenerCount(1), 1);
  l.attach(&notifier, reinterpret_cast<const void*>(2));
  EXPECT_EQ(notifier.listenerCount(1), 0);
  EXPECT_EQ(notifier.listenerCount(2), 1);
  const CUpdateData one = keyed(1), two = keyed(2);
  notifier.notify(&one);
  notifier.notify(&two);
  EXPECT_EQ(log.take(), (Strings{"l:2"}));

  // Moving to another notifier leaves the first one.
  CUpdateNotifier second;
  l.attach(&second, reinterpret_cast<const void*>(3));
  EXPECT_EQ(notifier.listenerCount(2), 0);
  EXPECT_EQ(second.listenerCount(3), 1);

  // A null notifier only detaches; the key stays as it was.
  l.attach(nullptr, reinterpret_cast<const void*>(9));
  EXPECT_EQ(l.notifier(), nullptr);
  EXPECT_EQ(l.key(), 3);
  EXPECT_EQ(second.listenerCount(3), 0);
}

TEST(UpdateNotifier, DestroyingTheNotifierFirstDetachesEveryListener) {
  CallLog log;
  auto* notifier = poolNew<CUpdateNotifier>();
  auto a = std::make_unique<RecordingListener>(log, "a");
  auto b = std::make_unique<RecordingListener>(log, "b");
  a->attach(notifier, reinterpret_cast<const void*>(1));
  b->attach(notifier, reinterpret_cast<const void*>(2));
  poolDelete(notifier);
  EXPECT_EQ(a->notifier(), nullptr);
  EXPECT_EQ(b->notifier(), nullptr);
  // A new notifier may now take the same block; the listeners must leave it alone.
  auto* successor = poolNew<CUpdateNotifier>();
  RecordingListener c(log, "c");
  c.attach(successor, reinterpret_cast<const void*>(1));
  a.reset();
  b.reset();
  EXPECT_EQ(successor->listenerCount(1), 1);
  const CUpdateData one = keyed(1);
  successor->notify(&one);
  EXPECT_EQ(log.take(), (Strings{"c:1"}));
  c.detach();
  poolDelete(successor);
}

TEST(UpdateNotifier, DestroyingAListenerFirstRemovesItFromItsKey) {
  CallLog log;
  CUpdateNotifier notifier;
  auto gone = std::make_unique<RecordingListener>(log, "gone");
  RecordingListener stays(log, "stays");
  gone->attach(&notifier, reinterpret_cast<const void*>(4));
  stays.attach(&notifier, reinterpret_cast<const void*>(4));
  gone.reset();
  EXPECT_EQ(notifier.listenerCount(4), 1);
  const CUpdateData four = keyed(4);
  notifier.notify(&four);
  EXPECT_EQ(log.take(), (Strings{"stays:4"}));
}

TEST(UpdateNotifier, AttachToDeadNotifierRegistersNothing) {
  CallLog log;
  auto* notifier = poolNew<CUpdateNotifier>();
  CUpdateNotifier* dead = notifier;
  poolDelete(notifier);
  RecordingListener l(log, "l");
  l.attach(dead, reinterpret_cast<const void*>(8));
  // It keeps the pointer and its previous key and never touches the dead notifier.
  EXPECT_EQ(l.notifier(), dead);
  EXPECT_EQ(l.key(), 0);
}

TEST(UpdateNotifier, NamedItemsAreKeyedByTheirIds) {
  CallLog log;
  NamedItemNotifier store;
  RecordingListener first(log, "first"), second(log, "second"), alsoFirst(log, "alsoFirst");
  first.attach(&store, "Window Size");
  second.attach(&store, "Color Scheme");
  alsoFirst.attach(&store, "Window Size");
  EXPECT_EQ(first.key(), 1);
  EXPECT_EQ(second.key(), 2);
  EXPECT_EQ(alsoFirst.key(), 1);
  store.update("Window Size");
  std::vector<std::string> calls = log.take();
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (Strings{"alsoFirst:1", "first:1"}));
  store.update("Color Scheme");
  EXPECT_EQ(log.take(), (Strings{"second:2"}));
  store.update("Unheard Of");
  EXPECT_TRUE(log.take().empty());
}

namespace {

// Three listeners whose addresses ascend in declaration order.
struct Trio {
  explicit Trio(CallLog& log) : first(log, "first"), second(log, "second"), third(log, "third") {}
  RecordingListener first, second, third;
};

}  // namespace

TEST(UpdateNotifier, ListenerMayDetachItselfAndOthersFromInsideACall) {
  CallLog log;
  CUpdateNotifier notifier;
  auto trio = std::make_unique<Trio>(log);
  for (RecordingListener* l : {&trio->first, &trio->second, &trio->third})
    l->attach(&notifier, reinterpret_cast<const void*>(1));
  trio->first.hook = [&](const void*) {
    trio->first.detach();
    trio->second.detach();
  };
  const CUpdateData one = keyed(1);
  notifier.notify(&one);
  EXPECT_EQ(log.take(), (Strings{"first:1", "third:1"}));
  notifier.notify(&one);
  EXPECT_EQ(log.take(), (Strings{"third:1"}));

  // The last listener of a key leaving from inside its call removes the key's set.
  trio->third.hook = [&](const void*) { trio->third.detach(); };
  notifier.notify(&one);
  EXPECT_EQ(log.take(), (Strings{"third:1"}));
  EXPECT_EQ(notifier.listenerCount(1), 0);
  notifier.notify(&one);
  EXPECT_TRUE(log.take().empty());
}

TEST(UpdateNotifier, ListenerMayNotifyAgainOnTheSameThread) {
  CallLog log;
  CUpdateNotifier notifier;
  RecordingListener outer(log, "outer"), inner(log, "inner");
  outer.attach(&notifier, reinterpret_cast<const void*>(1));
  inner.attach(&notifier, reinterpret_cast<const void*>(2));
  const CUpdateData two = keyed(2);
  outer.hook = [&](const void*) { notifier.notify(&two); };
  const CUpdateData one = keyed(1);
  notifier.notify(&one);
  EXPECT_EQ(log.take(), (Strings{"outer:1", "inner:2"}));
}
