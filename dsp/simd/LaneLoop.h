#pragma once

// Element-wise loops over blocks of doubles in vectors of 2, 4 or 8 lanes (SSE2, AVX, AVX-512F:
// the wider ones where the including file is built for them). An operation is written once for
// a lane type: double for the plain loop, __m128d, __m256d or __m512d for the vector loop. Each
// lane goes through the same IEEE operations in every form, so the vector loop gives, bit for
// bit, the result of the plain loop in increasing index. Everything here is internal to the file
// that includes it: a copy built for a wider instruction set never stands in for another.

#include <immintrin.h>

#include <cstdint>

namespace zun::lanes {
namespace {

#define ZUN_LANE [[gnu::always_inline]] static inline

// By the number of lanes (a template argument of a vector type would lose its attributes).
template <int Width>
struct CLane;

// The lanes of a value: CLane<lanesOf<T>>.
template <typename T>
constexpr int lanesOf = int(sizeof(T) / sizeof(double));

template <>
struct CLane<1> {
  using V = double;
  static constexpr int kWidth = 1;
  ZUN_LANE double load(const double* p) { return *p; }
  ZUN_LANE void store(double* p, double v) { *p = v; }
  ZUN_LANE double set1(double s) { return s; }
  ZUN_LANE double max(double a, double b) { return a > b ? a : b; }
  ZUN_LANE double min(double a, double b) { return a < b ? a : b; }
  ZUN_LANE double abs(double a) { return __builtin_fabs(a); }  // the sign bit only
  ZUN_LANE double sqrt(double a) { return __builtin_sqrt(a); }
};

template <>
struct CLane<2> {
  using V = __m128d;
  static constexpr int kWidth = 2;
  ZUN_LANE __m128d load(const double* p) { return _mm_loadu_pd(p); }
  ZUN_LANE void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
  ZUN_LANE __m128d set1(double s) { return _mm_set1_pd(s); }
  ZUN_LANE __m128d max(__m128d a, __m128d b) { return _mm_max_pd(a, b); }  // a > b ? a : b
  ZUN_LANE __m128d min(__m128d a, __m128d b) { return _mm_min_pd(a, b); }  // a < b ? a : b
  ZUN_LANE __m128d abs(__m128d a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
  ZUN_LANE __m128d sqrt(__m128d a) { return _mm_sqrt_pd(a); }
  // (y0, 0, y1, 0) to out.
  ZUN_LANE void stuffZeros(double* out, __m128d y) {
    const __m128d z = _mm_setzero_pd();
    _mm_storeu_pd(out, _mm_unpacklo_pd(y, z));
    _mm_storeu_pd(out + 2, _mm_unpackhi_pd(y, z));
  }
  // (p0, p2) of p0 .. p3.
  ZUN_LANE __m128d even(const double* p) {
    return _mm_unpacklo_pd(_mm_loadu_pd(p), _mm_loadu_pd(p + 2));
  }
};

#ifdef __AVX__
template <>
struct CLane<4> {
  using V = __m256d;
  static constexpr int kWidth = 4;
  ZUN_LANE __m256d load(const double* p) { return _mm256_loadu_pd(p); }
  ZUN_LANE void store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
  ZUN_LANE __m256d set1(double s) { return _mm256_set1_pd(s); }
  ZUN_LANE __m256d max(__m256d a, __m256d b) { return _mm256_max_pd(a, b); }
  ZUN_LANE __m256d min(__m256d a, __m256d b) { return _mm256_min_pd(a, b); }
  ZUN_LANE __m256d abs(__m256d a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  ZUN_LANE __m256d sqrt(__m256d a) { return _mm256_sqrt_pd(a); }
  ZUN_LANE void stuffZeros(double* out, __m256d y) {
    const __m256d z = _mm256_setzero_pd();
    const __m256d lo = _mm256_unpacklo_pd(y, z);  // y0 0 y2 0
    const __m256d hi = _mm256_unpackhi_pd(y, z);  // y1 0 y3 0
    _mm256_storeu_pd(out, _mm256_permute2f128_pd(lo, hi, 0x20));
    _mm256_storeu_pd(out + 4, _mm256_permute2f128_pd(lo, hi, 0x31));
  }
  ZUN_LANE __m256d even(const double* p) {
    const __m256d a = _mm256_loadu_pd(p), b = _mm256_loadu_pd(p + 4);
    const __m256d lo = _mm256_permute2f128_pd(a, b, 0x20);  // p0 p1 p4 p5
    const __m256d hi = _mm256_permute2f128_pd(a, b, 0x31);  // p2 p3 p6 p7
    return _mm256_unpacklo_pd(lo, hi);
  }
};
#endif

#ifdef __AVX512F__
template <>
struct CLane<8> {
  using V = __m512d;
  static constexpr int kWidth = 8;
  ZUN_LANE __m512d load(const double* p) { return _mm512_loadu_pd(p); }
  ZUN_LANE void store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
  ZUN_LANE __m512d set1(double s) { return _mm512_set1_pd(s); }
  // GCC 12's unmasked forms start from an undefined vector it then warns of; with every lane
  // selected the zero-masked ones are the same instruction.
  ZUN_LANE __m512d max(__m512d a, __m512d b) { return _mm512_maskz_max_pd(0xff, a, b); }
  ZUN_LANE __m512d min(__m512d a, __m512d b) { return _mm512_maskz_min_pd(0xff, a, b); }
  ZUN_LANE __m512d abs(__m512d a) {  // integer and: AVX-512F has no and of doubles
    return _mm512_castsi512_pd(
        _mm512_and_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7fffffffffffffffll)));
  }
  ZUN_LANE __m512d sqrt(__m512d a) { return _mm512_sqrt_pd(a); }
  ZUN_LANE void stuffZeros(double* out, __m512d y) {
    const __m512d z = _mm512_setzero_pd();  // indices from 8 pick z
    _mm512_storeu_pd(out, _mm512_permutex2var_pd(y, _mm512_setr_epi64(0, 8, 1, 8, 2, 8, 3, 8), z));
    _mm512_storeu_pd(out + 8,
                     _mm512_permutex2var_pd(y, _mm512_setr_epi64(4, 8, 5, 8, 6, 8, 7, 8), z));
  }
  ZUN_LANE __m512d even(const double* p) {
    return _mm512_permutex2var_pd(_mm512_loadu_pd(p), _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14),
                                  _mm512_loadu_pd(p + 8));
  }
};
#endif

#undef ZUN_LANE

// A vector step would read an input element the plain loop has already overwritten when the
// output starts less than one step (two vectors) after that input.
template <int Step>
[[gnu::always_inline]] inline bool stepTooClose(const double* out, const double* in) {
  const intptr_t gap = reinterpret_cast<intptr_t>(out) - reinterpret_cast<intptr_t>(in);
  return gap > 0 && gap < intptr_t(Step * sizeof(double));
}

// out[i] = op(in[i]...) for i = 0 .. count - 1, in that order as far as any result shows: two
// vectors a step, one more vector, then single samples.
template <int Width, typename Op, typename... In>
[[gnu::always_inline]] inline void elementLoop(double* out, int32_t count, Op op, const In*... in) {
  using L = CLane<Width>;
  using V = typename L::V;
  constexpr int k = L::kWidth;
  int32_t i = 0;
  bool vector = true;
  ((vector = vector && !stepTooClose<2 * k>(out, in)), ...);
  if (vector) {
    for (; i + 2 * k <= count; i += 2 * k) {
      const V r0 = op(L::load(in + i)...);
      const V r1 = op(L::load(in + i + k)...);
      L::store(out + i, r0);
      L::store(out + i + k, r1);
    }
    if (i + k <= count) {
      L::store(out + i, op(L::load(in + i)...));
      i += k;
    }
  }
  for (; i < count; ++i) out[i] = op(in[i]...);
}

template <typename T>
[[gnu::always_inline]] inline T lit(double s) {
  return CLane<lanesOf<T>>::set1(s);
}

// The lane operations as free functions of any lane type.
template <typename T>
[[gnu::always_inline]] inline T vmax(T a, T b) {  // a > b ? a : b
  return CLane<lanesOf<T>>::max(a, b);
}
template <typename T>
[[gnu::always_inline]] inline T vmin(T a, T b) {  // a < b ? a : b
  return CLane<lanesOf<T>>::min(a, b);
}
template <typename T>
[[gnu::always_inline]] inline T vabs(T a) {  // the sign bit cleared
  return CLane<lanesOf<T>>::abs(a);
}
template <typename T>
[[gnu::always_inline]] inline T vsqrt(T a) {
  return CLane<lanesOf<T>>::sqrt(a);
}

// The two-lane loop.
template <typename Op, typename... In>
[[gnu::always_inline]] inline void laneLoop(double* out, int32_t count, Op op, const In*... in) {
  elementLoop<2>(out, count, op, in...);
}

}  // namespace
}  // namespace zun::lanes
