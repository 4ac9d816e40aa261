#pragma once

// Independent references for the dynamics kernel tests: frequency responses evaluated from
// transfer functions, direct convolution, and the subnormal check of kernel states.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace zun::test {

inline bool isSubnormal(double v) {
  return std::fpclassify(v) == FP_SUBNORMAL;
}

// Equal bit for bit; a NaN matches any NaN (which operand of a sum of two NaNs passes on its
// sign is the compiler's choice of operand order).
inline bool sameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

inline void expectNoSubnormal(std::initializer_list<double> states, const char* what) {
  int i = 0;
  for (double v : states) {
    EXPECT_FALSE(isSubnormal(v)) << what << " state " << i << " = " << v;
    ++i;
  }
}

// |H(e^{j theta})| of the smoother y += g (x - y), that is H(z) = g / (1 - (1 - g) z^-1).
inline double onePoleMagnitude(double g, double theta) {
  const std::complex<double> zInv = std::polar(1.0, -theta);
  return std::abs(g / (1.0 - (1.0 - g) * zInv));
}

// The coefficient g puts the smoother's -3 dB point at theta. The formula cos(theta) - 1 + ...
// cancels at small angles and keeps about eps / theta^2 of relative accuracy.
inline void expectHalfPowerAt(double g, double theta) {
  EXPECT_NEAR(onePoleMagnitude(g, theta), std::sqrt(0.5), 1e-15 / (theta * theta) + 1e-14)
      << "theta " << theta;
}

// Impulse response g (1 - g)^n of that smoother, cut where it falls below 1e-18 of its start.
inline std::vector<double> onePoleImpulse(double g) {
  std::vector<double> h;
  double v = g;
  while (v > 1e-18 * g && h.size() < 2000000) {
    h.push_back(v);
    v *= 1.0 - g;
  }
  return h;
}

// Causal direct convolution of x with h, as long as x.
inline std::vector<double> convolve(const std::vector<double>& x, const std::vector<double>& h) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t n = 0; n < x.size(); ++n) {
    double acc = 0.0;
    const size_t kMax = std::min(n + 1, h.size());
    for (size_t k = 0; k < kMax; ++k) acc += h[k] * x[n - k];
    y[n] = acc;
  }
  return y;
}

}  // namespace zun::test
