#include <emmintrin.h>

#include "DivezKernels.h"
#include "DivezStates.h"

// Two channels of one filter stage in the two lanes of SSE2 operations: each lane goes
// through the steady-state formula of the scalar kernel, operation for operation, so each
// channel's output is bit for bit what its own call gives, while the two chains' latencies
// overlap. Glides and crossfades keep to the scalar kernels.

namespace zun {
namespace {

// Lane 0 holds channel A, lane 1 channel B. Two samples of each channel per step: the
// loads (a0 a1), (b0 b1) become (a0 b0), (a1 b1) and back for the stores.
template <typename Step>
void runPair(int32_t count, double* outA, const double* inA, double* outB, const double* inB,
             Step& step) {
  int32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    const __m128d a = _mm_loadu_pd(inA + n), b = _mm_loadu_pd(inB + n);
    const __m128d y0 = step(_mm_unpacklo_pd(a, b));
    const __m128d y1 = step(_mm_unpackhi_pd(a, b));
    _mm_storeu_pd(outA + n, _mm_unpacklo_pd(y0, y1));
    _mm_storeu_pd(outB + n, _mm_unpackhi_pd(y0, y1));
  }
  if (n < count) {
    const __m128d y = step(_mm_set_pd(inB[n], inA[n]));
    _mm_storel_pd(outA + n, y);
    _mm_storeh_pd(outB + n, y);
  }
}

enum EFirstOrder { kLowPass, kHighPass, kHighPassGain };

template <EFirstOrder Output>
void firstOrderPair(int32_t count, double* outA, CFirstOrderState* a, const double* inA,
                    double* outB, CFirstOrderState* b, const double* inB) {
  const __m128d k = _mm_set_pd(b->k, a->k);
  const __m128d r = _mm_set_pd(b->r, a->r);
  __m128d y1 = _mm_set_pd(b->y1, a->y1);
  auto step = [&](__m128d x) {
    const __m128d lp = _mm_add_pd(y1, _mm_mul_pd(k, _mm_sub_pd(x, y1)));
    y1 = lp;
    if constexpr (Output == kLowPass) return lp;
    if constexpr (Output == kHighPass) return _mm_sub_pd(x, lp);
    if constexpr (Output == kHighPassGain) return _mm_mul_pd(r, _mm_sub_pd(x, lp));
  };
  runPair(count, outA, inA, outB, inB, step);
  _mm_storel_pd(&a->y1, y1);
  _mm_storeh_pd(&b->y1, y1);
}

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

template <EBiquad Shape>
void biquadPair(int32_t count, double* outA, CBiquadState* a, const double* inA, double* outB,
                CBiquadState* b, const double* inB) {
  __m128d c[5];
  for (int i = 0; i < 5; ++i) c[i] = _mm_set_pd(b->current[i], a->current[i]);
  __m128d w1 = _mm_set_pd(b->a[0], a->a[0]);
  __m128d w2 = _mm_set_pd(b->a[1], a->a[1]);
  auto step = [&](__m128d x) {
    const __m128d w = _mm_add_pd(_mm_add_pd(x, _mm_mul_pd(c[3], w1)), _mm_mul_pd(c[4], w2));
    const __m128d y = biquadOut<Shape>(c, w, w1, w2);
    w2 = w1;
    w1 = w;
    return y;
  };
  runPair(count, outA, inA, outB, inB, step);
  _mm_storel_pd(&a->a[0], w1);
  _mm_storeh_pd(&b->a[0], w1);
  _mm_storel_pd(&a->a[1], w2);
  _mm_storeh_pd(&b->a[1], w2);
}

}  // namespace

bool divezProcessPair(const CDCDAWKernelDesc* row, int32_t count, double* outA, void* stateA,
                      const double* inA, double* outB, void* stateB, const double* inB) {
  if (!row || count <= 0) return false;
  const DCDAWKernelFn fn = row->kernel;
  if (fn == divezLowPass1 || fn == divezHighPass1 || fn == divezHighPass1Gain) {
    auto* a = static_cast<CFirstOrderState*>(stateA);
    auto* b = static_cast<CFirstOrderState*>(stateB);
    if (a->remaining || b->remaining) return false;
    if (fn == divezLowPass1)
      firstOrderPair<kLowPass>(count, outA, a, inA, outB, b, inB);
    else if (fn == divezHighPass1)
      firstOrderPair<kHighPass>(count, outA, a, inA, outB, b, inB);
    else
      firstOrderPair<kHighPassGain>(count, outA, a, inA, outB, b, inB);
    return true;
  }
  auto* a = static_cast<CBiquadState*>(stateA);
  auto* b = static_cast<CBiquadState*>(stateB);
  void (*pair)(int32_t, double*, CBiquadState*, const double*, double*, CBiquadState*,
               const double*) = nullptr;
  if (fn == divezBiquadCommon)
    pair = biquadPair<kGeneral>;
  else if (fn == divezBiquadLowPass)
    pair = biquadPair<kBiquadLowPass>;
  else if (fn == divezBiquadHighPass)
    pair = biquadPair<kBiquadHighPass>;
  else if (fn == divezBiquadBandPass)
    pair = biquadPair<kBandPass>;
  else if (fn == divezBiquadNotch)
    pair = biquadPair<kNotch>;
  if (!pair || a->remaining > 0 || b->remaining > 0) return false;
  pair(count, outA, a, inA, outB, b, inB);
  return true;
}

}  // namespace zun
