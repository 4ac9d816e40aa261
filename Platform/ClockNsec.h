#pragma once

// Stand-in for the platform's nanosecond clock read. CLOCK_UPTIME_RAW is the raw
// monotonic clock: it does not jump and is not slewed.

#include <cstdint>
#include <ctime>

#ifndef CLOCK_UPTIME_RAW
#define CLOCK_UPTIME_RAW CLOCK_MONOTONIC_RAW
#endif

// Current value of the clock in nanoseconds; 0 when the clock cannot be read.
uint64_t clock_gettime_nsec_np(clockid_t clock);
