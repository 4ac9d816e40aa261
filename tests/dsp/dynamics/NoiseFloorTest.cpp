// The noise floor of muted outputs: values in [-2^-42, 2^-42), four per generator step with
// the unused ones of a call's last step dropped, and one sequence per seed.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "NoiseFloor.h"

namespace zun {
namespace {

// The generator written out step by step, as the notes of the mute describe it.
struct Reference {
  uint64_t x, w, u;
  static uint64_t rot(uint64_t v) { return (v << 32) | (v >> 32); }
  explicit Reference(uint64_t n) {
    u = rot(n) + 0xAAAAAAAAAAAAAAAAull;
    w = n + 0x5555555555555555ull;
    x = u ^ n;
    for (int i = 0; i < 4; ++i) next();
  }
  uint64_t next() {
    const uint64_t t = (2 * w + 1) * x;
    u = u + 0xAAAAAAAAAAAAAAAAull + rot(t);
    w = w + 0x5555555555555555ull + t;
    x = t ^ u;
    return rot(t) ^ w;
  }
};

TEST(NoiseFloor, CallsDropTheUnusedLanesOfTheirLastStep) {
  for (uint64_t seed : {uint64_t{1}, uint64_t{0x123456789ull}, ~uint64_t{0}}) {
    SCOPED_TRACE(seed);
    CNoiseState s = noiseSeed(seed);
    Reference r(seed);
    for (int n : {3, 5, 1, 8, 4, 0, 11}) {
      std::vector<double> got(size_t(n) + 1, 7.0);
      fillNoiseFloor(s, got.data(), n);
      EXPECT_EQ(got[size_t(n)], 7.0);  // nothing beyond the count
      uint64_t word = 0;
      for (int i = 0; i < n; ++i) {
        if (i % 4 == 0) word = r.next();
        const double want = double((word >> (16 * (i % 4))) & 0xFFFF) * 0x1p-57 - 0x1p-42;
        ASSERT_EQ(got[size_t(i)], want) << i;
        ASSERT_GE(got[size_t(i)], -0x1p-42);
        ASSERT_LT(got[size_t(i)], 0x1p-42);
      }
    }
  }
}

TEST(NoiseFloor, SeedsGiveDifferentSequences) {
  CNoiseState a = noiseSeed(41), b = noiseSeed(42);
  std::vector<double> ya(64), yb(64);
  fillNoiseFloor(a, ya.data(), 64);
  fillNoiseFloor(b, yb.data(), 64);
  EXPECT_NE(ya, yb);
}

}  // namespace
}  // namespace zun
