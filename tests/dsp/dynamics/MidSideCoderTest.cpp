#include "MidSideCoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zun {
namespace {

std::vector<double> testSignal(int n, double f, double phase) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(f * i + phase) * (1.0 + 0.001 * i);
  return x;
}

TEST(MidSideCoder, EncodeGivesHalfSumAndHalfDifference) {
  const int n = 1000;
  const std::vector<double> L = testSignal(n, 0.1, 0.0), R = testSignal(n, 0.37, 1.0);
  std::vector<double> mid(n), side(n);
  midSideEncode(L.data(), R.data(), mid.data(), side.data(), n);
  // The kernel rounds twice (difference, then sum): within two half-ulps of the inputs' scale.
  for (int i = 0; i < n; ++i) {
    const double scale = std::fabs(L[i]) + std::fabs(R[i]);
    EXPECT_NEAR(mid[i], (L[i] + R[i]) / 2.0, 2.3e-16 * scale) << i;
    EXPECT_NEAR(side[i], (L[i] - R[i]) / 2.0, 2.3e-16 * scale) << i;
  }
}

TEST(MidSideCoder, DecodeRestoresThePair) {
  const int n = 1000;
  const std::vector<double> L = testSignal(n, 0.2, 0.3), R = testSignal(n, 0.05, 2.0);
  std::vector<double> a = L, b = R;
  // In place, as the kernel allows.
  midSideEncode(a.data(), b.data(), a.data(), b.data(), n);
  midSideDecode(a.data(), b.data(), a.data(), b.data(), n);
  for (int i = 0; i < n; ++i) {
    const double scale = std::fabs(L[i]) + std::fabs(R[i]);
    EXPECT_NEAR(a[i], L[i], 4e-16 * scale) << i;
    EXPECT_NEAR(b[i], R[i], 4e-16 * scale) << i;
  }
  // Exact on dyadic values.
  const double l[3] = {0.5, -1.25, 3.0}, r[3] = {0.25, 0.75, -1.0};
  double m[3], s[3], l2[3], r2[3];
  midSideEncode(l, r, m, s, 3);
  midSideDecode(m, s, l2, r2, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l2[i], l[i]);
    EXPECT_EQ(r2[i], r[i]);
  }
}

}  // namespace
}  // namespace zun
