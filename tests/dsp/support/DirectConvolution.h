#pragma once

// The reference of the convolver tests: convolution computed term by term.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun::test {

// Sum of h[k] x[n - k] over k (x is zero before index 0), accumulated in long double.
double directConvolution(const std::vector<double>& h, const std::vector<double>& x, int64_t n);

// Sum of |v[k]|: the scale the convolution tests' tolerances are relative to.
double absSum(const std::vector<double>& v);

}  // namespace zun::test
