#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "os_lock.h"

namespace {

TEST(UnfairLock, TryLockTakesOnlyAFreeLock) {
  os_unfair_lock lock = OS_UNFAIR_LOCK_INIT;
  EXPECT_TRUE(os_unfair_lock_trylock(&lock));
  EXPECT_FALSE(os_unfair_lock_trylock(&lock));
  os_unfair_lock_unlock(&lock);
  EXPECT_TRUE(os_unfair_lock_trylock(&lock));
  os_unfair_lock_unlock(&lock);
}

// Spinning on the try serialises plain read-modify-write sequences.
TEST(UnfairLockThreads, SpinningOnTryLockExcludesOtherThreads) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 5000;
  os_unfair_lock lock = OS_UNFAIR_LOCK_INIT;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int r = 0; r < kRounds; ++r) {
        while (!os_unfair_lock_trylock(&lock)) std::this_thread::yield();
        long value = counter;
        counter = value + 1;
        os_unfair_lock_unlock(&lock);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
}

}  // namespace
