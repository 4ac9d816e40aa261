#pragma once

// Ten process-wide profiling counters (calls, time-stamp ticks, peak ticks of one call),
// reported at unload one line per counter that was called.

#include <cstdint>

#include "CString.h"

namespace zun {

struct CBenchCounter {
  static constexpr int kCount = 10;
  // Ticks are counted at a nominal 3.5 GHz.
  static constexpr double kTicksPerSecond = 3.5e9;

  uint64_t calls = 0;
  uint64_t ticks = 0;
  uint64_t peak = 0;

  // The report line of counter index.
  CString reportLine(int index) const;

  static CBenchCounter* counters();
  // Logs the line of every counter with calls, last first.
  static void report();
  static void reset();
};

}  // namespace zun
