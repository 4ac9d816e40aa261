#include "SignalOps.h"

#include "DynamicsMath.h"

#include <cmath>

namespace zun {

void signalAbs(const double* a, double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = std::fabs(a[i]);
}

void signalMax(const double* a, const double* b, double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = a[i] > b[i] ? a[i] : b[i];
}

void signalSub(const double* a, const double* b, double* out, int count) {
  for (int i = 0; i < count; ++i) out[i] = a[i] - b[i];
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
    for (int i = 0; i < count; ++i) out[i] = ((a[i] - b[i]) * w[i] + b[i]) * G;
  } else {
    for (int i = 0; i < count; ++i) out[i] = (a[i] - b[i]) * w[i] + b[i];
  }
}

}  // namespace zun
