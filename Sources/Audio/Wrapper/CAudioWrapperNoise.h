#pragma once

// The input noise floor of the plug-in instance: the generator of CAudioNoise.h added to
// host samples, so that the graph's inputs stay clear of denormal numbers. Each generator
// step gives four values in [-2^-42, 2^-42); the unused values of a last step are dropped
// and the state carries over to the next call.

#include <cstdint>

#include "CAudioNoise.h"

namespace zun {

// dst[i] = src[i] + noise.
void addNoiseFloor(CAudioNoiseState* state, const double* src, double* dst, int32_t count);
// dst[i] = double(src[i]) + noise.
void addNoiseFloorFloat(CAudioNoiseState* state, const float* src, double* dst, int32_t count);

}  // namespace zun
