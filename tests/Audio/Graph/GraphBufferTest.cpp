// Audio blocks and buffer pools: size classes, use counts, last-in-first-out reuse, the
// large list, larger blocks standing in, pool look-up, set-up reservations and blocks a
// builder makes ahead, and their pages touched before the render thread uses them.

#include <gtest/gtest.h>

#include <vector>

#include "CAudioBuffer.h"
#include "CAudioBuilder.h"
#include "ResidentPages.h"

namespace zun {
namespace {

TEST(AudioBufferPool, SizeClassesAndCapacities) {
  struct Case {
    size_t bytes;
    uint32_t sizeClass;
    uint32_t capacity;
  };
  const Case cases[] = {{1, 0, 512},          {512, 0, 512},       {513, 1, 1024},
                        {4096, 7, 4096},      {65536, 127, 65536}, {65537, 128, 65537},
                        {100000, 128, 100000}};
  CAudioBufferPool pool;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    double* b = pool.alloc(c.bytes);
    const CAudioBufferHeader* h = audioBufferHeader(b);
    EXPECT_EQ(h->sizeClass, c.sizeClass);
    EXPECT_EQ(h->capacity, c.capacity);
    EXPECT_EQ(h->useCount, 1u);
    EXPECT_EQ(h->pool, &pool);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    // The whole capacity is writable.
    b[c.capacity / sizeof(double) - 1] = 1.0;
    releaseAudioBuffer(b);
  }
}

TEST(AudioBufferPool, UseCountsAndLastInFirstOutReuse) {
  CAudioBufferPool pool;
  double* a = pool.alloc(800);
  double* b = pool.alloc(800);
  retainAudioBuffer(a);
  releaseAudioBuffer(a);  // still held once
  EXPECT_EQ(audioBufferHeader(a)->useCount, 1u);
  EXPECT_EQ(pool.freeCount(1), 0);
  releaseAudioBuffer(b);
  releaseAudioBuffer(a);
  EXPECT_EQ(pool.freeCount(1), 2);
  EXPECT_EQ(pool.freeHead(1), a);
  EXPECT_EQ(pool.alloc(1024), a);  // the last released comes back first
  EXPECT_EQ(pool.alloc(600), b);
  double* empty = nullptr;
  releaseAudioBuffer(&empty);  // an empty slot does nothing
  // A second release of a free block leaves the list as it is.
  double* c = pool.alloc(100);
  releaseAudioBuffer(c);
  releaseAudioBuffer(c);
  EXPECT_EQ(pool.freeCount(0), 1);
  EXPECT_EQ(pool.alloc(100), c);
  releaseAudioBuffer(c);
  releaseAudioBuffer(a);
  releaseAudioBuffer(b);
}

TEST(AudioBufferPool, LargeListLooksAtItsHeadOnly) {
  CAudioBufferPool pool;
  double* big = pool.alloc(70000);
  releaseAudioBuffer(big);
  EXPECT_EQ(pool.alloc(66000), big);  // smaller or equal: reused
  releaseAudioBuffer(big);
  double* bigger = pool.alloc(80000);  // too small a head is dropped, a new block made
  EXPECT_EQ(audioBufferHeader(bigger)->capacity, 80000u);
  EXPECT_EQ(pool.freeCount(CAudioBufferPool::kLargeClass), 0);
  releaseAudioBuffer(bigger);
  EXPECT_EQ(pool.freeCount(CAudioBufferPool::kLargeClass), 1);
  pool.clear();
  EXPECT_EQ(pool.freeCount(CAudioBufferPool::kLargeClass), 0);
}

TEST(AudioBufferPool, ReserveWarmsTheListOrRefuses) {
  CAudioBufferPool pool;
  ASSERT_EQ(pool.reserve(4096, 3), nullptr);
  EXPECT_EQ(pool.freeCount(7), 3);
  for (size_t bad : {size_t{0}, CAudioBufferPool::kMaxBlockBytes + 1}) {
    CError* e = pool.reserve(bad, 1);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(CError::getText(e).find(CString("cannot be reserved"), 0), -1);
    CError::free(e);
  }
}

// A request whose class has no free block takes the smallest larger free block; it goes
// back to its own class.
TEST(AudioBufferPool, ALargerFreeBlockStandsInForAnEmptyClass) {
  CAudioBufferPool pool;
  ASSERT_EQ(pool.reserve(4096, 1), nullptr);   // class 7
  ASSERT_EQ(pool.reserve(16384, 1), nullptr);  // class 31
  double* seven = pool.freeHead(7);
  double* small = pool.alloc(1000);  // class 1 is empty
  EXPECT_EQ(small, seven);
  double* next = pool.alloc(1000);
  EXPECT_EQ(audioBufferHeader(next)->sizeClass, 31u);
  double* fresh = pool.alloc(1000);  // nothing larger left: a block of its own class
  EXPECT_EQ(audioBufferHeader(fresh)->sizeClass, 1u);
  for (double* b : {small, next, fresh}) releaseAudioBuffer(b);
  EXPECT_EQ(pool.freeCount(7), 1);
  EXPECT_EQ(pool.freeCount(31), 1);
  EXPECT_EQ(pool.freeCount(1), 1);
}

// Blocks made ahead (on a builder's thread, before a structure is installed) arrive through
// the foreign list when the render thread's own list is empty. The builder tops a class up
// to count free: those on the render thread's list and those made ahead and not yet taken
// count, blocks in use do not, so each structure finds what it asked for however many
// blocks the running one holds.
TEST(AudioBufferPool, BlocksMadeAheadTopAClassUpToTheirCount) {
  CAudioBufferPool pool;
  pool.reserveAhead(16384, 3);
  EXPECT_EQ(pool.freeCount(31), 0);  // not on the render thread's list yet
  pool.reserveAhead(16000, 5);       // same class: two more
  pool.reserveAhead(16384, 4);       // five on their way: nothing more
  double* b = pool.alloc(16384);     // the list is empty: the foreign blocks come over
  EXPECT_EQ(pool.freeCount(31), 4);
  pool.reserveAhead(16384, 5);  // four free: one more
  releaseAudioBuffer(b);
  EXPECT_EQ(pool.freeCount(31), 5);
  // All six in use: the next structure gets five fresh ones.
  std::vector<double*> held;
  for (int i = 0; i < 6; ++i) held.push_back(pool.alloc(16384));
  EXPECT_EQ(pool.freeCount(31), 0);
  pool.reserveAhead(16384, 5);
  double* fresh = pool.alloc(16384);
  for (double* h : held) EXPECT_NE(fresh, h);
  EXPECT_EQ(pool.freeCount(31), 4);
  held.push_back(fresh);
  for (double* h : held) releaseAudioBuffer(h);
  EXPECT_EQ(pool.freeCount(31), 11);
  // Refused sizes make nothing: a small request then finds only the larger stand-in.
  pool.reserveAhead(0, 4);
  pool.reserveAhead(CAudioBufferPool::kMaxBlockBytes + 1, 4);
  double* small = pool.alloc(100);
  EXPECT_EQ(audioBufferHeader(small)->sizeClass, 31u);
  releaseAudioBuffer(small);
}

// With a builder current, a class whose free list runs low asks it for more: the blocks it
// makes come over at the next request, so the blocks in use can grow past what was reserved
// without the render thread making any. Without a builder nothing is asked.
TEST(AudioBufferPool, AClassRunningLowIsRefilledByTheBuilder) {
  constexpr size_t kBytes = 2048;
  const uint32_t k = CAudioBufferPool::classOf(kBytes);
  for (bool withBuilder : {false, true}) {
    SCOPED_TRACE(withBuilder ? "builder" : "no builder");
    CAudioBuilder builder;  // driven by hand
    CAudioBuilder::setCurrent(withBuilder ? &builder : nullptr);
    {
      CAudioBufferPool pool;
      ASSERT_EQ(pool.reserve(kBytes, CAudioBufferPool::kLowWater + 1), nullptr);
      std::vector<double*> used;
      used.push_back(pool.alloc(kBytes));  // still above the low water
      EXPECT_FALSE(builder.busy());
      used.push_back(pool.alloc(kBytes));  // now below it
      EXPECT_EQ(builder.busy(), withBuilder);
      builder.runPending();
      // The next request, still below the low water, takes the refill's blocks over.
      used.push_back(pool.alloc(kBytes));
      EXPECT_EQ(pool.freeCount(k),
                CAudioBufferPool::kLowWater - 2 + (withBuilder ? CAudioBufferPool::kRefillBlocks : 0));
      // Nothing more is asked while the list holds enough.
      EXPECT_FALSE(builder.busy());
      for (double* b : used) releaseAudioBuffer(b);
      builder.runPending();  // a request the last allocations made; freed with the pool
    }
    CAudioBuilder::setCurrent(nullptr);
  }
}

// A refill of one class and blocks made ahead for another arrive together: a request for
// the second class that brings the refill over takes one of the blocks made ahead with it,
// never a fresh block (which the render thread would allocate).
TEST(AudioBufferPool, ARefillBringsTheBlocksMadeAheadToTheRequestThatTakesIt) {
  constexpr size_t kLow = 2048, kAhead = 16384;
  CAudioBuilder builder;  // driven by hand
  CAudioBuilder::setCurrent(&builder);
  {
    CAudioBufferPool pool;
    ASSERT_EQ(pool.reserve(kLow, CAudioBufferPool::kLowWater), nullptr);
    double* low = pool.alloc(kLow);  // below the low water: a refill is asked
    builder.runPending();
    pool.reserveAhead(kAhead, 3);
    double* ahead = pool.alloc(kAhead);
    EXPECT_EQ(pool.freeCount(CAudioBufferPool::classOf(kAhead)), 2)
        << "the request made a block of its own";
    for (double* b : {low, ahead}) releaseAudioBuffer(b);
    builder.runPending();
  }
  CAudioBuilder::setCurrent(nullptr);
}

// Blocks reserved at set-up or made ahead by a builder come to the render thread with their
// pages in memory, so its first writes into a new structure's blocks take no page faults. The
// size is one the system serves with fresh pages.
TEST(AudioBufferPool, BlocksMadeAheadComeWithTheirPagesInMemory) {
  constexpr size_t kBytes = size_t{4} << 20;
  struct Way {
    const char* name;
    void (*make)(CAudioBufferPool&);
  };
  const Way ways[] = {
      {"reserve", [](CAudioBufferPool& p) { ASSERT_EQ(p.reserve(kBytes, 1), nullptr); }},
      {"reserveAhead", [](CAudioBufferPool& p) { p.reserveAhead(kBytes, 1); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    CAudioBufferPool pool;
    way.make(pool);
    double* block = pool.alloc(kBytes);
    EXPECT_EQ(test::pagesNotResident(block, kBytes), 0u);
    releaseAudioBuffer(block);
  }
}

TEST(AudioBufferPoolSet, PoolsAreMadeOnFirstRequest) {
  CAudioBufferPoolSet set;
  CAudioBufferPool* p3 = set.getPool(3);
  ASSERT_NE(p3, nullptr);
  EXPECT_EQ(set.poolSlotCount(), 4);
  EXPECT_EQ(set.getPool(3), p3);
  CAudioBufferPool* p0 = set.getPool(0);
  EXPECT_NE(p0, p3);
  double* b = p3->alloc(100);
  releaseAudioBuffer(b);
  set.clear();
  EXPECT_EQ(set.poolSlotCount(), 0);
  CDCDAWKernelCall* call = set.takeKernelCall();
  set.returnKernelCall(call);
  EXPECT_EQ(set.takeKernelCall(), call);
  set.returnKernelCall(call);
}

}  // namespace
}  // namespace zun
