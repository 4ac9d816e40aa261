#pragma once

// The envelope follower's skewed stages in the four lanes of 256-bit operations, built for AVX
// (AlphaEnvFollowerWide.cpp): call it only where alphaEnvWideAvailable() says the processor
// and the system support it.

namespace zun {

bool alphaEnvWideAvailable();
// The same in the halves of 512-bit operations (AlphaEnvFollowerWide512.cpp), two followers a
// vector: call it only where alphaEnv512Available() says so.
bool alphaEnv512Available();

// One follower's skewed pipeline between passes, lane i for stage i + 1: the states (stage i
// at sample t - 1 - i before pass t), the partial mixes that wait for stages 2 to 4 (lanes 0 to
// 2), and the constants of its rate laws, coefficients and mix.
struct alignas(32) CAlphaEnvLanes {
  double s[4];
  double mix[4];
  double attackCoeff[4], releaseCoeff[4];
  double weight[4];  // w1, w2, w3 and 1
  double c0, c1, c2, c3, minRate, norm;
  double prev;  // the last output
};

// Passes from .. to - 1 for n (1 .. 8) followers of one orientation, interleaved, follower j
// stepping its own pass t - lag[j], one in which all four stages step (3 <= t - lag[j] < the
// block's count): each lane goes through the operations of the plain kernel's stage step and
// mix, so every output and state has the bits of the scalar passes.
void alphaEnvSkewedWide(CAlphaEnvLanes* const* f, const double* const* in, double* const* out,
                        const int* lag, int n, bool inverse, int from, int to);

void alphaEnvSkewedWide512(CAlphaEnvLanes* const* f, const double* const* in,
                           double* const* out, const int* lag, int n, bool inverse, int from,
                           int to);

}  // namespace zun
