#pragma once

// Helpers of the generator tests: analytic responses of coefficient sets, and the
// response of a stage measured by running sines through its kernels.

#include <complex>
#include <vector>

#include "CAudioFilterGen.h"

namespace zun::test {

inline constexpr double kPi = 3.141592653589793;

// (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) at z = e^{jw}; c = b0 b1 b2 a1 a2.
std::complex<double> biquadResponse(const double* c, double w);
// b0 / (1 + a1 z^-1) of the first-order low-pass the kernels run: k / (1 - (1 - k) z^-1).
std::complex<double> onePoleLowPass(double k, double w);
// Sum of taps[k] e^{-jwk}.
std::complex<double> firResponse(const double* taps, size_t count, double w);
// Direct FIR filtering in long double: out[k] = sum over j of taps[j] x[from + k - j], for k
// below count (x must reach back taps - 1 samples before from).
std::vector<long double> firFiltered(const std::vector<double>& taps, const std::vector<double>& x,
                                     size_t from, size_t count);

// The stage's coefficient vector as the kernels take it: b list, then a list.
std::vector<double> coefficientVector(const CAudioFilterStage& stage);
// Runs x through the stages' kernels in series (each stage needs a kernel set).
std::vector<double> runStages(const CAudioFilterChain& chain, double sampleRate,
                              const std::vector<double>& x);
// Steady-state response of the chain at w (radians per sample): a cosine runs through
// for settle samples, then H is fitted to the next window samples by least squares.
std::complex<double> measureResponse(const CAudioFilterChain& chain, double sampleRate, double w,
                                     size_t settle = 40000, size_t window = 4000);

// A name -> index map and values for one generator call.
struct CParamSet {
  CMap<CString, int32_t> names;
  std::vector<double> values;
  CAudioFilterValues view;
  CAudioFilterParams params;

  CParamSet(std::initializer_list<std::pair<const char*, double>> entries);
  const CAudioFilterParams* get();
};

}  // namespace zun::test
