#pragma once

// The near-silent noise that muted outputs carry instead of exact zeros: samples in
// [-2^-42, 2^-42) from a small 64-bit generator whose state the caller keeps.

#include <cstdint>

namespace zun {

struct CAudioNoiseState {
  uint64_t x;
  uint64_t w;
  uint64_t u;
};

// Fills count samples and advances the state. Each generator step gives four samples (its
// 16-bit parts, lowest first); the parts of a last step that are not needed are dropped.
void fillNoiseFloor(CAudioNoiseState* state, double* buffer, int32_t count);

}  // namespace zun
