#include <gtest/gtest.h>

#include "ClockNsec.h"

namespace {

uint64_t referenceNsec() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

TEST(ClockNsec, ReadsTheRawMonotonicClockInNanoseconds) {
  for (int i = 0; i < 1000; ++i) {
    uint64_t before = referenceNsec();
    uint64_t value = clock_gettime_nsec_np(CLOCK_UPTIME_RAW);
    uint64_t after = referenceNsec();
    ASSERT_LE(before, value);
    ASSERT_LE(value, after);
  }
}

TEST(ClockNsec, UnknownClockReadsZero) {
  EXPECT_EQ(clock_gettime_nsec_np(clockid_t(1000)), 0u);
}

}  // namespace
