#pragma once

// Frequency responses: the analytic response of a chain's coefficient lists, and the
// response measured from a filter's steady-state output to a cosine at an exact bin.

#include <complex>
#include <vector>

#include "CAudioFilterGen.h"

namespace zun::test {

// Product over the stages of B(z) / (1 + a1 z^-1 + ...) at z = e^{jw}.
std::complex<double> chainResponse(const CAudioFilterChain& chain, double w);

// (2 / M) sum y[n] e^{-jwn} over the last M samples, for y the output to cos(w n).
std::complex<double> measuredResponse(const std::vector<double>& y, double w, int32_t m);

// Generates cos(2 pi k n / m) for n = 0 .. frames - 1.
std::vector<double> binCosine(int32_t k, int32_t m, int32_t frames);

}  // namespace zun::test
