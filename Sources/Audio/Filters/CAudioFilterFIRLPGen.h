#pragma once

// Linear-phase FIR low-pass by the windowed-sinc method with a Kaiser window, from the
// parameters "length" (seconds), "freq" (Hz) and "beta". It appends one stage whose b
// list is the impulse response and adds the filter's delay (half its length) to the
// chain latency.

#include "CAudioFilterGen.h"

namespace zun {

struct CFIRDesign {
  double halfLengthReal = 0.0;  // M_r
  int32_t taps = 0;             // N = 2 M + 1
  int32_t halfLength = 0;       // M
  double cutoff = 0.0;          // w, radians per sample
  // Sine oscillator: sin(k w) by the two-term recurrence.
  double sineValue = 0.0, sinePrevious = 0.0, sineMultiplier = 0.0;
  // Kaiser window state.
  int32_t windowIndex = 0;
  double beta = 0.0;
  double i0Beta = 0.0;
  double windowOffset = 0.0;
};

using FIRWindowFn = double (*)(CFIRDesign* design);

// Modified Bessel function of the first kind, order 0, by the standard polynomial
// approximations (|x| < 3.75 and above); relative error below 5e-7.
double besselI0(double x);
// The next Kaiser window value (one call per tap pair, centre first).
double firKaiserWindow(CFIRDesign* design);
// Fills out[0 .. taps - 1] with the windowed sinc, symmetric around halfLength.
void firDesignWindowedSinc(CFIRDesign* design, double* out, FIRWindowFn window);

class CAudioFilterFIRLPGen final : public CAudioFilterGen {
public:
  // Largest half-length designed (about 24 s at 44.1 kHz); longer requests append
  // nothing instead of overflowing or exhausting memory.
  static constexpr int32_t kMaxHalfLength = 1 << 20;

  void appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                    CDCDAWContext* context, double sampleRate) const override;
};

}  // namespace zun
