#pragma once

// Numbers shared by the dynamics kernels: the one-pole coefficient, the decibel constants,
// the control floor, integer rounding of parameter values and the subnormal guard.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace zun {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
// 20 / ln 10 and ln 10 / 20 as the modules store them.
inline constexpr double kDbPerNeper = 8.685889638065037;
inline constexpr double kNeperPerDb = 0.11512925464970228;
// Control signals stay off zero by this much.
inline constexpr double kControlFloor = 1e-15;
// Tolerance of the "differs from one" and "not zero" tests (the double nearest 2.2204461e-16).
inline constexpr double kUnityEpsilon = 2.2204461e-16;
// States below this magnitude are set to 0 so that no state ever turns subnormal, with or
// without flush-to-zero in the FPU; it lies far below every level the modules produce.
inline constexpr double kStateFlush = 1e-250;


// Coefficient of a one-pole low-pass whose -3 dB point lies at angle theta (radians per sample);
// an angle that is not finite (a zero time) counts as pi.
double onePoleCoeff(double theta);
// The same for a time constant: theta = 2 pi / (time * fs).
double onePoleCoeffForTime(double seconds, double sampleRate);
// The same for a cut-off frequency: theta = 2 pi f / fs.
double onePoleCoeffForFreq(double hz, double sampleRate);

// Nearest integer, halves away from zero, truncated to 32 bits (the rule for integer parameters).
std::int32_t roundParamInt(double v);
// Nearest integer, halves away from zero, as a double.
inline double roundHalfAway(double v) {
  return v < 0.0 ? -std::floor(0.5 - v) : std::floor(v + 0.5);
}

inline bool isNotZero(double v) {
  return std::fabs(v) > std::fabs(v) * kUnityEpsilon;
}
inline bool isNotOne(double v) {
  return std::fabs(v - 1.0) > std::fabs(v) * kUnityEpsilon + kUnityEpsilon;
}

inline double flushTiny(double v) {
  return std::fabs(v) < kStateFlush ? 0.0 : v;
}

// flushTiny for a state inside a per-sample recursion: the same numbers, but the test is a
// branch the processor predicts, so the next step does not wait for it (the compare-and-select
// form adds its latency to every step). The empty statement keeps the compiler from turning the
// branch back into a select.
inline void flushTinyState(double& v) {
  if (std::fabs(v) < kStateFlush) [[unlikely]] {
    v = 0.0;
    asm volatile("" : "+x"(v));
  }
}

// flushTiny of every lane of two state pairs, as one predicted branch.
inline void flushTinyStates(__m128d& a, __m128d& b) {
  const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(kStateFlush);
  const __m128d tinyA = _mm_cmplt_pd(_mm_andnot_pd(sign, a), limit);
  const __m128d tinyB = _mm_cmplt_pd(_mm_andnot_pd(sign, b), limit);
  if (_mm_movemask_pd(_mm_or_pd(tinyA, tinyB))) [[unlikely]] {
    a = _mm_andnot_pd(tinyA, a);
    b = _mm_andnot_pd(tinyB, b);
  }
}

}  // namespace zun
