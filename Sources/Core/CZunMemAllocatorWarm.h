#pragma once

// Pool blocks from memory already made, for a thread that would rather go without than
// reach the system allocator (the render thread making a record it may drop).

#include <cstddef>

namespace zun {

// A block of at least n bytes (at most 4080) from its class's free list, the render
// reserve and the blocks a top-up is counting (on a render thread), or a free block of one
// of the next larger classes; null when none is free. It never makes a chunk. Freed as any
// pool block.
void* poolTakeWarm(size_t n);

}  // namespace zun
