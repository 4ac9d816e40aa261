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
  if (n % 8 != 0) {
    for (std::int64_t k = 0; k < n; ++k) {
      const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(n);
      roots[static_cast<std::size_t>(k)] = {std::cos(angle), sign * std::sin(angle)};
    }
    return roots;
  }
  // The first octant from its own angles, the rest by the exact symmetries of the circle
  // (long-double sine and cosine are slow at millions of points).
  const std::int64_t eighth = n / 8, quarter = n / 4;
  std::vector<long double> c(static_cast<std::size_t>(quarter + 1)),
      s(static_cast<std::size_t>(quarter + 1));
  for (std::int64_t k = 0; k <= eighth; ++k) {
    const long double angle = twoPi * static_cast<long double>(k) / static_cast<long double>(n);
    c[static_cast<std::size_t>(k)] = std::cos(angle);
    s[static_cast<std::size_t>(k)] = std::sin(angle);
  }
  for (std::int64_t k = eighth + 1; k <= quarter; ++k) {
    c[static_cast<std::size_t>(k)] = s[static_cast<std::size_t>(quarter - k)];
    s[static_cast<std::size_t>(k)] = c[static_cast<std::size_t>(quarter - k)];
  }
  for (std::int64_t k = 0; k < n; ++k) {
    const std::int64_t q = k / quarter, r = k % quarter;
    const long double cr = c[static_cast<std::size_t>(r)], sr = s[static_cast<std::size_t>(r)];
    long double cv, sv;
    switch (q) {
      case 0:
        cv = cr;
        sv = sr;
        break;
      case 1:
        cv = -sr;
        sv = cr;
        break;
      case 2:
        cv = -cr;
        sv = -sr;
        break;
      default:
        cv = sr;
        sv = -cr;
        break;
    }
    roots[static_cast<std::size_t>(k)] = {cv, sign * sv};
  }
  return roots;
}

// Radix-2 decimation in time of n interleaved values into an interleaved result: the
// bit-reversal permutation, then log2 n levels of butterflies, over plain arrays of real
// and imaginary parts (the reference runs at millions of points, also in unoptimised
// sanitizer builds). The roots are those of unitRoots.
LongVec fftIterative(const double* x, std::size_t n, int sign) {
  const std::vector<LComplex> roots = unitRoots(static_cast<std::int64_t>(n), sign);
  std::vector<long double> reStore(n), imStore(n), wrStore(n / 2 + 1), wiStore(n / 2 + 1);
  long double* re = reStore.data();
  long double* im = imStore.data();
  long double* wr = wrStore.data();
  long double* wi = wiStore.data();
  for (std::size_t i = 0, j = 0; i < n; ++i) {
    re[j] = x[2 * i];
    im[j] = x[2 * i + 1];
    // j = rev(i + 1)
    std::size_t bit = n >> 1;
    for (; bit && (j & bit); bit >>= 1) j ^= bit;
    j |= bit;
  }
  for (std::size_t k = 0; k < n / 2; ++k) {
    wr[k] = roots[k].real();
    wi[k] = roots[k].imag();
  }
  for (std::size_t len = 2; len <= n; len *= 2) {
    const std::size_t half = len / 2, stride = n / len;
    for (std::size_t start = 0; start < n; start += len) {
      long double* er = re + start;
      long double* ei = im + start;
      long double* orr = er + half;
      long double* oi = ei + half;
      for (std::size_t k = 0; k < half; ++k) {
        const long double cr = wr[k * stride], ci = wi[k * stride];
        const long double tr = cr * orr[k] - ci * oi[k];
        const long double ti = cr * oi[k] + ci * orr[k];
        orr[k] = er[k] - tr;
        oi[k] = ei[k] - ti;
        er[k] += tr;
        ei[k] += ti;
      }
    }
  }
  LongVec out(2 * n);
  long double* o = out.data();
  for (std::size_t i = 0; i < n; ++i) {
    o[2 * i] = re[i];
    o[2 * i + 1] = im[i];
  }
  return out;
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
  return fftIterative(x, static_cast<std::size_t>(n), sign);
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

long double maxScaledDiff(const double* got, const LongVec& ref, long double s) {
  long double m = 0;
  for (std::size_t i = 0; i < ref.size(); ++i) {
    const long double d = std::fabs(static_cast<long double>(got[i]) - s * ref[i]);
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
