#pragma once

// Stand-in for the platform's lock-free LIFO queue. Elements are linked through a
// pointer stored at a fixed byte offset inside each element. The head is two words: the
// newest element and a generation count that changes with every successful push and
// pop, so a pop whose element was popped and pushed again meanwhile fails and retries
// (ABA safety). Popped elements may be reused freely, but their memory must stay
// mapped for as long as the queue is in use, because a pop in flight may still read
// the link word of an element that another thread has just taken.

#include <cstddef>
#include <cstdint>

struct alignas(16) OSQueueHead {
  void* opaque1;  // newest element, null when empty
  long opaque2;   // generation count
};

#define OS_ATOMIC_QUEUE_INIT (OSQueueHead{nullptr, 0})

// Pushes item; its link word is at item + offset.
void OSAtomicEnqueue(OSQueueHead* list, void* item, size_t offset);
// Pops the newest item, or returns null when the queue is empty.
void* OSAtomicDequeue(OSQueueHead* list, size_t offset);
