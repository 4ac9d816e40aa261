#pragma once

// Gain, phase invert and mute: multiply by a constant, or fill with near-silent noise.

namespace zun {

struct CGainSetting {
  bool muted = false;
  bool active = false;  // the effective gain differs from 1: the block must be written
  double gain = 1.0;    // effective gain G (0 when muted, negated with phase invert)
};

// G and the active test |G - 1| > |G| e + e; muted outputs are noise, whatever the gain.
CGainSetting gainSetting(double gain, bool mute, bool phaseInvert);

// Fills count samples with the noise floor (below 2^-42) and advances the caller's generator.
using NoiseFillFn = void (*)(void* context, double* out, int count);

// When active: muted fills out from the noise source, else out = in * G. When not active the
// module hands its input block on and never calls this.
void applyGain(const CGainSetting& g, const double* in, double* out, int count, NoiseFillFn noise,
               void* noiseContext);

}  // namespace zun
