#pragma once

// The transient ratio (fast over slow envelope in decibels, kept positive) and the attack
// damper (a rise smoothed with a coefficient that depends on the signal's own value).

#include <cstdint>

namespace zun {

// out = max(20 log10((a + 1e-15) / (b + 1e-15)), 1e-15); a result that is not a number gives
// 1e-15. Without a denominator input the module fills the block with 1e-15 (transientRatioIdle).
void transientRatio(const double* a, const double* b, double* out, int count);
void transientRatioIdle(double* out, int count);

struct CAlphaTRDamperParams {
  double minAttack = 0.0001;  // seconds, reached at input 1
  double maxAttack = 0.001;   // seconds, at input 0
  std::int32_t sqrCount = 2;  // 0: x, 1: x^2, 2 or more: x^4
};

struct CAlphaTRDamper {
  CAlphaTRDamperParams params;
  double s = 0.0;
  double aMin = 0.0, aMax = 0.0;
  double logMax = 0.0;    // L = ln a_max
  double logRatio = 0.0;  // M = ln(a_min / a_max)

  // Coefficients from the parameters; restarts the smoothing from 0.
  void setup(const CAlphaTRDamperParams& p, double sampleRate);
  void reset() { s = 0.0; }
  void process(const double* in, double* out, int count);
  // Runs n dampers (2 .. 4) of one squaring count, each on its own input (inputs and outputs
  // apart), their steps interleaved in one loop, each giving the output and state of its own
  // process call; false, with nothing done, where n is out of range or the counts differ.
  static bool processGroup(CAlphaTRDamper* const* d, const double* const* in, double* const* out,
                           int n, int count);
};

}  // namespace zun
