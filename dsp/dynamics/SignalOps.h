#pragma once

// Sample-wise signal arithmetic of the detector graph: absolute value, maximum, difference and
// the controlled mix with a gain shaped in decibels.

namespace zun {

// Sign bit cleared (so -0.0 gives +0.0).
void signalAbs(const double* a, double* out, int count);
// out = a when a > b, else b.
void signalMax(const double* a, const double* b, double* out, int count);
// out = a - b.
void signalSub(const double* a, const double* b, double* out, int count);

struct CSignalMixGain {
  bool active = false;  // the gain differs from 1
  double gain = 1.0;
};

// G from "gain", "db-mult" and "db-mult2": D = 20 log10 G, D' = D dbMult + |D| dbMult2,
// G = 10^(D'/20). A gain within the tolerance of 1 is left alone (the factors are not applied).
CSignalMixGain signalMixGain(double gain, double dbMult, double dbMult2);

// out = (a - b) w + b, times G when active.
void signalMix(const CSignalMixGain& g, const double* a, const double* b, const double* w,
               double* out, int count);

}  // namespace zun
