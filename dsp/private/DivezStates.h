#pragma once

// State-block layouts of the filter kernels. The filter modules allocate these blocks
// by the size in the kernel set and never look inside.

#include <cstdint>

#include "DivezKernels.h"

namespace zun {

// Coefficients as the biquad kernels keep them: b0, b1, b2, -a1, -a2.
struct CBiquadState {
  double current[5];
  double a[2];  // w1, w2 of the running filter
  double b[2];  // w1, w2 of the fading filter during a crossfade
  double target[5];
  double fade;
  double previousFade;
  double fadeMultiplier;
  int32_t remaining;
  double queued[5];
  uint8_t isQueued;
  int32_t length;
};
static_assert(sizeof(CBiquadState) <= kBiquadStateBytes);

struct CFirstOrderState {
  double k;  // low-pass gain, 1 + a1
  double r;  // output factor, b1 / a1
  double y1;
  double targetK, targetR;
  double glide, previousGlide;
  double glideMultiplier;
  int32_t remaining;
  double queuedK, queuedR;
  uint8_t isQueued;
  int32_t length;
};
static_assert(sizeof(CFirstOrderState) <= kFirstOrderStateBytes);

template <int N>
struct CHalfBandState {
  double coefficients[2 * N];  // undelayed chain, then delayed chain
  double z;                    // delayed chain's output of the previous sample
  double rings[2 * (N + 1)][4];
  int32_t position;
};

}  // namespace zun

namespace zun {
static_assert(sizeof(CHalfBandState<1>) <= halfBandStateBytes(1));
static_assert(sizeof(CHalfBandState<8>) <= halfBandStateBytes(8));
}  // namespace zun
