#pragma once

// What the two-lane and the AVX kernels of the gliding envelopes share: the detector's output
// formula on a vector of lanes (two or four doubles), the order in which a detector run makes
// its pairs of samples, and the release shaper's scalar stages. Internal to each file that
// includes it, so the copy built with AVX never stands in for the other.

#include "DynamicsMath.h"

namespace zun {
namespace {

// Output of samples from their v and references r, each lane through the per-sample formula:
// exponential-like 24 / (z^4 + 3z^3 + 6z^2 + 12z + 24) with z = 2 (r - v) d, else
// (v - r) d + 1 held to the control floor.
template <bool Exponential, typename V>
[[gnu::always_inline]] inline V glissGainLanes(V v, V r, V d) {
  if constexpr (Exponential) {
    const V z = (2.0 * (r - v)) * d;
    return 24.0 / ((((z + 3.0) * z + 6.0) * z + 12.0) * z + 24.0);
  } else {
    const V y = (v - r) * d + 1.0;
    const V floor = V{} + kControlFloor;
    return y > floor ? y : floor;
  }
}

constexpr int kDetectLead = 4;  // pairs of samples the energies run ahead

// A detector run over count samples: the energies (vPair) run a few pairs ahead of the bias
// and the output (outPair), then the odd last sample and the states (finish).
template <typename Run>
void glissDetectBlock(Run& run, int count) {
  const int pairs = count / 2;
  const int lead = pairs < kDetectLead ? pairs : kDetectLead;
  for (int p = 0; p < lead; ++p) run.vPair(2 * p);
  for (int p = 0; p < pairs; ++p) {
    if (p + lead < pairs) run.vPair(2 * (p + lead));
    run.outPair(2 * p);
  }
  run.finish(count);
}

// flushTinyState's test, internal here.
[[gnu::always_inline]] inline void glissFlushState(double& v) {
  if (__builtin_fabs(v) < kStateFlush) [[unlikely]] {
    v = 0.0;
    asm volatile("" : "+x"(v));
  }
}

// Release shaper stages 1 and 3: a rise is slowed by the release coefficient, a fall is taken
// at once. Both candidates are formed and one is selected: whether the signal rises changes
// too often to predict.
[[gnu::always_inline]] inline double releaseRise(double x, double s, double r) {
  double rise = s + (x - s) * r;
  glissFlushState(rise);
  return x > s ? rise : x;
}
// Stages 2 and 4: one-pole smoothing by the attack coefficient.
[[gnu::always_inline]] inline double releaseSmooth(double x, double s, double a) {
  s = s + (x - s) * a;
  glissFlushState(s);
  return s;
}

}  // namespace
}  // namespace zun
