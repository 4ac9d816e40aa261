#pragma once

// Sample-wise signal arithmetic of the detector graph: absolute value, maximum, difference and
// the controlled mix with a gain shaped in decibels; the sums and extremes of the graph's
// combined inputs and the copies of the rate changers. Each runs in the widest vectors the
// processor has (two, four or eight lanes), with the bits of the plain loop in increasing index.

namespace zun {

// The widest vectors, in bits (128, 256 or 512), the processor and system let these use.
int elementVectorBitsAvailable();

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

// Two passes in one loop, with the bits of the plain loop that makes each sample's outputs in
// the order given, in increasing index (so, with outputs apart from the inputs, those of the
// two passes run one after the other). absA = |a| and absB = |b| (both left alone when either
// is null: values no one reads), then out = signalRunningExtreme of the two.
void signalAbsExtreme2(bool minimum, const double* a, const double* b, double* absA, double* absB,
                       double* out, int count);
// scaled = a s (a gain's pass; left alone when null), then out = signalMix of (scaled, b, w).
void signalScaleMix(const CSignalMixGain& g, const double* a, double s, const double* b,
                    const double* w, double* scaled, double* out, int count);

// out[2i] = in[i] gain and out[2i + 1] = +0 for i < count (zero stuffing).
void signalStuffZeros(const double* in, double gain, double* out, int count);
// out[i] = in[2i] for i < count; out may be in.
void signalTakeEven(const double* in, double* out, int count);

// out = in[0] + in[1] + ... + in[n - 1] from the left, every input but the first squared when
// squareRest; n from 1 to 4.
void signalSum(const double* const* in, int n, bool squareRest, double* out, int count);
// The same sum times scale.
void signalSumScaled(const double* const* in, int n, bool squareRest, double scale, double* out,
                     int count);
// e = in[0], then e = in[j] > e ? in[j] : e (< for the minimum) for j = 1 .. n - 1; any n >= 1.
void signalRunningExtreme(bool minimum, const double* const* in, int n, double* out, int count);
// Of four, pairs first: m(m(in0, in1), m(in2, in3)) with m(x, y) = x < y ? y : x for the maximum,
// y < x ? y : x for the minimum (std::max and std::min).
void signalPairExtreme4(bool minimum, const double* const* in, double* out, int count);

}  // namespace zun
