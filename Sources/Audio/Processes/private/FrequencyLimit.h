#pragma once

// The description sets its detectors' smoothing frequencies for the usual rates; at the
// lowest rates the effect accepts some lie above half the sample rate, where a one-pole
// coefficient turns back (at the full rate it is 0 and the level never moves). They are
// taken as half the sample rate, the fastest smoothing the one-pole gives (its coefficient
// is still well-formed there, 2 sqrt 2 - 2). No fixed frequency of the description reaches
// it at 44.1 kHz and above, so renders there stay as they were.

#include <algorithm>

namespace zun {

inline double limitedFrequency(double hz, double sampleRate) {
  return std::min(hz, 0.5 * sampleRate);
}

}  // namespace zun
