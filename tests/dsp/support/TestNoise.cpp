#include "TestNoise.h"

#include <random>

namespace zun::test {

std::vector<double> uniformNoise(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& x : v) x = dist(rng);
  return v;
}

}  // namespace zun::test
