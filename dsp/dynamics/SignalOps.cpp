#include "SignalOps.h"

#include "DynamicsMath.h"
#include "LaneLoop.h"

#include <cmath>

namespace zun {

using lanes::laneLoop;
using lanes::lit;

void signalAbs(const double* a, double* out, int count) {
  laneLoop(out, count, [](auto x) { return lanes::vabs(x); }, a);
}

void signalMax(const double* a, const double* b, double* out, int count) {
  laneLoop(out, count, [](auto x, auto y) { return lanes::vmax(x, y); }, a, b);
}

void signalSub(const double* a, const double* b, double* out, int count) {
  laneLoop(out, count, [](auto x, auto y) { return x - y; }, a, b);
}

CSignalMixGain signalMixGain(double gain, double dbMult, double dbMult2) {
  CSignalMixGain g;
  g.gain = gain;
  g.active = std::fabs(gain - 1.0) > std::fabs(gain) * kUnityEpsilon + kUnityEpsilon;
  if (g.active) {
    const double D = kDbPerNeper * std::log(gain);
    const double Dm = D * dbMult + std::fabs(D) * dbMult2;
    g.gain = std::exp(kNeperPerDb * Dm);
    g.active = std::fabs(g.gain - 1.0) > g.gain * kUnityEpsilon + kUnityEpsilon;
  }
  return g;
}

void signalMix(const CSignalMixGain& g, const double* a, const double* b, const double* w,
               double* out, int count) {
  if (g.active) {
    const double G = g.gain;
    laneLoop(
        out, count,
        [G](auto x, auto y, auto m) { return ((x - y) * m + y) * lit<decltype(x)>(G); }, a, b, w);
  } else {
    laneLoop(out, count, [](auto x, auto y, auto m) { return (x - y) * m + y; }, a, b, w);
  }
}

}  // namespace zun
