#pragma once

// Soft-knee gain computer: a static curve in decibels, 0 dB below the knee, a circular arc
// through the knee and a line of slope m above it; flags mirror the level axis (downward) and
// invert the gain.

namespace zun {

struct CAlphaCompParams {
  double threshold = 0.0;  // dB
  double ratio = 1.0;      // slope factor q of output over input level above the knee
  double knee = 6.0;       // knee width K, dB
  bool inverse = false;
  bool downward = false;
  double thresholdShift = 0.0;  // dB, added to the threshold
};

struct CAlphaCompCurve {
  double T = 0.0;  // threshold + shift
  double q = 1.0;
  double K = 6.0;
  bool inverse = false;
  bool downward = false;
  double m = 0.0;   // slope above the knee
  double L0 = 0.0;  // start of the arc
  double c = 0.0;   // centre height of the arc
  double R2 = 0.0;  // squared radius
  double L1 = 0.0;  // end of the arc
  // Inputs at or beyond this (above it downward, below it upward) lie surely below the knee:
  // their gain is 1 without the logarithm and the exponential. NaN where no input is sure.
  double unityEdge = 0.0;

  void setup(const CAlphaCompParams& p);
  // Gain in dB for a level L relative to the threshold.
  double gainDb(double L) const;
  // Inputs are positive control values; ones at or below 1e-15 (and NaN) are taken as 1e-15 so
  // that the gain stays finite, and an output beyond the largest double is held there.
  void process(const double* in, double* out, int count) const;
};

}  // namespace zun
