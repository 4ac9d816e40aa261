#pragma once

// Element-wise loops over blocks of doubles that run two samples per SSE2 operation. An
// operation is written once for a lane type T: double for the scalar loop, __m128d (two lanes)
// for the vector loop. Each lane goes through the same IEEE operations in both forms, so the
// vector loop gives, bit for bit, the result of the plain loop in increasing index.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zun::lanes {

template <typename T>
T lit(double s) {
  if constexpr (std::is_same_v<T, double>)
    return s;
  else
    return _mm_set1_pd(s);
}
inline double vmax(double a, double b) {
  return a > b ? a : b;
}
inline __m128d vmax(__m128d a, __m128d b) {
  return _mm_max_pd(a, b);
}  // a > b ? a : b
inline double vmin(double a, double b) {
  return a < b ? a : b;
}
inline __m128d vmin(__m128d a, __m128d b) {
  return _mm_min_pd(a, b);
}  // a < b ? a : b
inline double vabs(double a) {
  uint64_t bits;
  std::memcpy(&bits, &a, 8);
  bits &= ~(uint64_t(1) << 63);
  std::memcpy(&a, &bits, 8);
  return a;
}
inline __m128d vabs(__m128d a) {
  return _mm_andnot_pd(_mm_set1_pd(-0.0), a);
}
inline double vsqrt(double a) {
  return std::sqrt(a);
}
inline __m128d vsqrt(__m128d a) {
  return _mm_sqrt_pd(a);
}

// Vector steps would read an input element the scalar loop has already overwritten
// when the output starts less than four elements after that input.
inline bool tooClose(const double* out, const double* in) {
  const intptr_t gap = reinterpret_cast<intptr_t>(out) - reinterpret_cast<intptr_t>(in);
  return gap > 0 && gap < 32;
}

// out[i] = op(in[i]...) for i = 0 .. count - 1, in that order as far as any result shows.
template <typename Op, typename... In>
void laneLoop(double* out, int32_t count, Op op, const In*... in) {
  if (count < 1) return;
  bool vector = true;
  ((vector = vector && !tooClose(out, in)), ...);
  int32_t i = 0;
  if (vector) {
    for (; i + 4 <= count; i += 4) {
      const __m128d r0 = op(_mm_loadu_pd(in + i)...);
      const __m128d r1 = op(_mm_loadu_pd(in + i + 2)...);
      _mm_storeu_pd(out + i, r0);
      _mm_storeu_pd(out + i + 2, r1);
    }
  }
  for (; i < count; ++i) out[i] = op(in[i]...);
}

}  // namespace zun::lanes
