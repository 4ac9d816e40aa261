#include "DirectDft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>

namespace zun::test {

namespace {

using LComplex = std::complex<long double>;
constexpr long double twoPi = 6.283185307179586476925286766559005768L;

// The n roots exp(sign * 2 pi i * k / n), k = 0 .. n-1, each from its own angle.
std::vector<LComplex> unitRoots(std::int64_t n, int sign) {
  std::vector<LComplex> roots(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) {
    const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(n);
    roots[static_cast<std::size_t>(k)] = {std::cos(angle), sign * std::sin(angle)};
  }
  return roots;
}

// Radix-2 decimation in time; roots holds the roots of the full size, stride picks
// those of this level.
void fftRecursive(std::vector<LComplex>& a, const std::vector<LComplex>& roots,
                  std::size_t stride) {
  const std::size_t n = a.size();
  if (n == 1) return;
  std::vector<LComplex> even(n / 2), odd(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) {
    even[i] = a[2 * i];
    odd[i] = a[2 * i + 1];
  }
  fftRecursive(even, roots, stride * 2);
  fftRecursive(odd, roots, stride * 2);
  for (std::size_t k = 0; k < n / 2; ++k) {
    const LComplex t = roots[k * stride] * odd[k];
    a[k] = even[k] + t;
    a[k + n / 2] = even[k] - t;
  }
}

LongVec toInterleaved(const std::vector<LComplex>& a) {
  LongVec out(2 * a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    out[2 * i] = a[i].real();
    out[2 * i + 1] = a[i].imag();
  }
  return out;
}

}  // namespace

LongVec directComplexDft(const double* x, std::int64_t n, int sign) {
  const std::vector<LComplex> roots = unitRoots(n, sign);
  std::vector<LComplex> out(static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) {
    LComplex sum = 0;
    for (std::int64_t j = 0; j < n; ++j)
      sum += LComplex(x[2 * j], x[2 * j + 1]) * roots[static_cast<std::size_t>((j * k) % n)];
    out[static_cast<std::size_t>(k)] = sum;
  }
  return toInterleaved(out);
}

LongVec longComplexFft(const double* x, std::int64_t n, int sign) {
  std::vector<LComplex> a(static_cast<std::size_t>(n));
  for (std::int64_t j = 0; j < n; ++j)
    a[static_cast<std::size_t>(j)] = LComplex(x[2 * j], x[2 * j + 1]);
  fftRecursive(a, unitRoots(n, sign), 1);
  return toInterleaved(a);
}

LongVec referenceComplexDft(const double* x, std::int64_t n, int sign) {
  return n <= 4096 ? directComplexDft(x, n, sign) : longComplexFft(x, n, sign);
}

LongVec referenceRealPacked(const double* x, std::int64_t n) {
  if (n == 1) return {static_cast<long double>(x[0])};
  std::vector<double> z(static_cast<std::size_t>(2 * n), 0.0);
  for (std::int64_t j = 0; j < n; ++j) z[static_cast<std::size_t>(2 * j)] = x[j];
  const LongVec full = referenceComplexDft(z.data(), n, -1);
  LongVec packed(static_cast<std::size_t>(n));
  packed[0] = full[0];
  packed[1] = full[static_cast<std::size_t>(n)];  // real part of X[n/2]
  for (std::int64_t k = 1; k < n / 2; ++k) {
    packed[static_cast<std::size_t>(2 * k)] = full[static_cast<std::size_t>(2 * k)];
    packed[static_cast<std::size_t>(2 * k + 1)] = full[static_cast<std::size_t>(2 * k + 1)];
  }
  return packed;
}

LongVec referenceRealInverse(const double* packed, std::int64_t n) {
  if (n == 1) return {static_cast<long double>(packed[0])};
  // Rebuild the full Hermitian spectrum and transform it back.
  std::vector<double> full(static_cast<std::size_t>(2 * n), 0.0);
  full[0] = packed[0];
  full[static_cast<std::size_t>(n)] = packed[1];
  for (std::int64_t k = 1; k < n / 2; ++k) {
    full[static_cast<std::size_t>(2 * k)] = packed[2 * k];
    full[static_cast<std::size_t>(2 * k + 1)] = packed[2 * k + 1];
    full[static_cast<std::size_t>(2 * (n - k))] = packed[2 * k];
    full[static_cast<std::size_t>(2 * (n - k) + 1)] = -packed[2 * k + 1];
  }
  const LongVec y = referenceComplexDft(full.data(), n, +1);
  LongVec out(static_cast<std::size_t>(n));
  for (std::int64_t j = 0; j < n; ++j)
    out[static_cast<std::size_t>(j)] = y[static_cast<std::size_t>(2 * j)];
  return out;
}

long double maxAbs(const LongVec& v) {
  long double m = 0;
  for (long double x : v) m = std::max(m, std::fabs(x));
  return m;
}

long double maxAbsDiff(const double* got, const LongVec& ref) {
  long double m = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const long double d = std::fabs(static_cast<long double>(got[i]) - ref[i]);
    if (!(d <= m))  // NaN propagates as the largest error
      m = d;
  }
  return m;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0;
}

double fftTolerance(std::int64_t n, long double scale) {
  int log2n = 0;
  while ((std::int64_t(1) << log2n) < n) ++log2n;
  return 1e-15 * (log2n + 1) * static_cast<double>(scale);
}

std::vector<double> randomSignal(std::int64_t count, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> out(static_cast<std::size_t>(count));
  for (double& v : out) v = dist(gen);
  return out;
}

}  // namespace zun::test
