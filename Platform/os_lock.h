#pragma once

// Stand-in for the platform's unfair lock. The lock word is an opaque u32 (0 = free,
// 1 = held) that is only touched through atomic operations. Callers take the lock by
// spinning on os_unfair_lock_trylock; there is deliberately no blocking lock call.

#include <cstdint>

struct os_unfair_lock {
  uint32_t _os_unfair_lock_opaque;
};
typedef os_unfair_lock* os_unfair_lock_t;

#define OS_UNFAIR_LOCK_INIT (os_unfair_lock{0})

// Takes the lock when it is free; never waits. True when the caller now holds it.
bool os_unfair_lock_trylock(os_unfair_lock_t lock);
// Releases a lock held by the caller.
void os_unfair_lock_unlock(os_unfair_lock_t lock);
