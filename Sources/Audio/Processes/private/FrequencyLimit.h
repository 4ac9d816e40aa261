#pragma once

// The description sets its detectors' smoothing frequencies for the usual rates; at the
// lowest rates the effect accepts some lie at or above half the sample rate, where a one-pole
// coefficient turns back (at the full rate it is 0 and the level never moves). They are held
// to 0.45 of the rate (nine tenths of half the rate), which no fixed frequency of the
// description reaches at 44.1 kHz and above, so renders there stay as they were.

#include <algorithm>

namespace zun {

constexpr double kFrequencyLimitOfRate = 0.45;

inline double limitedFrequency(double hz, double sampleRate) {
  return std::min(hz, kFrequencyLimitOfRate * sampleRate);
}

}  // namespace zun
