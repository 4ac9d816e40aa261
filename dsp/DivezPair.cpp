#include <emmintrin.h>

#include <tuple>
#include <type_traits>
#include <utility>

#include "DivezKernels.h"
#include "DivezStates.h"
#include "DivezWide.h"
#include "SimdLevel.h"

// Two channels of one filter stage in the two lanes of SSE2 operations (four as two such
// pairs with their steps interleaved): each lane goes through the steady-state formula of the
// scalar kernel, operation for operation, so each channel's output is bit for bit what its
// own call gives, while the chains' latencies overlap. Glides and crossfades keep to the
// scalar kernels.

namespace zun {
namespace {

// Lane 0 holds channel A, lane 1 channel B. Two samples of each channel per step: the
// loads (a0 a1), (b0 b1) become (a0 b0), (a1 b1) and back for the stores.
template <typename Lanes>
[[gnu::always_inline]] inline void stepTwo(Lanes& lanes, const double* inA, const double* inB,
                                           double* outA, double* outB, int32_t n) {
  const __m128d a = _mm_loadu_pd(inA + n), b = _mm_loadu_pd(inB + n);
  const __m128d y0 = lanes.step(_mm_unpacklo_pd(a, b));
  const __m128d y1 = lanes.step(_mm_unpackhi_pd(a, b));
  _mm_storeu_pd(outA + n, _mm_unpacklo_pd(y0, y1));
  _mm_storeu_pd(outB + n, _mm_unpackhi_pd(y0, y1));
}

template <typename Lanes>
[[gnu::always_inline]] inline void stepOne(Lanes& lanes, const double* inA, const double* inB,
                                           double* outA, double* outB, int32_t n) {
  const __m128d y = lanes.step(_mm_set_pd(inB[n], inA[n]));
  _mm_storel_pd(outA + n, y);
  _mm_storeh_pd(outB + n, y);
}

// One to three pairs of channels (0 1, 2 3, 4 5), each pair on lanes of its own, stepped
// together so that their recursions overlap. The lanes are worked on as local copies: no
// output store can touch them, so the recursions stay in registers.
template <typename First, typename... More>
void runPairs(int32_t count, double* const* out, const double* const* in, First& first,
              More&... more) {
  static_assert(sizeof...(More) <= 2);
  const double* const i0 = in[0];
  const double* const i1 = in[1];
  double* const o0 = out[0];
  double* const o1 = out[1];
  First l0 = first;
  std::tuple<More...> rest(more...);
  auto others = [&](auto stepper, int32_t n) {
    [&]<size_t... K>(std::index_sequence<K...>) {
      (stepper(std::get<K>(rest), in[2 * K + 2], in[2 * K + 3], out[2 * K + 2], out[2 * K + 3], n),
       ...);
    }(std::index_sequence_for<More...>{});
  };
  int32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    stepTwo(l0, i0, i1, o0, o1, n);
    others([](auto& l, const double* a, const double* b, double* oa, double* ob,
              int32_t at) { stepTwo(l, a, b, oa, ob, at); },
           n);
  }
  if (n < count) {
    stepOne(l0, i0, i1, o0, o1, n);
    others([](auto& l, const double* a, const double* b, double* oa, double* ob,
              int32_t at) { stepOne(l, a, b, oa, ob, at); },
           n);
  }
  first = l0;
  std::tie(more...) = rest;
}

enum EFirstOrder { kLowPass, kHighPass, kHighPassGain };

// One first-order stage of two channels.
template <EFirstOrder Output>
struct CFirstOrderLanes {
  CFirstOrderState* a;
  CFirstOrderState* b;
  __m128d k, r, y1;

  CFirstOrderLanes(CFirstOrderState* sa, CFirstOrderState* sb)
      : a(sa),
        b(sb),
        k(_mm_set_pd(sb->k, sa->k)),
        r(_mm_set_pd(sb->r, sa->r)),
        y1(_mm_set_pd(sb->y1, sa->y1)) {}
  [[gnu::always_inline]] __m128d step(__m128d x) {
    const __m128d lp = _mm_add_pd(y1, _mm_mul_pd(k, _mm_sub_pd(x, y1)));
    y1 = lp;
    if constexpr (Output == kLowPass) return lp;
    if constexpr (Output == kHighPass) return _mm_sub_pd(x, lp);
    if constexpr (Output == kHighPassGain) return _mm_mul_pd(r, _mm_sub_pd(x, lp));
  }
  void store() {
    _mm_storel_pd(&a->y1, y1);
    _mm_storeh_pd(&b->y1, y1);
  }
};

// Numerators of the shaped biquads, in the scalar kernels' order of operations.
// kSigned: a low-pass beside a high-pass, c[1] holding 2 or -2 per lane (w - 2 w1 is
// w + (-2) w1 to the bit).
enum EBiquad { kGeneral, kBiquadLowPass, kBiquadHighPass, kBandPass, kNotch, kSigned };

template <EBiquad Shape>
__m128d biquadOut(const __m128d* c, __m128d w, __m128d w1, __m128d w2) {
  const __m128d two = _mm_set1_pd(2.0);
  if constexpr (Shape == kGeneral)
    return _mm_add_pd(_mm_add_pd(_mm_mul_pd(c[0], w), _mm_mul_pd(c[1], w1)), _mm_mul_pd(c[2], w2));
  if constexpr (Shape == kBiquadLowPass)
    return _mm_mul_pd(c[0], _mm_add_pd(_mm_add_pd(w, _mm_mul_pd(two, w1)), w2));
  if constexpr (Shape == kBiquadHighPass)
    return _mm_mul_pd(c[0], _mm_add_pd(_mm_sub_pd(w, _mm_mul_pd(two, w1)), w2));
  if constexpr (Shape == kBandPass) return _mm_mul_pd(c[0], _mm_sub_pd(w, w2));
  if constexpr (Shape == kNotch)
    return _mm_add_pd(_mm_mul_pd(c[0], _mm_add_pd(w, w2)), _mm_mul_pd(c[1], w1));
  if constexpr (Shape == kSigned)
    return _mm_mul_pd(c[0], _mm_add_pd(_mm_add_pd(w, _mm_mul_pd(c[1], w1)), w2));
}

// One biquad stage of two channels.
template <EBiquad Shape>
struct CBiquadLanes {
  CBiquadState* a;
  CBiquadState* b;
  __m128d c[5];
  __m128d w1, w2;

  CBiquadLanes(CBiquadState* sa, CBiquadState* sb)
      : a(sa), b(sb), w1(_mm_set_pd(sb->a[0], sa->a[0])), w2(_mm_set_pd(sb->a[1], sa->a[1])) {
    for (int i = 0; i < 5; ++i) c[i] = _mm_set_pd(sb->current[i], sa->current[i]);
  }
  [[gnu::always_inline]] __m128d step(__m128d x) {
    const __m128d w = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(c[3], w1)), _mm_mul_pd(c[4], w2));
    const __m128d y = biquadOut<Shape>(c, w, w1, w2);
    w2 = w1;
    w1 = w;
    return y;
  }
  void store() {
    _mm_storel_pd(&a->a[0], w1);
    _mm_storeh_pd(&b->a[0], w1);
    _mm_storel_pd(&a->a[1], w2);
    _mm_storeh_pd(&b->a[1], w2);
  }
};

// One first-order stage of two channels of different outputs (a crossover's low- and
// high-pass): every form is made in both lanes, each lane keeps its own kernel's.
struct CFirstOrderMixedLanes {
  CFirstOrderState* a;
  CFirstOrderState* b;
  __m128d k, r, y1, low, high, gain;  // masks of the lanes of each output

  CFirstOrderMixedLanes(CFirstOrderState* sa, CFirstOrderState* sb, DCDAWKernelFn fa,
                        DCDAWKernelFn fb)
      : a(sa),
        b(sb),
        k(_mm_set_pd(sb->k, sa->k)),
        r(_mm_set_pd(sb->r, sa->r)),
        y1(_mm_set_pd(sb->y1, sa->y1)),
        low(mask(fa, fb, divezLowPass1)),
        high(mask(fa, fb, divezHighPass1)),
        gain(mask(fa, fb, divezHighPass1Gain)) {}
  static __m128d mask(DCDAWKernelFn fa, DCDAWKernelFn fb, DCDAWKernelFn kind) {
    return _mm_castsi128_pd(_mm_set_epi64x(fb == kind ? -1 : 0, fa == kind ? -1 : 0));
  }
  [[gnu::always_inline]] __m128d step(__m128d x) {
    const __m128d lp = _mm_add_pd(y1, _mm_mul_pd(k, _mm_sub_pd(x, y1)));
    y1 = lp;
    const __m128d hp = _mm_sub_pd(x, lp);
    const __m128d hpg = _mm_mul_pd(r, hp);
    return _mm_or_pd(_mm_or_pd(_mm_and_pd(low, lp), _mm_and_pd(high, hp)), _mm_and_pd(gain, hpg));
  }
  void store() {
    _mm_storel_pd(&a->y1, y1);
    _mm_storeh_pd(&b->y1, y1);
  }
};


// Two channels of one half-band stage of order N, each in its own lane through the scalar
// kernel's operations in their order. The rings are indexed by the block's position, which
// both channels share (they have seen the same block lengths).
template <int N>
void halfBandPair(int32_t count, double* outA, CHalfBandState<N>* sa, const double* inA,
                  double* outB, CHalfBandState<N>* sb, const double* inB) {
  constexpr int kRings = 2 * (N + 1);
  __m128d ca[N], cb[N], rings[kRings][4];
  for (int k = 0; k < N; ++k) {
    ca[k] = _mm_set_pd(sb->coefficients[k], sa->coefficients[k]);
    cb[k] = _mm_set_pd(sb->coefficients[N + k], sa->coefficients[N + k]);
  }
  for (int r = 0; r < kRings; ++r)
    for (int j = 0; j < 4; ++j) rings[r][j] = _mm_set_pd(sb->rings[r][j], sa->rings[r][j]);
  __m128d z = _mm_set_pd(sb->z, sa->z);
  const __m128d half = _mm_set1_pd(0.5);
  int32_t p = sa->position;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t w = (p + 2) & 3;
    const __m128d x = _mm_set_pd(inB[n], inA[n]);
    __m128d u = x;
    rings[0][w] = u;
    for (int k = 1; k <= N; ++k) {
      u = _mm_add_pd(_mm_mul_pd(ca[k - 1], _mm_sub_pd(u, rings[k][p])), rings[k - 1][p]);
      rings[k][w] = u;
    }
    const __m128d y = _mm_mul_pd(_mm_add_pd(u, z), half);
    _mm_storel_pd(outA + n, y);
    _mm_storeh_pd(outB + n, y);
    __m128d v = x;
    rings[N + 1][w] = v;
    for (int k = 1; k <= N; ++k) {
      v = _mm_add_pd(_mm_mul_pd(cb[k - 1], _mm_sub_pd(v, rings[N + 1 + k][p])),
                     rings[N + k][p]);
      rings[N + 1 + k][w] = v;
    }
    z = v;
    p = (p + 3) & 3;
  }
  for (int r = 0; r < kRings; ++r)
    for (int j = 0; j < 4; ++j) {
      _mm_storel_pd(&sa->rings[r][j], rings[r][j]);
      _mm_storeh_pd(&sb->rings[r][j], rings[r][j]);
    }
  _mm_storel_pd(&sa->z, z);
  _mm_storeh_pd(&sb->z, z);
  sa->position = p;
  sb->position = p;
}

}  // namespace

// Here, not in the file built with AVX-512: it runs on every processor.
bool divezWide512Available() {
  return simdLevel() >= ESimd::avx512;
}

namespace {

// A half-band process row's order, else 0.
int halfBandOrder(const CDCDAWKernelDesc* row) {
  for (int order = 1; order <= 8; ++order)
    if (row && row->kernel == kHalfBandKernelTable[2 * (order - 1) + 1].kernel) return order;
  return 0;
}

template <int N>
bool halfBandPairOf(int32_t count, double* outA, void* stateA, const double* inA, double* outB,
                    void* stateB, const double* inB) {
  auto* sa = static_cast<CHalfBandState<N>*>(stateA);
  auto* sb = static_cast<CHalfBandState<N>*>(stateB);
  if (sa->position != sb->position) return false;
  // Whole pairs of samples in the 512-bit kernel, an odd last one in the two-lane one.
  const int32_t wide = !divezWide512Available() ? 0 : count & ~1;
  if (wide) halfBandPairWide512(N, wide, outA, sa, inA, outB, sb, inB);
  if (wide < count)
    halfBandPair<N>(count - wide, outA + wide, sa, inA + wide, outB + wide, sb, inB + wide);
  return true;
}

bool halfBandPairRun(int order, int32_t count, double* outA, void* stateA, const double* inA,
                     double* outB, void* stateB, const double* inB) {
  switch (order) {
    case 1: return halfBandPairOf<1>(count, outA, stateA, inA, outB, stateB, inB);
    case 2: return halfBandPairOf<2>(count, outA, stateA, inA, outB, stateB, inB);
    case 3: return halfBandPairOf<3>(count, outA, stateA, inA, outB, stateB, inB);
    case 4: return halfBandPairOf<4>(count, outA, stateA, inA, outB, stateB, inB);
    case 5: return halfBandPairOf<5>(count, outA, stateA, inA, outB, stateB, inB);
    case 6: return halfBandPairOf<6>(count, outA, stateA, inA, outB, stateB, inB);
    case 7: return halfBandPairOf<7>(count, outA, stateA, inA, outB, stateB, inB);
    case 8: return halfBandPairOf<8>(count, outA, stateA, inA, outB, stateB, inB);
    default: return false;
  }
}

enum class EFamily { kNone, kFirstOrder, kBiquad };

EFamily familyOf(const CDCDAWKernelDesc* row) {
  const DCDAWKernelFn fn = row ? row->kernel : nullptr;
  if (fn == divezLowPass1 || fn == divezHighPass1 || fn == divezHighPass1Gain)
    return EFamily::kFirstOrder;
  if (fn == divezBiquadCommon || fn == divezBiquadLowPass || fn == divezBiquadHighPass ||
      fn == divezBiquadBandPass || fn == divezBiquadNotch)
    return EFamily::kBiquad;
  return EFamily::kNone;
}

// True when none of the n states of a family glides to new coefficients.
bool steady(EFamily family, void* const* states, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (family == EFamily::kFirstOrder ? static_cast<CFirstOrderState*>(states[i])->remaining != 0
                                       : static_cast<CBiquadState*>(states[i])->remaining > 0)
      return false;
  return true;
}

// Calls run with a null pointer of the lanes type of a row of a known family.
template <typename Run>
void withLanesOf(const CDCDAWKernelDesc* row, Run run) {
  const DCDAWKernelFn fn = row->kernel;
  if (fn == divezLowPass1)
    run(static_cast<CFirstOrderLanes<kLowPass>*>(nullptr));
  else if (fn == divezHighPass1)
    run(static_cast<CFirstOrderLanes<kHighPass>*>(nullptr));
  else if (fn == divezHighPass1Gain)
    run(static_cast<CFirstOrderLanes<kHighPassGain>*>(nullptr));
  else if (fn == divezBiquadCommon)
    run(static_cast<CBiquadLanes<kGeneral>*>(nullptr));
  else if (fn == divezBiquadLowPass)
    run(static_cast<CBiquadLanes<kBiquadLowPass>*>(nullptr));
  else if (fn == divezBiquadHighPass)
    run(static_cast<CBiquadLanes<kBiquadHighPass>*>(nullptr));
  else if (fn == divezBiquadBandPass)
    run(static_cast<CBiquadLanes<kBandPass>*>(nullptr));
  else
    run(static_cast<CBiquadLanes<kNotch>*>(nullptr));
}

template <typename Lanes>
using StateOf = std::remove_pointer_t<decltype(Lanes::a)>;

// The lanes of pair p of the channels' states.
template <typename Lanes>
Lanes lanesOf(void* const* states, int32_t p) {
  return Lanes(static_cast<StateOf<Lanes>*>(states[2 * p]),
               static_cast<StateOf<Lanes>*>(states[2 * p + 1]));
}

template <typename Kind>
using LanesOf = std::remove_cvref_t<std::remove_pointer_t<std::remove_cvref_t<Kind>>>;

}  // namespace

bool divezProcessPair(const CDCDAWKernelDesc* row, int32_t count, double* outA, void* stateA,
                      const double* inA, double* outB, void* stateB, const double* inB) {
  if (count > 0)
    if (const int order = halfBandOrder(row))
      return halfBandPairRun(order, count, outA, stateA, inA, outB, stateB, inB);
  void* const states[2] = {stateA, stateB};
  const EFamily family = familyOf(row);
  if (count <= 0 || family == EFamily::kNone || !steady(family, states, 2)) return false;
  withLanesOf(row, [&](auto* kind) {
    using Lanes = LanesOf<decltype(kind)>;
    Lanes lanes = lanesOf<Lanes>(states, 0);
    double* const out[2] = {outA, outB};
    const double* const in[2] = {inA, inB};
    runPairs(count, out, in, lanes);
    lanes.store();
  });
  return true;
}

bool divezProcessMixedPair(const CDCDAWKernelDesc* rowA, const CDCDAWKernelDesc* rowB,
                           int32_t count, double* outA, void* stateA, const double* inA,
                           double* outB, void* stateB, const double* inB) {
  if (rowA == rowB) return divezProcessPair(rowA, count, outA, stateA, inA, outB, stateB, inB);
  void* const states[2] = {stateA, stateB};
  const EFamily family = familyOf(rowA);
  if (count <= 0 || family == EFamily::kNone || familyOf(rowB) != family) return false;
  const DCDAWKernelFn fa = rowA->kernel, fb = rowB->kernel;
  if (fa == fb) return divezProcessPair(rowA, count, outA, stateA, inA, outB, stateB, inB);
  const bool lowHigh = (fa == divezBiquadLowPass && fb == divezBiquadHighPass) ||
                       (fa == divezBiquadHighPass && fb == divezBiquadLowPass);
  if ((family == EFamily::kBiquad && !lowHigh) || !steady(family, states, 2)) return false;
  double* const out[2] = {outA, outB};
  const double* const in[2] = {inA, inB};
  auto run = [&](auto lanes) {
    runPairs(count, out, in, lanes);
    lanes.store();
  };
  if (family == EFamily::kFirstOrder)
    run(CFirstOrderMixedLanes(static_cast<CFirstOrderState*>(stateA),
                              static_cast<CFirstOrderState*>(stateB), fa, fb));
  else
    run([&] {
      CBiquadLanes<kSigned> lanes(static_cast<CBiquadState*>(stateA),
                                  static_cast<CBiquadState*>(stateB));
      lanes.c[1] = _mm_set_pd(fb == divezBiquadLowPass ? 2.0 : -2.0,
                              fa == divezBiquadLowPass ? 2.0 : -2.0);
      return lanes;
    }());
  return true;
}

bool divezProcessFour(const CDCDAWKernelDesc* row, int32_t count, double* const* out,
                      void* const* states, const double* const* in) {
  const CDCDAWKernelDesc* const rows[2] = {row, row};
  return divezProcessPairs(2, rows, count, out, states, in);
}

bool divezProcessPairs(int32_t pairs, const CDCDAWKernelDesc* const* rows, int32_t count,
                       double* const* out, void* const* states, const double* const* in) {
  if (count <= 0 || pairs < 1 || pairs > 3) return false;
  if (pairs == 1)
    return divezProcessPair(rows[0], count, out[0], states[0], in[0], out[1], states[1], in[1]);
  const EFamily family = familyOf(rows[0]);
  if (family == EFamily::kNone) return false;
  // The rows first: only then is every state known to be of the family's layout.
  for (int32_t p = 1; p < pairs; ++p)
    if (familyOf(rows[p]) != family || (pairs == 3 && rows[p]->kernel != rows[0]->kernel))
      return false;
  if (!steady(family, states, 2 * pairs)) return false;
  if (pairs == 3) {
    withLanesOf(rows[0], [&](auto* kind) {
      using Lanes = LanesOf<decltype(kind)>;
      Lanes first = lanesOf<Lanes>(states, 0), second = lanesOf<Lanes>(states, 1),
            third = lanesOf<Lanes>(states, 2);
      runPairs(count, out, in, first, second, third);
      first.store();
      second.store();
      third.store();
    });
    return true;
  }
  withLanesOf(rows[0], [&](auto* firstKind) {
    using First = LanesOf<decltype(firstKind)>;
    withLanesOf(rows[1], [&](auto* secondKind) {
      using Second = LanesOf<decltype(secondKind)>;
      // Rows of one family only (checked above): no code for mixed families.
      if constexpr (std::is_same_v<StateOf<First>, StateOf<Second>>) {
        First first = lanesOf<First>(states, 0);
        Second second = lanesOf<Second>(states, 1);
        runPairs(count, out, in, first, second);
        first.store();
        second.store();
      }
    });
  });
  return true;
}

bool divezProcessPairsChain(const CDCDAWKernelDesc* const* rows, int32_t count, double* const* out,
                            void* const* states, const double* const* in) {
  // Followers a few samples behind: their inputs are ready well before they are loaded.
  constexpr int32_t kLag = 4;
  if (count <= 0 || simdLevel() < ESimd::avx) return false;
  bool lowPass[2];
  for (int32_t p = 0; p < 2; ++p) {
    const DCDAWKernelFn fn = rows[p] ? rows[p]->kernel : nullptr;
    if ((fn != divezBiquadLowPass && fn != divezBiquadHighPass) || !rows[p + 2] ||
        rows[p + 2]->kernel != fn)
      return false;
    lowPass[p] = fn == divezBiquadLowPass;
  }
  // The followers read outputs of the leads, never an input or output of their own split.
  for (int32_t k = 4; k < 8; ++k) {
    bool fromLead = false;
    for (int32_t j = 0; j < 4; ++j) fromLead = fromLead || in[k] == out[j];
    if (!fromLead) return false;
  }
  if (!steady(EFamily::kBiquad, states, 8)) return false;
  crossoverChainWide(lowPass, kLag, count, out, states, in);
  return true;
}

}  // namespace zun
