#pragma once

// The element-wise kernels written once for a width of 2, 4 or 8 lanes (the lanes of LaneLoop.h,
// each where the file including this is built for it). Each lane goes through the IEEE
// operations of the plain loop in the same order, so every width gives the plain loop's bits.
// Everything here is internal to the file that includes it (and calls nothing but compiler
// intrinsics): a copy built for a wider instruction set never stands in for another.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "ElementKernels.h"
#include "LaneLoop.h"

namespace zun {
namespace {

using lanes::CLane;
using lanes::elementLoop;
using lanes::lanesOf;
using lanes::lit;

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
  // The running extreme's step: x > e ? x : e (Min: <).
  template <bool Min, typename V>
  [[gnu::always_inline]] static V extremeStep(V x, V e) {
    using L = CLane<lanesOf<V>>;
    if constexpr (Min)
      return L::min(x, e);
    else
      return L::max(x, e);
  }
  // Running extreme: e = in_j > e ? in_j : e (Min: <).
  template <int N, bool Min>
  static void running(const double* const* in, double* out, int32_t count) {
    fold<N>(in, out, count, [](auto e, auto x) { return extremeStep<Min>(x, e); },
            [](auto e) { return e; });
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

  // The abs pass and the running extreme of its two outputs (e = |a|, then the step with |b|);
  // the absolute values stored where Kept.
  template <bool Min, bool Kept>
  static void absExtreme2(const double* a, const double* b, double* absA, double* absB,
                          double* out, int32_t count) {
    using L = CLane<Width>;
    constexpr int k = L::kWidth;
    int32_t i = 0;
    for (; i + k <= count; i += k) {
      const auto x = L::abs(L::load(a + i)), y = L::abs(L::load(b + i));
      if constexpr (Kept) {
        L::store(absA + i, x);
        L::store(absB + i, y);
      }
      L::store(out + i, extremeStep<Min>(y, x));
    }
    for (; i < count; ++i) {
      const double x = CLane<1>::abs(a[i]), y = CLane<1>::abs(b[i]);
      if constexpr (Kept) {
        absA[i] = x;
        absB[i] = y;
      }
      out[i] = extremeStep<Min>(y, x);
    }
  }
  // The scale pass and the mix that takes its output as a; the scaled values stored where Kept.
  template <bool Scaled, bool Kept>
  static void scaleMixBody(const double* a, double s, const double* b, const double* w, double g,
                           double* scaled, double* out, int32_t count) {
    using L = CLane<Width>;
    constexpr int k = L::kWidth;
    auto mix = [=](auto x, auto y, auto m) {
      const auto r = (x - y) * m + y;
      if constexpr (Scaled)
        return r * lit<decltype(r)>(g);
      else
        return r;
    };
    int32_t i = 0;
    const auto sv = L::set1(s);
    for (; i + k <= count; i += k) {
      const auto x = L::load(a + i) * sv;
      if constexpr (Kept) L::store(scaled + i, x);
      L::store(out + i, mix(x, L::load(b + i), L::load(w + i)));
    }
    for (; i < count; ++i) {
      const double x = a[i] * s;
      if constexpr (Kept) scaled[i] = x;
      out[i] = mix(x, b[i], w[i]);
    }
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
    t.absExtreme2[0][0] = absExtreme2<false, false>, t.absExtreme2[0][1] = absExtreme2<false, true>;
    t.absExtreme2[1][0] = absExtreme2<true, false>, t.absExtreme2[1][1] = absExtreme2<true, true>;
    t.scaleMix[0][0] = scaleMixBody<false, false>, t.scaleMix[0][1] = scaleMixBody<false, true>;
    t.scaleMix[1][0] = scaleMixBody<true, false>, t.scaleMix[1][1] = scaleMixBody<true, true>;
    return t;
  }
};

}  // namespace
}  // namespace zun
