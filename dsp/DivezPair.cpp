#include <emmintrin.h>

#include <type_traits>

#include "DivezKernels.h"
#include "DivezStates.h"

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
void runPair(int32_t count, double* outA, const double* inA, double* outB, const double* inB,
             Lanes& lanes) {
  int32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    const __m128d a = _mm_loadu_pd(inA + n), b = _mm_loadu_pd(inB + n);
    const __m128d y0 = lanes.step(_mm_unpacklo_pd(a, b));
    const __m128d y1 = lanes.step(_mm_unpackhi_pd(a, b));
    _mm_storeu_pd(outA + n, _mm_unpacklo_pd(y0, y1));
    _mm_storeu_pd(outB + n, _mm_unpackhi_pd(y0, y1));
  }
  if (n < count) {
    const __m128d y = lanes.step(_mm_set_pd(inB[n], inA[n]));
    _mm_storel_pd(outA + n, y);
    _mm_storeh_pd(outB + n, y);
  }
}

// Two pairs of channels (0 1 and 2 3), their steps interleaved so that the two chains overlap.
template <typename Lanes>
void runFour(int32_t count, double* const* out, const double* const* in, Lanes& first,
             Lanes& second) {
  int32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    const __m128d a = _mm_loadu_pd(in[0] + n), b = _mm_loadu_pd(in[1] + n);
    const __m128d c = _mm_loadu_pd(in[2] + n), d = _mm_loadu_pd(in[3] + n);
    const __m128d y0 = first.step(_mm_unpacklo_pd(a, b));
    const __m128d z0 = second.step(_mm_unpacklo_pd(c, d));
    const __m128d y1 = first.step(_mm_unpackhi_pd(a, b));
    const __m128d z1 = second.step(_mm_unpackhi_pd(c, d));
    _mm_storeu_pd(out[0] + n, _mm_unpacklo_pd(y0, y1));
    _mm_storeu_pd(out[1] + n, _mm_unpackhi_pd(y0, y1));
    _mm_storeu_pd(out[2] + n, _mm_unpacklo_pd(z0, z1));
    _mm_storeu_pd(out[3] + n, _mm_unpackhi_pd(z0, z1));
  }
  if (n < count) {
    const __m128d y = first.step(_mm_set_pd(in[1][n], in[0][n]));
    const __m128d z = second.step(_mm_set_pd(in[3][n], in[2][n]));
    _mm_storel_pd(out[0] + n, y);
    _mm_storeh_pd(out[1] + n, y);
    _mm_storel_pd(out[2] + n, z);
    _mm_storeh_pd(out[3] + n, z);
  }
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
enum EBiquad { kGeneral, kBiquadLowPass, kBiquadHighPass, kBandPass, kNotch };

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

// The kernel of a row run on n channels (2 or 4): the row's lanes type, or false.
template <typename Run>
bool withLanes(const CDCDAWKernelDesc* row, void* const* states, int32_t n, Run run) {
  const DCDAWKernelFn fn = row->kernel;
  if (fn == divezLowPass1 || fn == divezHighPass1 || fn == divezHighPass1Gain) {
    for (int32_t i = 0; i < n; ++i)
      if (static_cast<CFirstOrderState*>(states[i])->remaining) return false;
    if (fn == divezLowPass1)
      run(static_cast<CFirstOrderLanes<kLowPass>*>(nullptr));
    else if (fn == divezHighPass1)
      run(static_cast<CFirstOrderLanes<kHighPass>*>(nullptr));
    else
      run(static_cast<CFirstOrderLanes<kHighPassGain>*>(nullptr));
    return true;
  }
  if (fn != divezBiquadCommon && fn != divezBiquadLowPass && fn != divezBiquadHighPass &&
      fn != divezBiquadBandPass && fn != divezBiquadNotch)
    return false;
  for (int32_t i = 0; i < n; ++i)
    if (static_cast<CBiquadState*>(states[i])->remaining > 0) return false;
  if (fn == divezBiquadCommon)
    run(static_cast<CBiquadLanes<kGeneral>*>(nullptr));
  else if (fn == divezBiquadLowPass)
    run(static_cast<CBiquadLanes<kBiquadLowPass>*>(nullptr));
  else if (fn == divezBiquadHighPass)
    run(static_cast<CBiquadLanes<kBiquadHighPass>*>(nullptr));
  else if (fn == divezBiquadBandPass)
    run(static_cast<CBiquadLanes<kBandPass>*>(nullptr));
  else
    run(static_cast<CBiquadLanes<kNotch>*>(nullptr));
  return true;
}

}  // namespace

bool divezProcessPair(const CDCDAWKernelDesc* row, int32_t count, double* outA, void* stateA,
                      const double* inA, double* outB, void* stateB, const double* inB) {
  if (!row || count <= 0) return false;
  void* const states[2] = {stateA, stateB};
  return withLanes(row, states, 2, [&](auto* kind) {
    using Lanes = std::remove_pointer_t<decltype(kind)>;
    using State = std::remove_pointer_t<decltype(Lanes::a)>;
    Lanes lanes(static_cast<State*>(stateA), static_cast<State*>(stateB));
    runPair(count, outA, inA, outB, inB, lanes);
    lanes.store();
  });
}

bool divezProcessFour(const CDCDAWKernelDesc* row, int32_t count, double* const* out,
                      void* const* states, const double* const* in) {
  if (!row || count <= 0) return false;
  return withLanes(row, states, 4, [&](auto* kind) {
    using Lanes = std::remove_pointer_t<decltype(kind)>;
    using State = std::remove_pointer_t<decltype(Lanes::a)>;
    Lanes first(static_cast<State*>(states[0]), static_cast<State*>(states[1]));
    Lanes second(static_cast<State*>(states[2]), static_cast<State*>(states[3]));
    runFour(count, out, in, first, second);
    first.store();
    second.store();
  });
}

}  // namespace zun
