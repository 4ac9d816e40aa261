#include "OSAtomicQueue.h"

#include <cstring>

namespace {

struct HeadValue {
  void* item;
  long generation;
};

__extension__ typedef unsigned __int128 HeadBits;
static_assert(sizeof(HeadValue) == sizeof(HeadBits) && sizeof(OSQueueHead) == sizeof(HeadBits));

inline HeadBits toBits(HeadValue v) {
  HeadBits bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Reads the head one word at a time. A pair torn by a concurrent update is harmless:
// the 16-byte compare-and-swap that follows checks both words at once and fails.
inline HeadValue loadHead(const OSQueueHead* list) {
  HeadValue v;
  v.generation = __atomic_load_n(&list->opaque2, __ATOMIC_ACQUIRE);
  v.item = __atomic_load_n(&list->opaque1, __ATOMIC_ACQUIRE);
  return v;
}

#if defined(__x86_64__)
#define ZUN_QUEUE_TARGET __attribute__((target("cx16")))
#else
#define ZUN_QUEUE_TARGET
#endif

ZUN_QUEUE_TARGET inline bool swapHead(OSQueueHead* list, HeadValue expected, HeadValue desired) {
#if defined(__x86_64__)
  return __sync_bool_compare_and_swap(reinterpret_cast<HeadBits*>(list), toBits(expected),
                                      toBits(desired));
#else
  HeadBits e = toBits(expected);
  return __atomic_compare_exchange_n(reinterpret_cast<HeadBits*>(list), &e, toBits(desired), false,
                                     __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
#endif
}

// The link of the element at the head is read before the pop is known to succeed. By
// then another thread may own that element and be writing to it; the value read is
// then stale and the generation check throws it away. That one read is therefore kept
// out of the race detector's view; every other access is ordered by the head updates.
__attribute__((noinline, no_sanitize("thread"))) void* readLink(void* item, size_t offset) {
  return *reinterpret_cast<void* volatile*>(static_cast<char*>(item) + offset);
}

// The generation wraps around; it only has to differ from the value a stalled pop saw.
inline long nextGeneration(long g) {
  return static_cast<long>(static_cast<unsigned long>(g) + 1u);
}

}  // namespace

ZUN_QUEUE_TARGET void OSAtomicEnqueue(OSQueueHead* list, void* item, size_t offset) {
  void** link = reinterpret_cast<void**>(static_cast<char*>(item) + offset);
  for (;;) {
    HeadValue head = loadHead(list);
    *link = head.item;
    if (swapHead(list, head, HeadValue{item, nextGeneration(head.generation)})) return;
  }
}

ZUN_QUEUE_TARGET void* OSAtomicDequeue(OSQueueHead* list, size_t offset) {
  for (;;) {
    HeadValue head = loadHead(list);
    if (!head.item) return nullptr;
    void* next = readLink(head.item, offset);
    if (swapHead(list, head, HeadValue{next, nextGeneration(head.generation)})) return head.item;
  }
}
