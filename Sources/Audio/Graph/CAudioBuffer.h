#pragma once

// Audio blocks: pooled, reference-counted buffers of 64-bit samples, addressed by their
// data pointer. A header sits just before the data; the use count is raised by every
// further holder and each holder releases once. A released block returns to the free
// list of its size class in the pool it came from (last in, first out), so that a warm
// pool serves the render thread without the general allocator and without locks.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "CArray.h"
#include "CCheckedObject.h"
#include "CError.h"
#include "DivezKernels.h"

namespace zun {

class CAudioBufferPool;
struct CAudioPoolRefillJob;

// Lies immediately before a block's data; the use count is the word next to the data.
struct CAudioBufferHeader {
  void* raw;  // start of the underlying allocation
  CAudioBufferPool* pool;
  uint32_t sizeClass;  // 0..127, or kLargeClass
  uint32_t capacity;   // usable bytes from the data pointer on
  uint32_t freeMark;   // kAudioBufferFreeMark while the block waits on a free list
  uint32_t useCount;
};
static_assert(sizeof(CAudioBufferHeader) == 32, "the data stays 16-byte aligned");
constexpr uint32_t kAudioBufferFreeMark = 0x46524545u;

inline CAudioBufferHeader* audioBufferHeader(const double* data) {
  return reinterpret_cast<CAudioBufferHeader*>(const_cast<double*>(data)) - 1;
}

// One more holder of a block.
inline void retainAudioBuffer(double* data) {
  ++audioBufferHeader(data)->useCount;
}
// Drops one holder; the last one gives the block back to its pool. Releasing a block that
// already waits on a free list does nothing (it would otherwise tie the list into a ring).
void releaseAudioBuffer(double* data);
// As above for the block in a slot; an empty slot does nothing (the slot is not cleared).
inline void releaseAudioBuffer(double** slot) {
  if (*slot) releaseAudioBuffer(*slot);
}

class CAudioBufferPool : public CCheckedObject {
public:
  static constexpr uint32_t kClassBytes = 512;
  static constexpr uint32_t kClassCount = 128;
  static constexpr uint32_t kLargeClass = 128;
  static constexpr size_t kMaxPooledBytes = size_t{kClassBytes} * kClassCount;  // 65536
  // Largest block the pool hands out; a request beyond it is refused by reserve.
  static constexpr size_t kMaxBlockBytes = size_t{1} << 28;

  CAudioBufferPool();
  ~CAudioBufferPool();
  CAudioBufferPool(const CAudioBufferPool&) = delete;
  CAudioBufferPool& operator=(const CAudioBufferPool&) = delete;

  // A block of at least bytes (at least 1) with use count 1; contents not cleared. Never
  // null: the framework allocator ends the process when the system has no memory left,
  // and set-up code warms the pool with reserve so that rendering never gets there. When
  // the request's class has no free block, a free block of a larger class serves it (it
  // goes back to its own class).
  double* alloc(size_t bytes);
  // Set-up time: puts count fresh blocks of at least bytes on their free list, so that the
  // render thread finds them warm. Refuses a size of 0 or beyond kMaxBlockBytes.
  CError* reserve(size_t bytes, int32_t count);
  // Frees every block waiting on a free list (blocks in use are not tracked).
  void clear();
  // A builder's thread, for a structure it made, before it is installed: blocks of at least
  // bytes, made ahead and handed over through the foreign list until the class has count
  // free (those on the render thread's list and those made ahead and not yet taken), so
  // that the render thread finds what the new structure needs without waiting for a refill.
  void reserveAhead(size_t bytes, int32_t count);

  // Render thread, with a builder running: a class whose free list runs low asks the builder
  // for more blocks made ahead, so that a rise in the blocks in use (a meter switched on, a
  // crossfade running both chains) does not reach the system allocator.
  static constexpr int32_t kLowWater = 32;
  static constexpr int32_t kRefillBlocks = 32;

  // Inspection: head of free list k (0..128) and its length.
  double* freeHead(uint32_t k) const { return k <= kLargeClass ? m_heads[k] : nullptr; }
  int32_t freeCount(uint32_t k) const;

  // Class of a request of n bytes (1..65536); kLargeClass above.
  static uint32_t classOf(size_t bytes) {
    return bytes > kMaxPooledBytes ? kLargeClass : uint32_t((bytes - 1) / kClassBytes);
  }

private:
  friend void releaseAudioBuffer(double* data);
  double* makeBlock(size_t capacity, uint32_t sizeClass);
  // Blocks whose headers name owner, made on any thread without touching owner.
  static double* makeBlockFor(CAudioBufferPool* owner, size_t capacity, uint32_t sizeClass);
  static double* makeWarmBlockFor(CAudioBufferPool* owner, size_t bytes);
  friend struct CAudioPoolRefillJob;
  // A block of the class of bytes made ahead of use, its pages already touched.
  double* makeWarmBlock(size_t bytes);
  void push(double* data);
  // The render thread is the only writer of a free count: no read-modify-write needed.
  void addFree(uint32_t k, int32_t n) {
    m_free[k].store(m_free[k].load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
  }
  double* pop(uint32_t k);
  static void freeBlock(double* data);
  // Blocks given back on the builder's thread (by the processes it destroys) wait here, on
  // a lock-free stack, until the render thread moves them to its lists.
  void pushForeign(double* data);
  bool takeForeign();

  // Counts the pop, and asks for a refill when the class runs low.
  double* take(uint32_t k);
  void askRefill(uint32_t k);

  double* m_heads[kClassCount + 1];
  // Blocks on each free list: written by the render thread only, read by a builder.
  std::atomic<int32_t> m_free[kClassCount + 1] = {};
  std::atomic<double*> m_foreign{nullptr};
  // Blocks made ahead of each class not yet taken over by the render thread.
  std::atomic<int32_t> m_ahead[kClassCount + 1] = {};
  CAudioPoolRefillJob* m_refill = nullptr;
};

// The per-instance owner of the audio pools. It is also the kernel context of the
// filter modules (named kernels find their workspaces here) and keeps their call records.
class CAudioBufferPoolSet : public CDCDAWContext {
public:
  CAudioBufferPoolSet() = default;
  ~CAudioBufferPoolSet() override;

  // The pool with that index, made on first request.
  CAudioBufferPool* getPool(int32_t index);
  // Frees the kernel call records, then every pool with all its waiting blocks. The
  // process graph that used the pools is destroyed first.
  void clear();
  void reset() { clear(); }
  int32_t poolSlotCount() const { return m_pools.count(); }

  // Kernel call records, recycled through a free list.
  CDCDAWKernelCall* takeKernelCall();
  void returnKernelCall(CDCDAWKernelCall* call);

private:
  CArray<CAudioBufferPool*, 8> m_pools;
  CDCDAWKernelCall* m_freeCalls = nullptr;
};

}  // namespace zun
