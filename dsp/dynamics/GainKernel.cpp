#include "GainKernel.h"

#include "DynamicsMath.h"
#include "ElementKernels.h"

#include <cmath>

namespace zun {

CGainSetting gainSetting(double gain, bool mute, bool phaseInvert) {
  CGainSetting g;
  g.muted = mute;
  g.gain = mute ? 0.0 : (phaseInvert ? -gain : gain);
  g.active = std::fabs(g.gain - 1.0) > std::fabs(g.gain) * kUnityEpsilon + kUnityEpsilon;
  return g;
}

void applyGain(const CGainSetting& g, const double* in, double* out, int count, NoiseFillFn noise,
               void* noiseContext) {
  if (g.muted) {
    noise(noiseContext, out, count);
    return;
  }
  elementKernels().scale(in, g.gain, out, count);
}

}  // namespace zun
