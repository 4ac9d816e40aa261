#pragma once

// Compiled constants of the transforms. They are the transforms' own literals, not
// entries of the sine table, and the output bits depend on exactly these values:
// sin(pi/16) and sin(3pi/32) sit one unit in the last place below the nearest doubles.

namespace zun::fftk {

// The two values of sqrt(1/2), side by side. The fixed-size kernels multiply by the
// correctly rounded one; the passes of the middle-order complex FFT by the one a unit in
// the last place lower, the factor their results were fixed with. Swapping them changes
// the output bits of one or the other.
inline constexpr double kSqrtHalf = 0.7071067811865476;        // 0x3fe6a09e667f3bcd
inline constexpr double kSqrtHalfUlpLow = 0.7071067811865475;  // 0x3fe6a09e667f3bcc
static_assert(kSqrtHalf != kSqrtHalfUlpLow);
inline constexpr double kSqrt2 = 1.4142135623730951;     // 0x3ff6a09e667f3bcd
inline constexpr double kCos1_8 = 0.9238795325112867;    // cos(pi/8)
inline constexpr double kSin1_8 = 0.3826834323650898;    // sin(pi/8)
inline constexpr double kCos1_16 = 0.9807852804032304;   // cos(pi/16)
inline constexpr double kSin1_16 = 0.19509032201612825;  // sin(pi/16), one ulp low
inline constexpr double kCos3_16 = 0.8314696123025452;   // cos(3pi/16)
inline constexpr double kSin3_16 = 0.5555702330196022;   // sin(3pi/16)
inline constexpr double kCos1_32 = 0.9951847266721969;   // cos(pi/32)
inline constexpr double kSin1_32 = 0.0980171403295606;   // sin(pi/32)
inline constexpr double kCos3_32 = 0.9569403357322088;   // cos(3pi/32)
inline constexpr double kSin3_32 = 0.29028467725446233;  // sin(3pi/32), one ulp low
inline constexpr double kCos5_32 = 0.881921264348355;    // cos(5pi/32)
inline constexpr double kSin5_32 = 0.47139673682599764;  // sin(5pi/32)
inline constexpr double kCos7_32 = 0.773010453362737;    // cos(7pi/32)
inline constexpr double kSin7_32 = 0.6343932841636455;   // sin(7pi/32)

}  // namespace zun::fftk
