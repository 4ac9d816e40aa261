#pragma once

// The pooled allocator behind every framework allocation. Requests of up to 4080 bytes
// come from 255 size classes of 16..4080 bytes in steps of 16; each class is a lock-free
// free list refilled in growing chunks from the system allocator. Larger requests go to
// the system allocator with a small header. The byte in front of every block names its
// class (255 for a large block), so a block is freed without being told its size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "CCheckedObject.h"
#include "OSAtomicQueue.h"
#include "os_lock.h"

namespace zun {

class CZunMemAllocator : public CCheckedObject {
public:
  static constexpr int kClassCount = 255;
  // Largest request served from a size class.
  static constexpr size_t kMaxClassSize = 4080;
  // Class byte of a large block.
  static constexpr uint8_t kLargeClass = 255;

  // One size class. Fields in this order; record i serves blocks of 16 * (i + 1) bytes.
  struct CSizeClass {
    os_unfair_lock lock;      // held only while a chunk is made for this class
    uint64_t growthLimit;     // chunk count at which chunks stop growing
    uint64_t stride;          // distance between consecutive blocks: block size + 16
    uint64_t nextChunkCount;  // blocks in the next chunk; 4 at start
    void* chunkList;          // chunks, newest first, linked through their first 8 bytes
    OSQueueHead freeList;     // free blocks, linked through their first 8 bytes
    uint8_t classIndex;       // 0..254
  };

  // The table of size classes. It starts in the set-up state, so the pool works even
  // for allocations made before the start-up code has run.
  static std::array<CSizeClass, kClassCount> s_classes;

  // Class index of a request of n bytes (n = 0 counts as class 0); above 254 the
  // request is a large block.
  static constexpr size_t classIndexOf(size_t n) { return n == 0 ? 0 : ((n + 15) >> 4) - 1; }

  // A block of at least n bytes, 16-byte aligned and uninitialised.
  static void* alloc(size_t n) {
    if (n > kMaxClassSize) return allocLarge(n);
    return allocClass(classIndexOf(n));
  }
  // A block of class index (0..254): the allocation of a site whose size is constant.
  static void* allocClass(size_t index) {
    CSizeClass& sizeClass = s_classes[index];
    void* block = OSAtomicDequeue(&sizeClass.freeList, 0);
    return block ? block : refill(sizeClass);
  }
  // Slow path of allocClass: makes a new chunk for the class (or takes a block another
  // thread freed meanwhile). Never returns null.
  static void* refill(CSizeClass& sizeClass);
  // A large block of n bytes (meant for n above 4080; smaller n work too).
  static void* allocLarge(size_t n);
  // Tops every class that has made a chunk up to bytes worth of free blocks (at least
  // minCount, at most kMaxReserveCount blocks), making chunks here when it has fewer: a
  // thread that must not reach the system allocator (the render thread) then finds the
  // blocks it takes next already made.
  // It also tops up each such class's render reserve (below).
  static constexpr uint32_t kMaxReserveCount = 256;
  static void reserveFree(size_t bytes, uint32_t minCount);

  // Render reserve: a few blocks per class (kRenderReserveBytes worth, 2 to
  // kRenderReserveCount) set aside by reserveFree, which only a thread inside a
  // CRenderThreadMark takes, and only when the class's free list is empty. Other threads
  // share the free list and can empty it between the top-up and the render thread's next
  // request; the reserve they cannot touch, so the render thread never reaches the system
  // allocator for a class that was topped up before its request.
  static constexpr size_t kRenderReserveBytes = 2048;
  static constexpr uint32_t kRenderReserveCount = 16;
  class CRenderThreadMark {
  public:
    CRenderThreadMark();
    ~CRenderThreadMark();
    CRenderThreadMark(const CRenderThreadMark&) = delete;
    CRenderThreadMark& operator=(const CRenderThreadMark&) = delete;

  private:
    bool m_outer;
  };
  // Blocks in the render reserve of class index.
  static uint32_t renderReserveCount(size_t index);
  // Gives a block back. It must be a block the pool handed out, never null. After the
  // teardown it does nothing.
  static void free(void* block);
  // A block of at least n bytes holding the old contents up to n; the old block is
  // given back unless it is returned unchanged (its capacity is exactly n).
  static void* realloc(void* block, size_t n);

  // Class byte of a block: 0..254 for a pool block, 255 for a large block.
  static uint8_t classOf(const void* block) { return static_cast<const uint8_t*>(block)[-1]; }
  // Usable size of a block: 16 * (class + 1), or the requested size of a large block.
  static size_t capacityOf(const void* block);

  // Large-block layout over a system allocation of n + 25 bytes at base: writes the
  // header and returns the block. largeBase recovers base from the block.
  static void* layoutLarge(void* base, size_t n);
  static void* largeBase(void* block);

  // Sets up one record at start-up: index, next chunk count 4, stride, growth limit.
  // The chunk list and the free list are left as they are.
  static void initClass(CSizeClass& sizeClass, size_t size, uint8_t index);
  // Frees every chunk of the class, newest first. The free list is not touched.
  static void releaseClass(CSizeClass& sizeClass);

  // Start-up of the pool: registers the teardown as an exit-time handler and sets up
  // every class. Runs once; later calls do nothing.
  static void startup();
  // Releases every chunk, class 254 down to 0. Blocks freed afterwards are dropped
  // untouched; a late allocation still gets fresh memory.
  static void teardown();
  // Users that may still free or allocate after the exit-time handler has run (plug-in
  // instances a host disposes from its own static destructors): while one is held, the
  // exit-time teardown waits, and the last release made after it tears the pool down.
  static void retainUse();
  static void releaseUse();
};

// Constructs a T in a pool block.
template <typename T, typename... Args>
T* poolNew(Args&&... args) {
  void* block = CZunMemAllocator::alloc(sizeof(T));
  return new (block) T(std::forward<Args>(args)...);
}

// Destroys an object made by poolNew (through a base class with a virtual destructor
// too) and frees its block; null does nothing.
template <typename T>
void poolDelete(T* object) {
  if (!object) return;
  // The block starts at the most derived object, which need not be where a base
  // class pointer points.
  void* block;
  if constexpr (std::is_polymorphic_v<T>)
    block = const_cast<void*>(dynamic_cast<const volatile void*>(object));
  else
    block = const_cast<void*>(static_cast<const volatile void*>(object));
  object->~T();
  CZunMemAllocator::free(block);
}

}  // namespace zun
