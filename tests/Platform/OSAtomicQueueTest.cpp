#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "OSAtomicQueue.h"

namespace {

struct Item {
  long payload;
  Item* link;  // the queue's link, at a non-zero offset
  std::atomic<int> owners{0};
};

constexpr size_t kLink = offsetof(Item, link);

TEST(OSAtomicQueue, EmptyQueueGivesNull) {
  OSQueueHead head = OS_ATOMIC_QUEUE_INIT;
  EXPECT_EQ(OSAtomicDequeue(&head, kLink), nullptr);
}

TEST(OSAtomicQueue, PopsNewestFirstThroughTheLinkAtTheOffset) {
  OSQueueHead head = OS_ATOMIC_QUEUE_INIT;
  Item items[3]{};
  for (Item& item : items) OSAtomicEnqueue(&head, &item, kLink);
  EXPECT_EQ(items[2].link, &items[1]);
  EXPECT_EQ(items[1].link, &items[0]);
  EXPECT_EQ(OSAtomicDequeue(&head, kLink), &items[2]);
  OSAtomicEnqueue(&head, &items[2], kLink);
  EXPECT_EQ(OSAtomicDequeue(&head, kLink), &items[2]);
  EXPECT_EQ(OSAtomicDequeue(&head, kLink), &items[1]);
  EXPECT_EQ(OSAtomicDequeue(&head, kLink), &items[0]);
  EXPECT_EQ(OSAtomicDequeue(&head, kLink), nullptr);
}

// Few items and many threads make pops whose head was popped and pushed again by
// another thread common. A pop that went through with a stale link would hand one item
// to two threads at once or lose or duplicate items.
TEST(OSAtomicQueueConcurrency, ItemsAreNeverHandedToTwoThreads) {
  constexpr int kItems = 4;
  constexpr int kThreads = 8;
  constexpr int kRounds = 100000;
  OSQueueHead head = OS_ATOMIC_QUEUE_INIT;
  std::vector<Item> items(kItems);
  for (Item& item : items) OSAtomicEnqueue(&head, &item, kLink);

  std::atomic<int> doubleOwned{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        auto* item = static_cast<Item*>(OSAtomicDequeue(&head, kLink));
        if (!item) continue;
        if (item->owners.fetch_add(1) != 0) doubleOwned.fetch_add(1);
        item->payload = t * kRounds + r;  // plain write by the owner
        item->link = nullptr;             // the owner may overwrite the link too
        item->owners.fetch_sub(1);
        OSAtomicEnqueue(&head, item, kLink);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(doubleOwned.load(), 0);

  std::vector<Item*> left;
  while (auto* item = static_cast<Item*>(OSAtomicDequeue(&head, kLink))) {
    left.push_back(item);
    ASSERT_LE(left.size(), size_t(kItems)) << "the queue holds an item twice";
  }
  EXPECT_EQ(left.size(), size_t(kItems));
  for (Item& item : items) EXPECT_NE(std::find(left.begin(), left.end(), &item), left.end());
}

}  // namespace
