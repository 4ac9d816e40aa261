#pragma once

// Running RMS level: the squared signal smoothed by one or two one-pole stages, the root offset
// by 1e-15 so that the level is never zero.

#include <cstdint>

namespace zun {

struct CRmsDetector {
  double freq = 100.0;    // cut-off of the stages, Hz
  std::int32_t type = 0;  // 0 one stage, else two in series
  double a = 0.0;
  double m1 = 0.0, m2 = 0.0;  // mean squares

  // Coefficient and kernel from the parameters; the mean squares restart from 0.
  void setup(double freqHz, std::int32_t stages, double sampleRate);
  void reset() { m1 = m2 = 0.0; }
  void process(const double* in, double* out, int count);

  // Runs n detectors of one type (2 .. 8), each on its own input, in the lanes of vector
  // operations, each giving the output and states of its own process call; false, with nothing
  // done, where the processor has no AVX, the types differ or n is out of range.
  static bool processGroup(CRmsDetector* const* g, const double* const* in, double* const* out,
                           int n, int count);
};

}  // namespace zun
