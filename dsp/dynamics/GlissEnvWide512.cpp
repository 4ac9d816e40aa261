// Built with AVX-512 (F, DQ, VL) and -ffp-contract=off: the fused multiply-adds it has must
// never stand in for a product and a sum. Four gliding detectors, or four release shapers, run
// in the four 128-bit quarters of each 512-bit operation; a quarter does, lane for lane and in
// the same order, what the two-lane run of one detector or shaper does (GlissEnv.cpp), so each
// one's outputs and states are bit for bit those of its own call. A group of fewer than four
// runs its last one again in the quarters left over, whose results are dropped. Nothing here
// calls an inline function of a shared header with external linkage: a copy of it built with
// AVX-512 could be picked by the linker for code that runs without (GlissEnvLanes.h is
// internal to each file).

#include "Intrinsics512.h"

#include "DynamicsMath.h"
#include "GlissEnvLanes.h"
#include "GlissEnvWide.h"

namespace zun {
namespace {

// The four quarters (a, a, b, b, c, c, d, d).
[[gnu::always_inline]] inline __m512d quarters(const double (&v)[4]) {
  return _mm512_setr_pd(v[0], v[0], v[1], v[1], v[2], v[2], v[3], v[3]);
}

// Two samples from each of four buffers: (p0[i], p0[i + 1], p1[i], ..., p3[i + 1]).
[[gnu::always_inline]] inline __m512d loadPairs(const double* const (&p)[4], int i) {
  const __m256d low = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p[0] + i)),
                                           _mm_loadu_pd(p[1] + i), 1);
  const __m256d high = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p[2] + i)),
                                            _mm_loadu_pd(p[3] + i), 1);
  return _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
}

// The quarters of y to the first live of four buffers at i (two samples each).
[[gnu::always_inline]] inline void storePairs(double* const (&p)[4], int live, int i, __m512d y) {
  _mm_storeu_pd(p[0] + i, _mm512_castpd512_pd128(y));
  if (live > 1) _mm_storeu_pd(p[1] + i, _mm512_extractf64x2_pd(y, 1));
  if (live > 2) _mm_storeu_pd(p[2] + i, _mm512_extractf64x2_pd(y, 2));
  if (live > 3) _mm_storeu_pd(p[3] + i, _mm512_extractf64x2_pd(y, 3));
}

// Lanes whose magnitude is below the flush level.
[[gnu::always_inline]] inline __mmask8 tinyLanes(__m512d v) {
  return _mm512_cmp_pd_mask(_mm512_abs_pd(v), _mm512_set1_pd(kStateFlush), _CMP_LT_OS);
}

template <bool UseBias, bool Exponential>
struct CDetect512 {
  CGlissEnvDetector* g[4];
  const double* main[4];
  const double* second[4];
  double* out[4];
  int live;  // detectors whose outputs and states are kept
  __m512d aA, aR, small, d, one;
  __m256d bA, bR;  // bias coefficients, one lane per detector
  __m512d P, Q;
  __m256d bias;
  // v of the pairs whose energies ran ahead: up to kDetectLead + 1 wait at once (a step makes
  // the pair ahead before it takes its own).
  static constexpr int kRing = 2 * kDetectLead;
  static_assert((kRing & (kRing - 1)) == 0, "a ring indexed by a mask");
  __m512d ahead[kRing];

  CDetect512(CGlissEnvDetector* const* det, const double* const* m, const double* const* s,
             double* const* o, int n)
      : live(n) {
    double a[4], r[4], dyn[4], ba[4], br[4], b[4];
    alignas(64) double p[8], q[8];
    for (int k = 0; k < 4; ++k) {
      const int j = k < n ? k : n - 1;
      g[k] = det[j], main[k] = m[j], second[k] = s[j], out[k] = o[j];
      a[k] = g[k]->aA, r[k] = g[k]->aR, dyn[k] = g[k]->params.dyn;
      ba[k] = g[k]->bA, br[k] = g[k]->bR, b[k] = g[k]->bias;
      p[2 * k] = g[k]->P[0], p[2 * k + 1] = g[k]->P[1];
      q[2 * k] = g[k]->Q[0], q[2 * k + 1] = g[k]->Q[1];
    }
    aA = quarters(a), aR = quarters(r), d = quarters(dyn);
    small = _mm512_set1_pd(1e-10), one = _mm512_set1_pd(1.0);
    bA = _mm256_loadu_pd(ba), bR = _mm256_loadu_pd(br), bias = _mm256_loadu_pd(b);
    P = _mm512_load_pd(p), Q = _mm512_load_pd(q);
  }

  // One sample's products of all four from x = (main, second) in each quarter: Q P and
  // (Q + 1e-10)(P + 1e-10) of each side, and in the low lane of each quarter whether the second
  // input's side is the smaller one (P1 < P0; else the main input's, ties too).
  struct CProducts {
    __m512d both, padded;
    __mmask8 second;
  };
  [[gnu::always_inline]] CProducts energies(__m512d x) {
    const __m512d X = _mm512_mul_pd(x, x);
    P = _mm512_add_pd(P, _mm512_mul_pd(aR, _mm512_sub_pd(X, P)));
    const __m512d a = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(X, Q, _CMP_GT_OS), aR, aA);
    Q = _mm512_add_pd(Q, _mm512_mul_pd(a, _mm512_sub_pd(X, Q)));
    const __mmask8 tinyP = tinyLanes(P), tinyQ = tinyLanes(Q);
    if (tinyP | tinyQ) [[unlikely]] {
      P = _mm512_mask_mov_pd(P, tinyP, _mm512_setzero_pd());
      Q = _mm512_mask_mov_pd(Q, tinyQ, _mm512_setzero_pd());
    }
    return {_mm512_mul_pd(Q, P), _mm512_mul_pd(_mm512_add_pd(Q, small), _mm512_add_pd(P, small)),
            __mmask8(_mm512_cmp_pd_mask(_mm512_unpackhi_pd(P, P), P, _CMP_LT_OS) & 0x55)};
  }
  // v of samples a and b in the lanes of each quarter: the square root of the smaller side's
  // product over the larger side's padded one.
  [[gnu::always_inline]] static __m512d ratio(const CProducts& a, const CProducts& b) {
    const __mmask8 second = a.second | __mmask8(b.second << 1);
    const __m512d num = _mm512_mask_blend_pd(second, _mm512_unpacklo_pd(a.both, b.both),
                                             _mm512_unpackhi_pd(a.both, b.both));
    const __m512d den = _mm512_mask_blend_pd(second, _mm512_unpackhi_pd(a.padded, b.padded),
                                             _mm512_unpacklo_pd(a.padded, b.padded));
    return _mm512_sqrt_pd(_mm512_div_pd(num, den));
  }
  // The four biases' step for v = (v of a, b, c, d), each lane the per-sample formula.
  [[gnu::always_inline]] __m256d step(__m256d v) {
    const __m256d c = _mm256_mask_blend_pd(_mm256_cmp_pd_mask(v, bias, _CMP_GT_OS), bA, bR);
    bias = _mm256_add_pd(bias, _mm256_mul_pd(_mm256_sub_pd(v, bias), c));
    const __mmask8 tiny = _mm256_cmp_pd_mask(_mm256_andnot_pd(_mm256_set1_pd(-0.0), bias),
                                             _mm256_set1_pd(kStateFlush), _CMP_LT_OS);
    if (tiny) [[unlikely]]
      bias = _mm256_mask_mov_pd(bias, tiny, _mm256_setzero_pd());
    return bias;
  }
  [[gnu::always_inline]] __m512d gain(__m512d v, __m512d r) {
    return glissGainLanes<Exponential>(v, r, d);
  }
  [[gnu::always_inline]] void store(int i, __m512d y) { storePairs(out, live, i, y); }
  // The v of the pairs ahead wait here rather than in the output buffers: no stores and loads
  // of quarters.
  [[gnu::always_inline]] __m512d& pending(int i) { return ahead[(i >> 1) & (kRing - 1)]; }
  [[gnu::always_inline]] void vPair(int i) {
    const __m512d m = loadPairs(main, i), s = loadPairs(second, i);
    const CProducts a = energies(_mm512_unpacklo_pd(m, s)), b = energies(_mm512_unpackhi_pd(m, s));
    pending(i) = ratio(a, b);
  }
  // r of sample i and i + 1 per detector, from the biases of each sample.
  [[gnu::always_inline]] static __m512d interleave(__m256d first, __m256d next) {
    const __m512i order = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
    return _mm512_permutex2var_pd(_mm512_castpd256_pd512(first), order,
                                  _mm512_castpd256_pd512(next));
  }
  [[gnu::always_inline]] void outPair(int i) {
    const __m512d v = pending(i);
    __m512d r = one;
    if constexpr (UseBias) {
      const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 0, 2, 4, 6);
      const __m512i odd = _mm512_setr_epi64(1, 3, 5, 7, 1, 3, 5, 7);
      const __m256d r0 = step(_mm512_castpd512_pd256(_mm512_permutexvar_pd(even, v)));
      const __m256d r1 = step(_mm512_castpd512_pd256(_mm512_permutexvar_pd(odd, v)));
      r = interleave(r0, r1);
    }
    store(i, gain(v, r));
  }
  void finish(int count) {
    if (count % 2) {
      const int i = count - 1;
      const CProducts a =
          energies(_mm512_setr_pd(main[0][i], second[0][i], main[1][i], second[1][i], main[2][i],
                                  second[2][i], main[3][i], second[3][i]));
      const __m512d v = ratio(a, a);
      __m512d r = one;
      if constexpr (UseBias) {
        const __m512i even = _mm512_setr_epi64(0, 2, 4, 6, 0, 2, 4, 6);
        const __m256d b = step(_mm512_castpd512_pd256(_mm512_permutexvar_pd(even, v)));
        r = interleave(b, b);
      }
      alignas(64) double y[8];
      _mm512_store_pd(y, gain(v, r));
      for (int k = 0; k < live; ++k) out[k][i] = y[2 * k];
    }
    alignas(64) double p[8], q[8];
    alignas(32) double b[4];
    _mm512_store_pd(p, P);
    _mm512_store_pd(q, Q);
    _mm256_store_pd(b, bias);
    for (int k = 0; k < live; ++k) {
      g[k]->P[0] = p[2 * k], g[k]->P[1] = p[2 * k + 1];
      g[k]->Q[0] = q[2 * k], g[k]->Q[1] = q[2 * k + 1];
      g[k]->bias = b[k];
    }
  }
};

template <bool UseBias, bool Exponential>
void detectGroup512(CGlissEnvDetector* const* g, const double* const* main,
                    const double* const* second, double* const* out, int n, int count) {
  CDetect512<UseBias, Exponential> run(g, main, second, out, n);
  glissDetectBlock(count, run);
}

// Four release shapers in the quarters of 512-bit operations, each quarter what the two-lane
// run of one shaper does (stages 1 and 2 of sample n beside stages 3 and 4 of sample n - 2),
// two samples at a time as in the AVX run of a pair (GlissEnvWide.cpp). With fewer than four,
// the last repeats and its outputs and states are dropped.
struct CRelease512 {
  CGlissEnvRelease* g[4];
  const double* in[4];
  double* out[4];
  int count;
  int live;
  __m512d av, rv, V, W;
  __m512d back;  // W of the step before the last: stage 2 of sample n - 2 in the low lanes
  __m512d one;
  __mmask8 invert;

  CRelease512(CGlissEnvRelease* const* e, const double* const* input, double* const* output, int n,
              int shapers)
      : count(n), live(shapers) {
    double a[4], r[4];
    alignas(64) double v[8], w[8], b[8];
    invert = 0;
    for (int k = 0; k < 4; ++k) {
      const int j = k < shapers ? k : shapers - 1;
      g[k] = e[j], in[k] = input[j], out[k] = output[j];
      a[k] = g[k]->aA, r[k] = g[k]->aR;
      double s0 = releaseRise(in[k][0], g[k]->s[0], r[k]);
      double s1 = releaseSmooth(s0, g[k]->s[1], a[k]);
      b[2 * k] = s1, b[2 * k + 1] = 0.0;
      s0 = releaseRise(in[k][1], s0, r[k]);
      s1 = releaseSmooth(s0, s1, a[k]);
      v[2 * k] = s0, v[2 * k + 1] = g[k]->s[2];  // stages 1 and 3
      w[2 * k] = s1, w[2 * k + 1] = g[k]->s[3];  // stages 2 and 4
      if (g[k]->params.invert) invert |= __mmask8(3u << (2 * k));
    }
    av = quarters(a), rv = quarters(r);
    V = _mm512_load_pd(v), W = _mm512_load_pd(w), back = _mm512_load_pd(b);
    one = _mm512_set1_pd(1.0);
  }
  // One sample: x holds (input, stage 2 of sample n - 2) in each quarter.
  [[gnu::always_inline]] void step(__m512d x) {
    __m512d rise = _mm512_add_pd(V, _mm512_mul_pd(_mm512_sub_pd(x, V), rv));
    const __mmask8 up = _mm512_cmp_pd_mask(x, V, _CMP_GT_OS);
    __m512d v = _mm512_mask_blend_pd(up, x, rise);
    __m512d w = _mm512_add_pd(W, _mm512_mul_pd(_mm512_sub_pd(v, W), av));
    const __mmask8 tinyRise = tinyLanes(rise);
    if (tinyRise | tinyLanes(w)) [[unlikely]] {
      // A state reached the flush level: the step again, with each flush where it belongs.
      rise = _mm512_mask_mov_pd(rise, tinyRise, _mm512_setzero_pd());
      v = _mm512_mask_blend_pd(up, x, rise);
      w = _mm512_add_pd(W, _mm512_mul_pd(_mm512_sub_pd(v, W), av));
      w = _mm512_mask_mov_pd(w, tinyLanes(w), _mm512_setzero_pd());
    }
    V = v;
    W = w;
  }
  // Stage 4 values as outputs: 1 - s where the shaper inverts.
  [[gnu::always_inline]] __m512d emitted(__m512d s) const {
    return _mm512_mask_sub_pd(s, invert, one, s);
  }
  // Samples n and n + 1; writes the outputs of n - 2 and n - 1.
  [[gnu::always_inline]] void stepTwo(int n) {
    const __m512d x = loadPairs(in, n);
    const __m512d last = W;
    step(_mm512_unpacklo_pd(x, back));
    const __m512d first = W;
    step(_mm512_shuffle_pd(x, last, 0x55));  // (x[n + 1], last's low lane) per quarter
    back = first;
    const __m512d y = emitted(_mm512_unpackhi_pd(first, W));
    storePairs(out, live, n - 2, y);
  }
  // Sample n alone; writes the output of n - 2.
  [[gnu::always_inline]] void stepOne(int n) {
    const __m512d x = _mm512_setr_pd(in[0][n], 0.0, in[1][n], 0.0, in[2][n], 0.0, in[3][n], 0.0);
    const __m512d last = W;
    step(_mm512_unpacklo_pd(x, back));
    back = last;
    alignas(64) double y[8];
    _mm512_store_pd(y, emitted(W));
    for (int k = 0; k < live; ++k) out[k][n - 2] = y[2 * k + 1];
  }
  // The last two samples' stages 3 and 4, and the states back.
  void finish() {
    alignas(64) double v[8], w[8], b[8];
    _mm512_store_pd(v, V);
    _mm512_store_pd(w, W);
    _mm512_store_pd(b, back);
    for (int k = 0; k < live; ++k) {
      CGlissEnvRelease& e = *g[k];
      const double r = e.aR, at = e.aA;
      const double back2 = b[2 * k], back1 = w[2 * k];
      double s2 = v[2 * k + 1], s3 = w[2 * k + 1];
      for (int n = count - 2; n < count; ++n) {
        s2 = releaseRise(n == count - 2 ? back2 : back1, s2, r);
        s3 = releaseSmooth(s2, s3, at);
        out[k][n] = e.params.invert ? 1.0 - s3 : s3;
      }
      e.s[0] = v[2 * k];
      e.s[1] = back1;
      e.s[2] = s2;
      e.s[3] = s3;
    }
  }
};

}  // namespace

void glissDetectGroup512(CGlissEnvDetector* const* g, const double* const* main,
                         const double* const* second, double* const* out, int n, int count) {
  const bool expo = g[0]->params.type != 0;
  if (g[0]->params.useBias)
    expo ? detectGroup512<true, true>(g, main, second, out, n, count)
         : detectGroup512<true, false>(g, main, second, out, n, count);
  else
    expo ? detectGroup512<false, true>(g, main, second, out, n, count)
         : detectGroup512<false, false>(g, main, second, out, n, count);
}

void glissReleaseFour512(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                         int count) {
  CRelease512 run(g, in, out, count, 4);
  releaseBlock(count, run);
}

void glissReleaseSix512(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                        int count) {
  CRelease512 first(g, in, out, count, 4), second(g + 4, in + 4, out + 4, count, 2);
  releaseBlock(count, first, second);
}

namespace {

// Step p of a detector run in glissDetectBlock's order: the energies lead pairs ahead.
template <typename Detect>
[[gnu::always_inline]] inline void detectStep(Detect& detect, int p, int lead, int pairs) {
  if (p + lead < pairs) detect.vPair(2 * (p + lead));
  detect.outPair(2 * p);
}

// The detectors' steps from pair kGlissChainLag + 1 on, the shapers' steps interleaved
// kGlissChainLag pairs of samples behind the detectors' outputs (a shaper loads its pair of
// inputs that many loop steps after they were stored), then the shapers' last steps.
template <typename Detect, typename... Release>
[[gnu::always_inline]] inline void chainRest(Detect& detect, int lead, int count,
                                             Release&... release) {
  const int pairs = count / 2;
  for (int p = kGlissChainLag + 1; p < pairs; ++p) {
    detectStep(detect, p, lead, pairs);
    (release.stepTwo(2 * (p - kGlissChainLag)), ...);
  }
  detect.finish(count);
  int i = 2 * (pairs - kGlissChainLag);
  for (; i + 1 < count; i += 2) (release.stepTwo(i), ...);
  if (i < count) (release.stepOne(i), ...);
  (release.finish(), ...);
}

// The shapers' runs are made once the detectors' first pairs are out: a run takes its first
// two samples when it is made.
template <bool UseBias, bool Exponential>
void detectReleaseChain512(CGlissEnvDetector* const* g, const double* const* main,
                           const double* const* second, double* const* out, int n,
                           CGlissEnvRelease* const* r, const double* const* rIn,
                           double* const* rOut, int m, int count) {
  CDetect512<UseBias, Exponential> detect(g, main, second, out, n);
  const int pairs = count / 2;
  const int lead = pairs < kDetectLead ? pairs : kDetectLead;
  for (int p = 0; p < lead; ++p) detect.vPair(2 * p);
  for (int p = 0; p <= kGlissChainLag; ++p) detectStep(detect, p, lead, pairs);
  CRelease512 first(r, rIn, rOut, count, 4);
  if (m == 4) {
    chainRest(detect, lead, count, first);
    return;
  }
  CRelease512 rest(r + 4, rIn + 4, rOut + 4, count, m - 4);
  chainRest(detect, lead, count, first, rest);
}

}  // namespace

void glissDetectReleaseChain512(CGlissEnvDetector* const* g, const double* const* main,
                                const double* const* second, double* const* out, int n,
                                CGlissEnvRelease* const* r, const double* const* rIn,
                                double* const* rOut, int m, int count) {
  const bool expo = g[0]->params.type != 0;
  if (g[0]->params.useBias)
    expo ? detectReleaseChain512<true, true>(g, main, second, out, n, r, rIn, rOut, m, count)
         : detectReleaseChain512<true, false>(g, main, second, out, n, r, rIn, rOut, m, count);
  else
    expo ? detectReleaseChain512<false, true>(g, main, second, out, n, r, rIn, rOut, m, count)
         : detectReleaseChain512<false, false>(g, main, second, out, n, r, rIn, rOut, m, count);
}

}  // namespace zun
