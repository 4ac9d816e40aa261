// Built with AVX and -ffp-contract=off (no fused multiply-add): two crossover splits of two
// channels, each split's four biquads (a low-pass or high-pass pair beside another) in the four
// lanes of one 256-bit vector, the second split a few samples behind the first in one loop.
// Each lane goes through the two-lane kernel's operations in their order (DivezPair.cpp), so
// each channel gets the bits of its own process call.

#include <immintrin.h>

#include "DivezStates.h"
#include "DivezWide.h"

namespace zun {
namespace {

// Four biquad channels in the lanes of one vector, in the signed form of the low- and
// high-pass numerators: c0 ((w + c1 w1) + w2) with c1 = 2 or -2 (w - 2 w1 is w + (-2) w1 to
// the bit).
struct CSplitLanes {
  CBiquadState* s[4];
  const double* in[4];
  double* out[4];
  __m256d c0, c1, c3, c4, w1, w2;

  CSplitLanes(void* const* states, const double* const* inputs, double* const* outputs,
              const bool* lowPass) {
    alignas(32) double t[6][4];
    for (int k = 0; k < 4; ++k) {
      s[k] = static_cast<CBiquadState*>(states[k]);
      in[k] = inputs[k];
      out[k] = outputs[k];
      t[0][k] = s[k]->current[0];
      t[1][k] = lowPass[k / 2] ? 2.0 : -2.0;
      t[2][k] = s[k]->current[3];
      t[3][k] = s[k]->current[4];
      t[4][k] = s[k]->a[0];
      t[5][k] = s[k]->a[1];
    }
    c0 = _mm256_load_pd(t[0]), c1 = _mm256_load_pd(t[1]), c3 = _mm256_load_pd(t[2]);
    c4 = _mm256_load_pd(t[3]), w1 = _mm256_load_pd(t[4]), w2 = _mm256_load_pd(t[5]);
  }
  [[gnu::always_inline]] __m256d step(__m256d x) {
    const __m256d w =
        _mm256_add_pd(_mm256_add_pd(x, _mm256_mul_pd(c3, w1)), _mm256_mul_pd(c4, w2));
    const __m256d y =
        _mm256_mul_pd(c0, _mm256_add_pd(_mm256_add_pd(w, _mm256_mul_pd(c1, w1)), w2));
    w2 = w1;
    w1 = w;
    return y;
  }
  // Samples n and n + 1 of the four channels.
  [[gnu::always_inline]] void stepTwo(int32_t n) {
    const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(in[0] + n)),
                                            _mm_loadu_pd(in[2] + n), 1);
    const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(in[1] + n)),
                                            _mm_loadu_pd(in[3] + n), 1);
    const __m256d y0 = step(_mm256_unpacklo_pd(ac, bd)), y1 = step(_mm256_unpackhi_pd(ac, bd));
    const __m256d first = _mm256_unpacklo_pd(y0, y1), second = _mm256_unpackhi_pd(y0, y1);
    _mm_storeu_pd(out[0] + n, _mm256_castpd256_pd128(first));
    _mm_storeu_pd(out[1] + n, _mm256_castpd256_pd128(second));
    _mm_storeu_pd(out[2] + n, _mm256_extractf128_pd(first, 1));
    _mm_storeu_pd(out[3] + n, _mm256_extractf128_pd(second, 1));
  }
  [[gnu::always_inline]] void stepOne(int32_t n) {
    alignas(32) double y[4];
    _mm256_store_pd(y, step(_mm256_setr_pd(in[0][n], in[1][n], in[2][n], in[3][n])));
    for (int k = 0; k < 4; ++k) out[k][n] = y[k];
  }
  void store() const {
    alignas(32) double t[2][4];
    _mm256_store_pd(t[0], w1);
    _mm256_store_pd(t[1], w2);
    for (int k = 0; k < 4; ++k) s[k]->a[0] = t[0][k], s[k]->a[1] = t[1][k];
  }
};

}  // namespace

void crossoverChainWide(const bool* lowPass, int32_t lag, int32_t count, double* const* out,
                        void* const* states, const double* const* in) {
  CSplitLanes lead(states, in, out, lowPass), next(states + 4, in + 4, out + 4, lowPass);
  int32_t n = 0;
  for (; n + 2 <= count; n += 2) {
    lead.stepTwo(n);
    if (n >= lag) next.stepTwo(n - lag);
  }
  if (n < count) lead.stepOne(n);
  int32_t j = n >= lag ? n - lag : 0;
  for (; j + 2 <= count; j += 2) next.stepTwo(j);
  if (j < count) next.stepOne(j);
  lead.store();
  next.store();
}

}  // namespace zun
