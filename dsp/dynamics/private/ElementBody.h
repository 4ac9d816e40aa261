#pragma once

// The element-wise kernels written once for a width of 2, 4 or 8 lanes (__m128d, __m256d or
// __m512d, each where the file including this is built for it) beside double for the plain loop.
// Each lane goes through the IEEE operations of the plain loop in the same order, so every width
// gives the plain loop's bits. Everything here is internal to the file that includes it (and calls
// nothing but compiler intrinsics): a copy built for a wider instruction set never stands in
// for another.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ElementKernels.h"

namespace zun {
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

template <int Width>
struct CElementBody {
  static void abs(const double* a, double* out, int32_t count) {
    elementLoop<Width>(
        out, count, [](auto x) { return CLane<lanesOf<decltype(x)>>::abs(x); }, a);
  }
  static void max(const double* a, const double* b, double* out, int32_t count) {
    elementLoop<Width>(
        out, count, [](auto x, auto y) { return CLane<lanesOf<decltype(x)>>::max(x, y); }, a, b);
  }
  static void sub(const double* a, const double* b, double* out, int32_t count) {
    elementLoop<Width>(
        out, count, [](auto x, auto y) { return x - y; }, a, b);
  }
  static void mix(const double* a, const double* b, const double* w, double* out, int32_t count) {
    elementLoop<Width>(
        out, count, [](auto x, auto y, auto m) { return (x - y) * m + y; }, a, b, w);
  }
  static void mixScaled(const double* a, const double* b, const double* w, double g, double* out,
                        int32_t count) {
    elementLoop<Width>(
        out, count, [g](auto x, auto y, auto m) { return ((x - y) * m + y) * lit<decltype(x)>(g); },
        a, b, w);
  }
  static void scale(const double* a, double s, double* out, int32_t count) {
    elementLoop<Width>(
        out, count, [s](auto x) { return x * lit<decltype(x)>(s); }, a);
  }

  // An output overlapping the input (twice its length) would feed outputs back into later
  // inputs of the plain loop: vectors only where they lie apart.
  static void stuffZeros(const double* a, double s, double* out, int32_t count) {
    using L = CLane<Width>;
    constexpr int k = L::kWidth;
    int32_t i = 0;
    const intptr_t gap = reinterpret_cast<intptr_t>(out) - reinterpret_cast<intptr_t>(a);
    if (gap <= -intptr_t(2 * count * sizeof(double)) || gap >= intptr_t(count * sizeof(double)))
      for (; i + k <= count; i += k) L::stuffZeros(out + 2 * i, L::load(a + i) * L::set1(s));
    for (; i < count; ++i) {
      out[2 * i] = a[i] * s;
      out[2 * i + 1] = 0.0;
    }
  }
  // In place too (out == a): a step reads its inputs before it writes below them.
  static void takeEven(const double* a, double* out, int32_t count) {
    using L = CLane<Width>;
    constexpr int k = L::kWidth;
    int32_t i = 0;
    const intptr_t gap = reinterpret_cast<intptr_t>(out) - reinterpret_cast<intptr_t>(a);
    if (gap <= 0 || gap >= intptr_t(2 * count * sizeof(double)))
      for (; i + k <= count; i += k) L::store(out + i, L::even(a + 2 * i));
    for (; i < count; ++i) out[i] = a[2 * i];
  }

  // out = post(e) with e = in0, then e = step(e, in_j) for j = 1 .. N - 1.
  template <int N, typename Step, typename Post>
  [[gnu::always_inline]] static void fold(const double* const* in, double* out, int32_t count,
                                          Step step, Post post) {
    auto sample = [step, post](auto first, auto... rest) {
      auto e = first;
      ((e = step(e, rest)), ...);
      return post(e);
    };
    [&]<size_t... J>(std::index_sequence<J...>) {
      elementLoop<Width>(out, count, sample, in[J]...);
    }
    (std::make_index_sequence<N>{});
  }
  template <bool Square>
  [[gnu::always_inline]] static auto sumStep() {
    return [](auto e, auto x) {
      if constexpr (Square)
        return e + x * x;
      else
        return e + x;
    };
  }

  template <int N, bool Square>
  static void sum(const double* const* in, double* out, int32_t count) {
    fold<N>(in, out, count, sumStep<Square>(), [](auto e) { return e; });
  }
  template <int N, bool Square>
  static void sumScaled(const double* const* in, double s, double* out, int32_t count) {
    fold<N>(in, out, count, sumStep<Square>(), [s](auto e) { return e * lit<decltype(e)>(s); });
  }
  // Running extreme: e = in_j > e ? in_j : e (Min: <).
  template <int N, bool Min>
  static void running(const double* const* in, double* out, int32_t count) {
    auto step = [](auto e, auto x) {
      using L = CLane<lanesOf<decltype(x)>>;
      if constexpr (Min)
        return L::min(x, e);
      else
        return L::max(x, e);
    };
    fold<N>(in, out, count, step, [](auto e) { return e; });
  }
  // Pairs first: x < y ? y : x is max(y, x) (Min: y < x ? y : x is min(y, x)).
  template <bool Min>
  static void pairs4(const double* const* in, double* out, int32_t count) {
    auto f = [](auto x, auto y) {
      using L = CLane<lanesOf<decltype(x)>>;
      if constexpr (Min)
        return L::min(y, x);
      else
        return L::max(y, x);
    };
    elementLoop<Width>(
        out, count, [f](auto a, auto b, auto c, auto d) { return f(f(a, b), f(c, d)); }, in[0],
        in[1], in[2], in[3]);
  }

  static constexpr CElementKernels table() {
    CElementKernels t{};
    t.abs = abs;
    t.max = max;
    t.sub = sub;
    t.mix = mix;
    t.mixScaled = mixScaled;
    t.scale = scale;
    t.stuffZeros = stuffZeros;
    t.takeEven = takeEven;
    t.sum[0] = sum<1, false>, t.sum[1] = sum<2, false>, t.sum[2] = sum<3, false>,
    t.sum[3] = sum<4, false>;
    t.sumSquares[0] = sum<1, true>, t.sumSquares[1] = sum<2, true>, t.sumSquares[2] = sum<3, true>,
    t.sumSquares[3] = sum<4, true>;
    t.sumScaled[0] = sumScaled<1, false>, t.sumScaled[1] = sumScaled<2, false>,
    t.sumScaled[2] = sumScaled<3, false>, t.sumScaled[3] = sumScaled<4, false>;
    t.sumSquaresScaled[0] = sumScaled<1, true>, t.sumSquaresScaled[1] = sumScaled<2, true>,
    t.sumSquaresScaled[2] = sumScaled<3, true>, t.sumSquaresScaled[3] = sumScaled<4, true>;
    t.runningMax[0] = running<1, false>, t.runningMax[1] = running<2, false>,
    t.runningMax[2] = running<3, false>, t.runningMax[3] = running<4, false>;
    t.runningMin[0] = running<1, true>, t.runningMin[1] = running<2, true>,
    t.runningMin[2] = running<3, true>, t.runningMin[3] = running<4, true>;
    t.pairMax4 = pairs4<false>;
    t.pairMin4 = pairs4<true>;
    return t;
  }
};

}  // namespace
}  // namespace zun
