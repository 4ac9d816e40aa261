#include "CZunMemAllocator.h"
#include "CZunMemAllocatorWarm.h"

#include <algorithm>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zun {

namespace {

constexpr uint64_t growthLimitOf(uint64_t stride) {
  if (stride < 256) return 512;
  if (stride < 512) return 256;
  if (stride < 1024) return 64;
  return 48;
}

constexpr uint64_t strideOf(size_t size) {
  size_t rounded = size < 17 ? 16 : (size & ~size_t{15});
  return rounded + 16;
}

constexpr std::array<CZunMemAllocator::CSizeClass, CZunMemAllocator::kClassCount> makeClasses() {
  std::array<CZunMemAllocator::CSizeClass, CZunMemAllocator::kClassCount> classes{};
  for (int i = 0; i < CZunMemAllocator::kClassCount; ++i) {
    auto& c = classes[i];
    c.lock = OS_UNFAIR_LOCK_INIT;
    c.stride = strideOf(size_t(16) * (i + 1));
    c.growthLimit = growthLimitOf(c.stride);
    c.nextChunkCount = 4;
    c.chunkList = nullptr;
    c.freeList = OS_ATOMIC_QUEUE_INIT;
    c.classIndex = static_cast<uint8_t>(i);
  }
  return classes;
}

// The pool has no error path and its callers do not test for null, so running out of
// memory ends the process here rather than handing out a null block.
[[noreturn]] void outOfMemory(size_t bytes) {
  std::fprintf(stderr, "CZunMemAllocator: out of memory (%zu bytes)\n", bytes);
  std::abort();
}

void* systemAlloc(size_t bytes) {
  void* p = std::malloc(bytes);
  if (!p) outOfMemory(bytes);
  return p;
}

constexpr size_t kChunkExtra = 24;  // chunk link, and room to align the first block
constexpr size_t kLargeExtra = 25;  // header in front of a large block

void pushFree(CZunMemAllocator::CSizeClass& c, void* block) {
  OSAtomicEnqueue(&c.freeList, block, 0);
}

void* blockAtOffset(void* base, size_t offset) {
  auto address = reinterpret_cast<uintptr_t>(base) + offset;
  return reinterpret_cast<void*>(address & ~uintptr_t{15});
}

bool g_started = false;
// Set by the teardown. A block freed later (by the destructor of a global made before
// start-up) may lie in a released chunk, where even its class byte is gone: such frees
// are dropped, the process is ending and the system takes the memory back.
std::atomic<bool> g_tornDown{false};

// The render reserves, beside the class table (whose records keep their layout): a
// lock-free list and its count per class.
struct CRenderReserve {
  OSQueueHead blocks = OS_ATOMIC_QUEUE_INIT;
  std::atomic<uint32_t> count{0};
};
CRenderReserve g_renderReserves[CZunMemAllocator::kClassCount];

// The blocks a top-up holds while it counts them: it takes them off the free list, which
// may stand empty meanwhile. A render thread that finds the free list and its reserve empty
// takes from here, instead of making a chunk itself (a system allocation) or spinning while
// the top-up, perhaps preempted, makes one.
OSQueueHead g_counted[CZunMemAllocator::kClassCount];

__attribute__((tls_model("initial-exec"))) thread_local bool t_renderThread = false;

}  // namespace

CZunMemAllocator::CRenderThreadMark::CRenderThreadMark() : m_outer(t_renderThread) {
  t_renderThread = true;
}

CZunMemAllocator::CRenderThreadMark::~CRenderThreadMark() {
  t_renderThread = m_outer;
}

namespace {
// A free block of one of the next larger classes, for a render thread whose own class has
// none left; it goes back to its own class when freed.
constexpr size_t kBorrowClasses = 16;
void* borrowLarger(size_t index) {
  const size_t last = std::min<size_t>(index + kBorrowClasses, CZunMemAllocator::kClassCount - 1);
  for (size_t k = index + 1; k <= last; ++k)
    if (void* block = OSAtomicDequeue(&CZunMemAllocator::s_classes[k].freeList, 0)) return block;
  return nullptr;
}

// What a render thread takes before it makes a chunk or waits for one: the class's render
// reserve, the blocks a top-up is counting, then a free block of a larger class.
void* renderSpare(size_t index) {
  CRenderReserve& r = g_renderReserves[index];
  if (void* block = OSAtomicDequeue(&r.blocks, 0)) {
    r.count.fetch_sub(1, std::memory_order_relaxed);
    return block;
  }
  if (void* block = OSAtomicDequeue(&g_counted[index], 0)) return block;
  return borrowLarger(index);
}
}  // namespace

uint32_t CZunMemAllocator::renderReserveCount(size_t index) {
  return g_renderReserves[index].count.load(std::memory_order_relaxed);
}

constinit std::array<CZunMemAllocator::CSizeClass, CZunMemAllocator::kClassCount>
    CZunMemAllocator::s_classes = makeClasses();

void* CZunMemAllocator::refill(CSizeClass& c) {
  const bool render = t_renderThread && !g_tornDown.load(std::memory_order_relaxed);
  if (render)
    if (void* block = renderSpare(c.classIndex)) return block;
  // Spin on the lock; a block another thread frees or carves meanwhile ends the wait. A
  // render thread does not wait for a chunk another thread (perhaps preempted) is making
  // while a larger class has a free block.
  while (!os_unfair_lock_trylock(&c.lock)) {
    if (void* block = OSAtomicDequeue(&c.freeList, 0)) return block;
    if (render)
      if (void* block = renderSpare(c.classIndex)) return block;
  }
  // A top-up may have begun counting since the look above.
  if (render)
    if (void* block = renderSpare(c.classIndex)) {
      os_unfair_lock_unlock(&c.lock);
      return block;
    }

  uint64_t count = c.nextChunkCount;
  size_t bytes = size_t(c.stride * count + kChunkExtra);
  void* chunk = std::malloc(bytes);
  if (!chunk) {
    os_unfair_lock_unlock(&c.lock);
    outOfMemory(bytes);
  }
  *static_cast<void**>(chunk) = c.chunkList;
  c.chunkList = chunk;

  auto* first = static_cast<uint8_t*>(blockAtOffset(chunk, 25));
  first[-1] = c.classIndex;
  for (uint64_t k = 1; k < count; ++k) {
    uint8_t* block = first + k * c.stride;
    block[-1] = c.classIndex;
    pushFree(c, block);
  }

  if (count < c.growthLimit) c.nextChunkCount = count + count * 10 / 16;
  os_unfair_lock_unlock(&c.lock);
  return first;
}

void* poolTakeWarm(size_t n) {
  if (n > CZunMemAllocator::kMaxClassSize || g_tornDown.load(std::memory_order_relaxed))
    return nullptr;
  const size_t index = CZunMemAllocator::classIndexOf(n);
  if (void* block = OSAtomicDequeue(&CZunMemAllocator::s_classes[index].freeList, 0))
    return block;
  return t_renderThread ? renderSpare(index) : borrowLarger(index);
}

void CZunMemAllocator::reserveFree(size_t bytes, uint32_t minCount) {
  for (CSizeClass& c : s_classes) {
    const size_t size = size_t{16} * (size_t{c.classIndex} + 1);
    uint32_t count = uint32_t(std::min<size_t>(bytes / size, kMaxReserveCount));
    if (count < minCount) count = minCount;
    // A class being refilled right now is left alone.
    if (!os_unfair_lock_trylock(&c.lock)) continue;
    const bool used = c.chunkList != nullptr;
    os_unfair_lock_unlock(&c.lock);
    if (!used) continue;
    // The render reserve first, so the free list still holds count blocks afterwards. A
    // render thread would take from its own reserve to fill it, so it leaves the reserve
    // alone; several other threads topping up at once can leave a few blocks over.
    if (!t_renderThread) {
      CRenderReserve& r = g_renderReserves[c.classIndex];
      const uint32_t target = uint32_t(
          std::clamp<size_t>(kRenderReserveBytes / size, 2, kRenderReserveCount));
      while (r.count.load(std::memory_order_relaxed) < target) {
        OSAtomicEnqueue(&r.blocks, allocClass(c.classIndex), 0);
        r.count.fetch_add(1, std::memory_order_relaxed);
      }
    }
    // Take count blocks (refilling as needed), then give them all back. Meanwhile they wait
    // where a render thread finds them.
    OSQueueHead& counted = g_counted[c.classIndex];
    for (uint32_t i = 0; i < count; ++i) OSAtomicEnqueue(&counted, allocClass(c.classIndex), 0);
    while (void* block = OSAtomicDequeue(&counted, 0)) pushFree(c, block);
  }
}

void* CZunMemAllocator::layoutLarge(void* base, size_t n) {
  auto* bytes = static_cast<uint8_t*>(base);
  for (uint8_t i = 0; i < 16; ++i) bytes[i] = i;
  auto* block = static_cast<uint8_t*>(blockAtOffset(base, kLargeExtra));
  uint64_t stored = n;
  std::memcpy(block - 9, &stored, sizeof stored);
  block[-1] = kLargeClass;
  return block;
}

void* CZunMemAllocator::largeBase(void* block) {
  auto* bytes = static_cast<uint8_t*>(block);
  return bytes - 10 - bytes[-10];
}

void* CZunMemAllocator::allocLarge(size_t n) {
  if (n > SIZE_MAX - kLargeExtra) outOfMemory(n);
  return layoutLarge(systemAlloc(n + kLargeExtra), n);
}

void CZunMemAllocator::free(void* block) {
  if (g_tornDown.load(std::memory_order_relaxed)) return;
  uint8_t index = classOf(block);
  if (index == kLargeClass) {
    std::free(largeBase(block));
    return;
  }
  pushFree(s_classes[index], block);
}

size_t CZunMemAllocator::capacityOf(const void* block) {
  uint8_t index = classOf(block);
  if (index == kLargeClass) {
    uint64_t stored;
    std::memcpy(&stored, static_cast<const uint8_t*>(block) - 9, sizeof stored);
    return size_t(stored);
  }
  return size_t(16) * (index + 1);
}

void* CZunMemAllocator::realloc(void* block, size_t n) {
  if (!block) return alloc(n);
  size_t capacity = capacityOf(block);
  if (capacity == n) return block;
  void* moved = alloc(n);
  std::memcpy(moved, block, capacity < n ? capacity : n);
  free(block);
  return moved;
}

void CZunMemAllocator::initClass(CSizeClass& c, size_t size, uint8_t index) {
  c.classIndex = index;
  c.nextChunkCount = 4;
  c.stride = strideOf(size);
  c.growthLimit = growthLimitOf(c.stride);
}

void CZunMemAllocator::releaseClass(CSizeClass& c) {
  while (void* chunk = c.chunkList) {
    c.chunkList = *static_cast<void**>(chunk);
    std::free(chunk);
  }
}

namespace {
std::atomic<int32_t> g_uses{0};
std::atomic<bool> g_exitReached{false};
std::atomic<bool> g_teardownClaimed{false};

// Once, by whichever comes last: the exit-time handler or the release of the last use.
void teardownOnce() {
  if (!g_teardownClaimed.exchange(true)) CZunMemAllocator::teardown();
}
}  // namespace

static void teardownAtExit() {
  g_exitReached.store(true);
  if (g_uses.load() == 0) teardownOnce();
}

void CZunMemAllocator::retainUse() {
  g_uses.fetch_add(1);
}

void CZunMemAllocator::releaseUse() {
  if (g_uses.fetch_sub(1) == 1 && g_exitReached.load()) teardownOnce();
}

void CZunMemAllocator::startup() {
  if (g_started) return;
  g_started = true;
  // Registered before anything else at start-up, so it runs after every later
  // exit-time handler (the destructors of later global objects among them).
  std::atexit(teardownAtExit);
  for (int i = 0; i < kClassCount; ++i)
    initClass(s_classes[i], size_t(16) * (i + 1), static_cast<uint8_t>(i));
}

void CZunMemAllocator::teardown() {
  g_tornDown.store(true, std::memory_order_relaxed);
  for (int i = kClassCount - 1; i >= 0; --i) {
    CSizeClass& c = s_classes[i];
    releaseClass(c);
    // The free list now points into released chunks: forget it, so a stray late
    // allocation gets fresh memory instead of a released block.
    c.freeList = OS_ATOMIC_QUEUE_INIT;
    g_renderReserves[i].blocks = OS_ATOMIC_QUEUE_INIT;
    g_renderReserves[i].count.store(0, std::memory_order_relaxed);
    g_counted[i] = OS_ATOMIC_QUEUE_INIT;
    c.nextChunkCount = 4;
  }
}

}  // namespace zun
