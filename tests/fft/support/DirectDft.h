#pragma once

// Reference transforms for the FFT tests, in long double: a direct O(n^2) DFT, and for
// sizes where that is too slow a plain iterative radix-2 FFT in long double (its error,
// ~1e-19 log2 n, is far below any double-precision tolerance).

#include <cstdint>
#include <vector>

namespace zun::test {

using LongVec = std::vector<long double>;

// Complex DFT of n interleaved (re, im) values; sign -1: forward exp(-2 pi i jk/n),
// +1: inverse, unnormalised. Direct summation.
LongVec directComplexDft(const double* x, std::int64_t n, int sign);
// The same transform by the long-double radix-2 FFT (n a power of two).
LongVec longComplexFft(const double* x, std::int64_t n, int sign);
// Direct DFT up to n = 4096, the long-double FFT above.
LongVec referenceComplexDft(const double* x, std::int64_t n, int sign);

// Packed spectrum [X0, X(N/2), Re X1, Im X1, ...] of n real samples (n = 1: [x0]).
LongVec referenceRealPacked(const double* x, std::int64_t n);
// n real values y[j] = sum over all k of X[k] exp(+2 pi i jk/n) from a packed spectrum.
LongVec referenceRealInverse(const double* packed, std::int64_t n);

long double maxAbs(const LongVec& v);
// Largest |got[i] - ref[i]| over ref.size() values.
long double maxAbsDiff(const double* got, const LongVec& ref);
// Largest |got[i] - s ref[i]|: the error against a scaled reference without a scaled copy.
long double maxScaledDiff(const double* got, const LongVec& ref, long double s);
// Same size and the same bits in every value (NaN payloads and zero signs included).
bool sameBits(const std::vector<double>& a, const std::vector<double>& b);
// The usual tolerance: 1e-15 * (log2 n + 1) * scale.
double fftTolerance(std::int64_t n, long double scale);

// Deterministic test signal in [-1, 1).
std::vector<double> randomSignal(std::int64_t count, std::uint32_t seed);

}  // namespace zun::test
