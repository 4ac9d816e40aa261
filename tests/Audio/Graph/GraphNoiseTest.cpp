// The noise floor generator: its range and its exact generator steps.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CAudioNoise.h"

namespace zun {
namespace {

// The generator written out step by step from its definition.
std::vector<double> reference(uint64_t x, uint64_t w, uint64_t u, int steps) {
  std::vector<double> out;
  for (int s = 0; s < steps; ++s) {
    const uint64_t t = (w * 2 + 1) * x;
    const uint64_t rot = (t >> 32) | (t << 32);
    u = u + 0xAAAAAAAAAAAAAAAAull + rot;
    w = w + 0x5555555555555555ull + t;
    x = t ^ u;
    const uint64_t r = rot ^ w;
    for (int part = 0; part < 4; ++part) {
      const double q = double(uint16_t(r >> (16 * part)));
      out.push_back(std::ldexp(q, -57) - std::ldexp(1.0, -42));
    }
  }
  return out;
}

TEST(NoiseFloor, FollowsTheGeneratorAndStaysBelowTheFloor) {
  struct Seed {
    uint64_t x, w, u;
  };
  for (const Seed seed : {Seed{0, 0, 0}, Seed{1, 2, 3}, Seed{0x123456789ABCDEFull, ~0ull, 42}}) {
    CAudioNoiseState state{seed.x, seed.w, seed.u};
    std::vector<double> got(4000);
    fillNoiseFloor(&state, got.data(), 4000);
    const std::vector<double> want = reference(seed.x, seed.w, seed.u, 1000);
    for (size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i], want[i]) << i;
      ASSERT_GE(got[i], -std::ldexp(1.0, -42));
      ASSERT_LT(got[i], std::ldexp(1.0, -42));
    }
  }
}

TEST(NoiseFloor, UnusedPartsOfALastStepAreDropped) {
  const std::vector<double> want = reference(7, 11, 13, 3);
  CAudioNoiseState state{7, 11, 13};
  std::vector<double> a(5), b(3);
  fillNoiseFloor(&state, a.data(), 5);  // two steps, three parts of the second dropped
  fillNoiseFloor(&state, b.data(), 3);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[size_t(i)], want[size_t(i)]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(b[size_t(i)], want[size_t(8 + i)]);
  fillNoiseFloor(&state, nullptr, 0);  // nothing asked, nothing touched
}

}  // namespace
}  // namespace zun
