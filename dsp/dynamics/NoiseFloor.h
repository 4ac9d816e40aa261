#pragma once

// The near-silent noise that muted outputs carry instead of exact zeros: a 64-bit generator
// whose outputs give four samples each in [-2^-42, 2^-42), and its seeding from one number.

#include <cstdint>

namespace zun {

struct CNoiseState {
  std::uint64_t x = 0, w = 0, u = 0;
};

// The state for seed n: every module seeds from its own n, so no two share a sequence.
CNoiseState noiseSeed(std::uint64_t n);
// count samples of noise; the state carries over, the unused parts of a last step are dropped.
void fillNoiseFloor(CNoiseState& state, double* out, int count);

}  // namespace zun
