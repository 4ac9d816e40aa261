#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <latch>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "CZunMemAllocator.h"
#include "CZunMemAllocatorWarm.h"

namespace zun {
namespace {

using Pool = CZunMemAllocator;

// Chunk counts as the growth rule gives them, written out independently.
const std::vector<uint64_t> kChunks512 = {4,  6,   9,   14,  22,  35,  56,
                                          91, 147, 238, 386, 627, 627, 627};
const std::vector<uint64_t> kChunks256 = {4, 6, 9, 14, 22, 35, 56, 91, 147, 238, 386, 386, 386};
const std::vector<uint64_t> kChunks64 = {4, 6, 9, 14, 22, 35, 56, 91, 91, 91};
const std::vector<uint64_t> kChunks48 = {4, 6, 9, 14, 22, 35, 56, 56, 56};

Pool::CSizeClass& sizeClass(size_t index) {
  return Pool::s_classes[index];
}
size_t blockSize(size_t index) {
  return 16 * (index + 1);
}

// Classes of one growth limit, by block size.
struct CClassRange {
  size_t first, last;
};
constexpr CClassRange kRange512{0, 13};   // 16..224 bytes
constexpr CClassRange kRange256{14, 29};  // 240..480 bytes
constexpr CClassRange kRange64{30, 61};   // 496..992 bytes
constexpr CClassRange kRange48{62, 254};  // 1008..4080 bytes

// A class of the range in its start-up state for the length of a test, whatever ran before
// in this process (the classes other tests use depend on the build and the test order). A
// class no one has used yet is taken as it stands, else one in use is set up afresh: its
// chunks and free blocks are set aside meanwhile (the test runs alone; no other thread
// allocates from it). Afterwards the chunks the test made are released, with the blocks it
// still holds, and the class is as it was before.
class CFreshClass {
public:
  explicit CFreshClass(CClassRange range) {
    index = range.last;  // when all are in use: the largest, the one least used elsewhere
    for (size_t k = range.first; k <= range.last; ++k)
      if (!sizeClass(k).chunkList) index = k;
    Pool::CSizeClass& c = sizeClass(index);
    m_chunkList = c.chunkList;
    m_freeList = c.freeList;
    m_nextChunkCount = c.nextChunkCount;
    if (m_chunkList) {
      c.chunkList = nullptr;
      c.freeList = OS_ATOMIC_QUEUE_INIT;
      Pool::initClass(c, blockSize(index), uint8_t(index));
    }
  }
  ~CFreshClass() {
    Pool::CSizeClass& c = sizeClass(index);
    Pool::releaseClass(c);
    c.chunkList = m_chunkList;
    c.freeList = m_freeList;
    c.nextChunkCount = m_nextChunkCount;
  }
  CFreshClass(const CFreshClass&) = delete;
  CFreshClass& operator=(const CFreshClass&) = delete;

  // A class no one has used yet: one as the pool starts with it, not set up by the test.
  bool untouched() const { return m_chunkList == nullptr; }

  size_t index;

private:
  void* m_chunkList;
  OSQueueHead m_freeList;
  uint64_t m_nextChunkCount;
};

// A class that has never made a chunk, as it stands.
size_t unusedClass() {
  size_t index = Pool::kClassCount - 1;
  while (index > 0 && sizeClass(index).chunkList) --index;
  return index;
}

bool isAligned16(const void* p) {
  return reinterpret_cast<uintptr_t>(p) % 16 == 0;
}

TEST(MemPool, ClassOfRequestSize) {
  struct Case {
    size_t bytes;
    size_t index;
  };
  const Case cases[] = {{0, 0},  {1, 0},      {16, 0},     {17, 1},     {32, 1},
                        {33, 2}, {4064, 253}, {4065, 254}, {4080, 254}, {4081, 255}};
  for (const Case& c : cases) EXPECT_EQ(Pool::classIndexOf(c.bytes), c.index) << c.bytes;
}

TEST(MemPool, ClassTableAtStartUp) {
  Pool::startup();  // runs once; the table must look the same before and after
  for (size_t i = 0; i < Pool::kClassCount; ++i) {
    const auto& c = sizeClass(i);
    uint64_t stride = blockSize(i) + 16;
    uint64_t limit = blockSize(i) <= 224   ? 512
                     : blockSize(i) <= 480 ? 256
                     : blockSize(i) <= 992 ? 64
                                           : 48;
    EXPECT_EQ(c.classIndex, i);
    EXPECT_EQ(c.stride, stride) << i;
    EXPECT_EQ(c.growthLimit, limit) << i;
    if (!c.chunkList) {
      EXPECT_EQ(c.nextChunkCount, 4u) << "untouched class " << i;
    }
  }
  ASSERT_EQ(sizeClass(unusedClass()).chunkList, nullptr) << "no class left untouched";
}

TEST(MemPool, BoundaryRequests) {
  void* zero = Pool::alloc(0);
  void* realloced = Pool::realloc(nullptr, 0);
  void* top = Pool::alloc(4080);
  void* large = Pool::alloc(4081);
  for (void* p : {zero, realloced, top, large}) EXPECT_TRUE(isAligned16(p));
  EXPECT_EQ(Pool::classOf(zero), 0);
  EXPECT_EQ(Pool::capacityOf(zero), 16u);
  EXPECT_EQ(Pool::classOf(realloced), 0);
  EXPECT_EQ(Pool::classOf(top), 254);
  EXPECT_EQ(Pool::capacityOf(top), 4080u);
  EXPECT_EQ(Pool::classOf(large), 255);
  EXPECT_EQ(Pool::capacityOf(large), 4081u);
  uint64_t stored;
  std::memcpy(&stored, static_cast<uint8_t*>(large) - 9, 8);
  EXPECT_EQ(stored, 4081u);
  std::memset(top, 0xAB, 4080);
  std::memset(large, 0xCD, 4081);
  for (void* p : {zero, realloced, top, large}) Pool::free(p);
}

TEST(MemPool, FirstChunkHandsOutLowestBlockThenTheRestNewestFirst) {
  CFreshClass fresh(kRange48);
  const size_t index = fresh.index;
  SCOPED_TRACE(testing::Message() << "class " << index
                                  << (fresh.untouched() ? "" : ", set up afresh"));
  auto& c = sizeClass(index);
  ASSERT_EQ(c.chunkList, nullptr);
  ASSERT_EQ(c.nextChunkCount, 4u);
  void* b0 = Pool::alloc(blockSize(index));
  void* chunk = c.chunkList;
  ASSERT_NE(chunk, nullptr);
  EXPECT_EQ(b0,
            reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(chunk) + 25) & ~uintptr_t{15}));
  EXPECT_EQ(*static_cast<void**>(chunk), nullptr);  // no older chunk
  auto* first = static_cast<uint8_t*>(b0);
  const size_t stride = c.stride;
  EXPECT_EQ(Pool::alloc(blockSize(index) - 5), first + 3 * stride);
  EXPECT_EQ(Pool::alloc(blockSize(index)), first + 2 * stride);
  EXPECT_EQ(Pool::alloc(blockSize(index)), first + 1 * stride);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ((first - 1)[k * stride], index);
  EXPECT_EQ(c.nextChunkCount, 6u);
  void* b4 = Pool::alloc(blockSize(index));
  EXPECT_NE(c.chunkList, chunk);
  EXPECT_EQ(*static_cast<void**>(c.chunkList), chunk);  // newest first
  EXPECT_EQ(c.nextChunkCount, 9u);
  EXPECT_EQ(Pool::classOf(b4), index);
}

TEST(MemPool, FreedBlockComesBackFirst) {
  void* a = Pool::alloc(100);
  void* b = Pool::alloc(100);
  Pool::free(a);
  EXPECT_EQ(Pool::alloc(97), a);
  Pool::free(b);
  Pool::free(a);
  EXPECT_EQ(Pool::alloc(112), a);
  EXPECT_EQ(Pool::alloc(112), b);
  Pool::free(a);
  Pool::free(b);
}

// Counts the blocks each new chunk of a fresh class serves by allocating one block at a
// time on one thread: a chunk of n blocks serves exactly n allocations before the next
// chunk is made, and they are the n places of the chunk's stride grid.
std::vector<uint64_t> chunkCounts(size_t index, size_t chunks, std::vector<void*>& held) {
  auto& c = sizeClass(index);
  EXPECT_EQ(c.chunkList, nullptr) << "class " << index << " was used before";
  EXPECT_EQ(c.nextChunkCount, 4u);
  std::vector<uint64_t> counts;
  std::vector<std::set<uint64_t>> places;
  uint8_t* current = nullptr;
  uint8_t* first = nullptr;
  for (;;) {
    auto* block = static_cast<uint8_t*>(Pool::alloc(blockSize(index)));
    held.push_back(block);
    if (c.chunkList != current) {
      if (counts.size() == chunks) break;
      current = static_cast<uint8_t*>(c.chunkList);
      first = block;  // a new chunk hands out its lowest block first
      counts.push_back(0);
      places.emplace_back();
      EXPECT_EQ(first, reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(current) + 25) &
                                                  ~uintptr_t{15}));
    }
    ++counts.back();
    EXPECT_EQ(uint64_t(block - first) % c.stride, 0u);
    places.back().insert(uint64_t(block - first) / c.stride);
    EXPECT_EQ(Pool::classOf(block), index);
  }
  for (size_t i = 0; i < counts.size(); ++i) {
    EXPECT_EQ(places[i].size(), counts[i]);
    EXPECT_EQ(*places[i].rbegin(), counts[i] - 1);
  }
  return counts;
}

TEST(MemPool, ChunksGrowByTenSixteenthsUpToTheLimitAndThenStay) {
  struct Case {
    CClassRange range;
    const std::vector<uint64_t>* counts;
  };
  const Case cases[] = {{kRange512, &kChunks512},
                        {kRange256, &kChunks256},
                        {kRange64, &kChunks64},
                        {kRange48, &kChunks48}};
  for (const Case& c : cases) {
    CFreshClass fresh(c.range);
    std::vector<void*> held;
    EXPECT_EQ(chunkCounts(fresh.index, c.counts->size(), held), *c.counts)
        << "class " << fresh.index << (fresh.untouched() ? "" : ", set up afresh");
    for (void* p : held) Pool::free(p);
  }
}

// Kept ahead for a thread that must not make chunks: afterwards a class in use holds
// bytes worth of free blocks (at least the minimum, at most the cap), which that many
// allocations take without a new chunk; a class never used is left alone.
TEST(MemPool, ReserveFreeTopsUpClassesInUse) {
  struct Case {
    size_t index;
    size_t bytes;
    uint32_t minCount;
    uint32_t expected;
  };
  const Case cases[] = {{60, 32 * 1024, 16, 33},  // 976-byte blocks: 32 KiB worth
                        {61, 4 * 1024, 16, 16},   // the minimum above bytes worth
                        {2, 1 << 20, 16, Pool::kMaxReserveCount}};  // 48 bytes: capped
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Pool::free(Pool::alloc(blockSize(c.index)));  // in use from here on
    Pool::reserveFree(c.bytes, c.minCount);
    void* chunk = sizeClass(c.index).chunkList;
    std::vector<void*> held;
    for (uint32_t i = 0; i < c.expected; ++i) held.push_back(Pool::alloc(blockSize(c.index)));
    EXPECT_EQ(sizeClass(c.index).chunkList, chunk);
    for (void* b : held) Pool::free(b);
  }
  const size_t unused = unusedClass();
  ASSERT_EQ(sizeClass(unused).chunkList, nullptr) << "no class left unused";
  Pool::reserveFree(32 * 1024, 16);
  EXPECT_EQ(sizeClass(unused).chunkList, nullptr) << "class " << unused;
}

// Other threads share a class's free list and may empty it between the top-up and the
// render thread's next request. The render reserve is for a marked thread alone: it serves
// that thread without a new chunk, while an unmarked thread in the same state makes one.
TEST(MemPool, AMarkedRenderThreadTakesItsReserveWhenTheFreeListIsEmpty) {
  const size_t index = 180;  // 2896-byte blocks: a reserve of two
  const uint32_t reserve = 2;
  Pool::free(Pool::alloc(blockSize(index)));  // in use from here on
  Pool::reserveFree(4096, 4);
  ASSERT_EQ(Pool::renderReserveCount(index), reserve);
  // What every other thread could have taken meanwhile: from this class, and from the
  // larger ones a marked thread borrows from once its reserve is gone (other tests may
  // have left free blocks there).
  std::vector<void*> taken;
  auto emptyFreeLists = [&](size_t last) {
    for (size_t k = index; k <= last; ++k)
      while (void* b = OSAtomicDequeue(&sizeClass(k).freeList, 0)) taken.push_back(b);
  };
  emptyFreeLists(index + 16);
  void* chunk = sizeClass(index).chunkList;
  std::vector<void*> held;
  std::thread([&] {
    Pool::CRenderThreadMark mark;
    for (uint32_t i = 0; i < reserve; ++i) held.push_back(Pool::alloc(blockSize(index)));
    EXPECT_EQ(sizeClass(index).chunkList, chunk) << "the reserve served the marked thread";
    EXPECT_EQ(Pool::renderReserveCount(index), 0u);
    // An empty reserve still gives a block: from a new chunk.
    held.push_back(Pool::alloc(blockSize(index)));
    EXPECT_NE(sizeClass(index).chunkList, chunk);
    EXPECT_EQ(Pool::classOf(held.back()), index);
  }).join();

  Pool::reserveFree(4096, 4);
  EXPECT_EQ(Pool::renderReserveCount(index), reserve);
  emptyFreeLists(index);
  Pool::free(Pool::alloc(blockSize(index + 1)));  // a larger free block it must not take
  chunk = sizeClass(index).chunkList;
  held.push_back(Pool::alloc(blockSize(index)));  // unmarked: the reserve stays
  EXPECT_NE(sizeClass(index).chunkList, chunk);
  EXPECT_EQ(Pool::classOf(held.back()), index);
  EXPECT_EQ(Pool::renderReserveCount(index), reserve);
  for (void* b : held) Pool::free(b);
  for (void* b : taken) Pool::free(b);

  // Small blocks keep a reserve of at most kRenderReserveCount.
  Pool::free(Pool::alloc(48));
  Pool::reserveFree(4096, 4);
  EXPECT_EQ(Pool::renderReserveCount(Pool::classIndexOf(48)), Pool::kRenderReserveCount);
}

// A marked thread whose class has no free block and no reserve left takes a free block of a
// larger class before it makes a chunk (a system allocation), and does not wait for
// another thread making one; the block goes back to its own class.
TEST(MemPool, AMarkedRenderThreadBorrowsALargerFreeBlockBeforeMakingAChunk) {
  const size_t index = 170, larger = 175;
  Pool::free(Pool::alloc(blockSize(larger)));  // a free block of the larger class
  Pool::free(Pool::alloc(blockSize(index)));   // in use from here on
  std::vector<void*> taken;
  while (void* b = OSAtomicDequeue(&sizeClass(index).freeList, 0)) taken.push_back(b);
  void* chunk = sizeClass(index).chunkList;
  std::thread([&] {
    Pool::CRenderThreadMark mark;
    while (Pool::renderReserveCount(index) > 0) taken.push_back(Pool::alloc(blockSize(index)));
    void* b = Pool::alloc(blockSize(index));
    EXPECT_GT(Pool::classOf(b), index);
    EXPECT_LE(Pool::classOf(b), larger);
    EXPECT_EQ(sizeClass(index).chunkList, chunk) << "no chunk made";
    Pool::free(b);
  }).join();
  // An unmarked thread makes its chunk as before.
  taken.push_back(Pool::alloc(blockSize(index)));
  EXPECT_EQ(Pool::classOf(taken.back()), index);
  for (void* b : taken) Pool::free(b);
}

// Warm blocks only: a free block of the class or of a larger one, else nothing, and never a
// chunk.
TEST(MemPool, TakeWarmGivesOnlyFreeBlocks) {
  const size_t index = 120, larger = 122;
  Pool::free(Pool::alloc(blockSize(index)));  // in use: one free block at least
  void* b = poolTakeWarm(blockSize(index));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Pool::classOf(b), index);
  std::vector<void*> taken{b};
  // This class and those it may borrow from, emptied (other tests may have used them).
  for (size_t k = index; k <= index + 16; ++k)
    while (void* f = OSAtomicDequeue(&sizeClass(k).freeList, 0)) taken.push_back(f);
  void* chunk = sizeClass(index).chunkList;
  EXPECT_EQ(poolTakeWarm(blockSize(index)), nullptr);
  EXPECT_EQ(sizeClass(index).chunkList, chunk) << "no chunk made";
  Pool::free(Pool::alloc(blockSize(larger)));
  void* borrowed = poolTakeWarm(blockSize(index));
  ASSERT_NE(borrowed, nullptr);
  EXPECT_EQ(Pool::classOf(borrowed), larger);
  taken.push_back(borrowed);
  EXPECT_EQ(poolTakeWarm(Pool::kMaxClassSize + 1), nullptr);
  for (void* p : taken) Pool::free(p);
}

TEST(MemPool, ReallocKeepsExactFitAndMovesOtherwise) {
  auto* block = static_cast<uint8_t*>(Pool::alloc(32));
  for (int i = 0; i < 32; ++i) block[i] = uint8_t(i + 1);
  EXPECT_EQ(Pool::realloc(block, 32), block);

  for (size_t n : {size_t{20}, size_t{30}}) {
    auto* moved = static_cast<uint8_t*>(Pool::realloc(block, n));
    EXPECT_NE(moved, block);
    EXPECT_EQ(Pool::capacityOf(moved), 32u);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(moved[i], i + 1);
    for (size_t i = n; i < 32; ++i) moved[i] = uint8_t(i + 1);
    block = moved;
  }

  auto* large = static_cast<uint8_t*>(Pool::realloc(block, 5000));
  EXPECT_EQ(Pool::classOf(large), 255);
  EXPECT_EQ(Pool::capacityOf(large), 5000u);
  for (int i = 0; i < 32; ++i) ASSERT_EQ(large[i], i + 1);
  EXPECT_EQ(Pool::realloc(large, 5000), large);

  auto* small = static_cast<uint8_t*>(Pool::realloc(large, 24));
  EXPECT_EQ(Pool::classOf(small), 1);
  for (int i = 0; i < 24; ++i) ASSERT_EQ(small[i], i + 1);
  Pool::free(small);
}

// The large-block header must lead back to the exact start of the system allocation
// whatever that allocation's alignment; the layout is checked at all 16 offsets.
TEST(MemPool, LargeBlockHeaderAtEveryAlignment) {
  const size_t n = 5000;
  std::vector<uint8_t> space(n + 25 + 32);
  uint8_t* aligned =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(space.data()) + 15) & ~uintptr_t{15});
  for (size_t offset = 0; offset < 16; ++offset) {
    uint8_t* base = aligned + offset;
    auto* block = static_cast<uint8_t*>(Pool::layoutLarge(base, n));
    EXPECT_TRUE(isAligned16(block));
    EXPECT_GE(block - base, 10);
    EXPECT_LE(block - base, 25);
    EXPECT_LE(block + n, base + n + 25);
    EXPECT_EQ(Pool::largeBase(block), base) << offset;
    EXPECT_EQ(Pool::classOf(block), 255);
    EXPECT_EQ(Pool::capacityOf(block), n);
  }
  // Real large blocks go back to the system allocator (a wrong base fails under ASan).
  for (size_t size : {size_t{4081}, size_t{4095}, size_t{65536}, size_t{1} << 20}) {
    void* block = Pool::allocLarge(size);
    std::memset(block, 0x5A, size);
    Pool::free(block);
  }
}

TEST(MemPoolDeathTest, TeardownReleasesEveryChunkAndForgetsFreeBlocks) {
  EXPECT_EXIT(
      {
        void* a = Pool::alloc(3000);
        Pool::free(a);
        Pool::teardown();
        bool ok = true;
        for (auto& c : Pool::s_classes) ok = ok && c.chunkList == nullptr && c.nextChunkCount == 4;
        // A stray late allocation makes a new chunk instead of reusing a released one.
        void* b = Pool::alloc(3000);
        ok = ok && Pool::s_classes[Pool::classIndexOf(3000)].chunkList != nullptr &&
             Pool::classOf(b) == Pool::classIndexOf(3000);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A global object made before start-up can hold a pool block until after the teardown
// has run at exit. Freeing it then must neither touch the released chunk (ASan reports a
// use after free) nor hand the block out again.
TEST(MemPoolDeathTest, BlocksFreedAfterTeardownAreSafe) {
  EXPECT_EXIT(
      {
        void* small = Pool::alloc(40);
        void* large = Pool::alloc(10000);
        Pool::teardown();
        Pool::free(small);
        Pool::free(large);
        // The released block is on no free list (its class byte is gone with its chunk)
        // to be handed out again.
        bool ok = true;
        for (auto& c : Pool::s_classes) ok = ok && c.freeList.opaque1 == nullptr;
        void* fresh = Pool::alloc(40);
        ok = ok && Pool::s_classes[Pool::classIndexOf(40)].chunkList != nullptr &&
             Pool::classOf(fresh) == Pool::classIndexOf(40);
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Blocks are written by their owner and checked before they are freed: a block handed
// to two threads at once, or a block lost from a chunk, breaks the pattern.
TEST(MemPoolConcurrency, AllocateAndFreeAcrossThreads) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::mutex handoverMutex;
  std::vector<void*> handover;  // blocks allocated on one thread and freed on another
  std::atomic<int> corrupted{0};
  std::latch start(kThreads);

  auto fill = [](void* p, size_t n, uint32_t tag) {
    auto* words = static_cast<uint32_t*>(p);
    for (size_t i = 0; i < n / 4; ++i) words[i] = tag;
  };
  auto check = [](const void* p, uint32_t tag) {
    size_t n = Pool::capacityOf(p);
    const auto* words = static_cast<const uint32_t*>(p);
    for (size_t i = 0; i < (n < 64 ? n : 64) / 4; ++i)
      if (words[i] != tag && words[i] != 0) return false;
    return words[0] == tag;
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(t + 1);
      std::vector<std::pair<void*, uint32_t>> held;
      start.arrive_and_wait();
      for (int r = 0; r < kRounds; ++r) {
        size_t n = random() % 8 == 0 ? 4000 + random() % 200 : random() % 512;
        void* p = Pool::alloc(n);
        uint32_t tag = uint32_t(t) << 24 | uint32_t(r);
        fill(p, Pool::capacityOf(p) < 64 ? Pool::capacityOf(p) : 64, tag);
        held.emplace_back(p, tag);
        if (held.size() > 48 || random() % 3 == 0) {
          size_t k = random() % held.size();
          auto [q, qtag] = held[k];
          held[k] = held.back();
          held.pop_back();
          if (!check(q, qtag)) corrupted.fetch_add(1);
          if (random() % 4 == 0) {
            // Mark as handed over; the other thread frees it.
            fill(q, 4, 0);
            std::lock_guard<std::mutex> lock(handoverMutex);
            handover.push_back(q);
          } else {
            Pool::free(q);
          }
        }
        if (r % 64 == 0) {
          std::vector<void*> mine;
          {
            std::lock_guard<std::mutex> lock(handoverMutex);
            mine.swap(handover);
          }
          for (void* q : mine) Pool::free(q);
        }
      }
      for (auto [q, qtag] : held) {
        if (!check(q, qtag)) corrupted.fetch_add(1);
        Pool::free(q);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (void* q : handover) Pool::free(q);
  EXPECT_EQ(corrupted.load(), 0);
}

// Many threads hit a fresh class at once: all of them refill at the same time, so the
// class lock and the popping while it is taken are exercised.
TEST(MemPoolConcurrency, SimultaneousRefillOfOneClassGivesDistinctBlocks) {
  CFreshClass fresh(kRange48);
  const size_t index = fresh.index;
  ASSERT_EQ(sizeClass(index).chunkList, nullptr);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::latch start(kThreads);
  std::vector<std::vector<void*>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        void* p = Pool::alloc(blockSize(index));
        std::memset(p, t, blockSize(index));
        got[t].push_back(p);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // Every block is distinct, of this class and inside one of the class's chunks.
  std::set<void*> all;
  for (auto& list : got) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), size_t(kThreads * kPerThread));
  // Chunks are made under the class lock, so their sizes follow the growth rule in the
  // order made; the chunk list holds them newest first.
  auto& c = sizeClass(index);
  ASSERT_EQ(c.growthLimit, 48u);
  std::vector<uint8_t*> chunkList;
  for (void* chunk = c.chunkList; chunk; chunk = *static_cast<void**>(chunk))
    chunkList.insert(chunkList.begin(), static_cast<uint8_t*>(chunk));
  std::vector<std::pair<uint8_t*, uint8_t*>> chunks;
  uint64_t blocks = 0;
  for (size_t i = 0; i < chunkList.size(); ++i) {
    uint64_t count = i < kChunks48.size() ? kChunks48[i] : kChunks48.back();
    chunks.emplace_back(chunkList[i], chunkList[i] + c.stride * count + 24);
    blocks += count;
  }
  EXPECT_GE(blocks, all.size());
  for (void* p : all) {
    EXPECT_EQ(Pool::classOf(p), index);
    bool inside = false;
    for (auto [lo, hi] : chunks)
      inside = inside || (p >= lo + 16 && static_cast<uint8_t*>(p) + blockSize(index) <= hi);
    EXPECT_TRUE(inside);
  }
  for (void* p : all) Pool::free(p);
}

}  // namespace
}  // namespace zun
