#include "DynamicsMath.h"

#include <cstdint>

namespace zun {

double onePoleCoeff(double theta) {
  // A zero time gives an infinite angle (and cos of it is not a number): take the fastest
  // smoothing the formula allows, at half the sample rate.
  if (!std::isfinite(theta)) theta = kPi;
  const double c = std::cos(theta);
  const double d = 2.0 - c;
  return c - 1.0 + std::sqrt(d * d - 1.0);
}

double onePoleCoeffForTime(double seconds, double sampleRate) {
  return onePoleCoeff(kTwoPi / (seconds * sampleRate));
}

double onePoleCoeffForFreq(double hz, double sampleRate) {
  return onePoleCoeff(kTwoPi * hz / sampleRate);
}

std::int32_t roundParamInt(double v) {
  const double r = roundHalfAway(v);
  // Truncation to 32 bits keeps the low word; values outside the 64-bit range (and NaN) give 0
  // instead of undefined behaviour.
  if (!(r > -9.2e18 && r < 9.2e18)) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(r)));
}

}  // namespace zun
