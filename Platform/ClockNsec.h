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

// Test clock: while an override is on, every read of every clock gives its value, and
// CRunLoop::advanceClock moves it along with the loop's timers, so frame times, timers
// and transitions all follow the one clock a test drives.
void clock_nsec_override_begin(uint64_t startNsec);
void clock_nsec_override_end();
bool clock_nsec_override_active();
void clock_nsec_override_advance(double seconds);
