#pragma once

// Test input of the dsp tests: reproducible noise.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun::test {

// n samples uniform in [-1, 1) from a Mersenne twister seeded with seed.
std::vector<double> uniformNoise(std::size_t n, uint32_t seed);

}  // namespace zun::test
