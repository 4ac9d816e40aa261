#pragma once

// The process-wide random seed: a 64-bit value mixed at load from the time of day and
// three addresses, handed out as value, value + 1, ... so that every consumer in the
// process starts its own generator from a different value.

#include <cstdint>

#include "os_lock.h"

namespace zun {

class CRandomSeed {
public:
  // Mixes the time of day and the addresses into the value.
  void init();
  // Frees the block whose address went into the value.
  void release();
  // The current value; the next caller gets it plus one. Any thread.
  uint64_t take();

  // The mix of one 64-bit word into a running hash (exposed for its test).
  static uint64_t fold(uint64_t hash, uint64_t value);

  static CRandomSeed& process();

private:
  os_unfair_lock m_lock = OS_UNFAIR_LOCK_INIT;
  uint64_t m_value = 0;
  uint8_t* m_block = nullptr;
};

}  // namespace zun
