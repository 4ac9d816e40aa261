// Built with AVX (and nothing beyond it: no fused multiply-add). Two gliding detectors run in
// the two 128-bit halves of each operation (a third beside them in a two-lane run); a half does, lane for lane and in the same order,
// what the two-lane run of one detector does (GlissEnv.cpp), so each detector's output and
// states are bit for bit those of its own call, while the square roots and divisions of both
// take one instruction. Nothing here calls an inline function of a shared header with external
// linkage: a copy of it built with AVX could be picked by the linker for code that runs
// without (GlissEnvLanes.h is internal to each file).

#include <immintrin.h>

#include "DynamicsMath.h"
#include "GlissEnvLanes.h"
#include "GlissEnvWide.h"

namespace zun {
namespace {

[[gnu::always_inline]] inline __m256d halves(double a, double b) {
  return _mm256_setr_pd(a, a, b, b);
}

template <bool UseBias, bool Exponential>
struct CDetectWide {
  CGlissEnvDetector& ga;
  CGlissEnvDetector& gb;
  const double* mainA;
  const double* secondA;
  const double* mainB;
  const double* secondB;
  double* outA;
  double* outB;
  __m256d aA, aR, small, d, one;
  __m128d bA, bR;  // bias coefficients of (a, b)
  __m256d P, Q;
  __m128d bias;  // (a, b)

  CDetectWide(CGlissEnvDetector& a, const double* ma, const double* sa, double* oa,
              CGlissEnvDetector& b, const double* mb, const double* sb, double* ob)
      : ga(a),
        gb(b),
        mainA(ma),
        secondA(sa),
        mainB(mb),
        secondB(sb),
        outA(oa),
        outB(ob),
        aA(halves(a.aA, b.aA)),
        aR(halves(a.aR, b.aR)),
        small(_mm256_set1_pd(1e-10)),
        d(halves(a.params.dyn, b.params.dyn)),
        one(_mm256_set1_pd(1.0)),
        bA(_mm_setr_pd(a.bA, b.bA)),
        bR(_mm_setr_pd(a.bR, b.bR)),
        P(_mm256_setr_pd(a.P[0], a.P[1], b.P[0], b.P[1])),
        Q(_mm256_setr_pd(a.Q[0], a.Q[1], b.Q[0], b.Q[1])),
        bias(_mm_setr_pd(a.bias, b.bias)) {}

  // One sample's energies of both from x = (main, second) in each half; per half
  // (Q_s P_s, (Q_l + 1e-10)(P_l + 1e-10)).
  [[gnu::always_inline]] __m256d energies(__m256d x) {
    const __m256d X = _mm256_mul_pd(x, x);
    P = _mm256_add_pd(P, _mm256_mul_pd(aR, _mm256_sub_pd(X, P)));
    const __m256d rise = _mm256_cmp_pd(X, Q, _CMP_GT_OS);
    const __m256d a = _mm256_or_pd(_mm256_and_pd(rise, aA), _mm256_andnot_pd(rise, aR));
    Q = _mm256_add_pd(Q, _mm256_mul_pd(a, _mm256_sub_pd(X, Q)));
    const __m256d sign = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(kStateFlush);
    const __m256d tinyP = _mm256_cmp_pd(_mm256_andnot_pd(sign, P), limit, _CMP_LT_OS);
    const __m256d tinyQ = _mm256_cmp_pd(_mm256_andnot_pd(sign, Q), limit, _CMP_LT_OS);
    if (_mm256_movemask_pd(_mm256_or_pd(tinyP, tinyQ))) [[unlikely]] {
      P = _mm256_andnot_pd(tinyP, P);
      Q = _mm256_andnot_pd(tinyQ, Q);
    }
    const __m256d both = _mm256_mul_pd(Q, P);
    const __m256d padded = _mm256_mul_pd(_mm256_add_pd(Q, small), _mm256_add_pd(P, small));
    const __m256d secondSmaller = _mm256_cmp_pd(_mm256_unpackhi_pd(P, P), P, _CMP_LT_OS);
    const __m256d pick = _mm256_unpacklo_pd(secondSmaller, secondSmaller);
    const __m256d mainSmall = _mm256_shuffle_pd(both, padded, 0xA);    // (Q0 P0, padded 1)
    const __m256d secondSmall = _mm256_shuffle_pd(both, padded, 0x5);  // (Q1 P1, padded 0)
    return _mm256_or_pd(_mm256_and_pd(pick, secondSmall), _mm256_andnot_pd(pick, mainSmall));
  }
  // Both biases' step for v = (v of a, v of b), each lane the per-sample formula.
  [[gnu::always_inline]] __m128d step(__m128d v) {
    const __m128d c = _mm_blendv_pd(bA, bR, _mm_cmpgt_pd(v, bias));
    bias = _mm_add_pd(bias, _mm_mul_pd(_mm_sub_pd(v, bias), c));
    const __m128d tiny = _mm_cmplt_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), bias),
                                      _mm_set1_pd(kStateFlush));
    if (_mm_movemask_pd(tiny)) [[unlikely]]
      bias = _mm_andnot_pd(tiny, bias);
    return bias;
  }
  [[gnu::always_inline]] __m256d gain(__m256d v, __m256d r) {
    return glissGainLanes<Exponential>(v, r, d);
  }
  [[gnu::always_inline]] void store(int i, __m256d y) {
    _mm_storeu_pd(outA + i, _mm256_castpd256_pd128(y));
    _mm_storeu_pd(outB + i, _mm256_extractf128_pd(y, 1));
  }
  [[gnu::always_inline]] void vPair(int i) {
    // (main of i, main of i + 1) of a and b, and the same of the second inputs.
    const __m256d m = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(mainA + i)),
                                           _mm_loadu_pd(mainB + i), 1);
    const __m256d s = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(secondA + i)),
                                           _mm_loadu_pd(secondB + i), 1);
    const __m256d a = energies(_mm256_unpacklo_pd(m, s)), b = energies(_mm256_unpackhi_pd(m, s));
    store(i, _mm256_sqrt_pd(_mm256_div_pd(_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b))));
  }
  [[gnu::always_inline]] void outPair(int i) {
    const __m128d vA = _mm_loadu_pd(outA + i), vB = _mm_loadu_pd(outB + i);
    const __m256d v = _mm256_set_m128d(vB, vA);
    __m256d r = one;
    if constexpr (UseBias) {
      const __m128d r0 = step(_mm_unpacklo_pd(vA, vB)), r1 = step(_mm_unpackhi_pd(vA, vB));
      r = _mm256_set_m128d(_mm_unpackhi_pd(r0, r1), _mm_unpacklo_pd(r0, r1));
    }
    store(i, gain(v, r));
  }
  void finish(int count) {
    if (count % 2) {
      const int i = count - 1;
      const __m256d a = energies(_mm256_setr_pd(mainA[i], secondA[i], mainB[i], secondB[i]));
      const __m256d v =
          _mm256_sqrt_pd(_mm256_div_pd(_mm256_unpacklo_pd(a, a), _mm256_unpackhi_pd(a, a)));
      __m256d r = one;
      if constexpr (UseBias) {
        const __m128d b = step(_mm_unpacklo_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1)));
        r = _mm256_set_m128d(_mm_unpackhi_pd(b, b), _mm_unpacklo_pd(b, b));
      }
      const __m256d y = gain(v, r);
      _mm_store_sd(outA + i, _mm256_castpd256_pd128(y));
      _mm_store_sd(outB + i, _mm256_extractf128_pd(y, 1));
    }
    _mm_storeu_pd(ga.P, _mm256_castpd256_pd128(P));
    _mm_storeu_pd(gb.P, _mm256_extractf128_pd(P, 1));
    _mm_storeu_pd(ga.Q, _mm256_castpd256_pd128(Q));
    _mm_storeu_pd(gb.Q, _mm256_extractf128_pd(Q, 1));
    _mm_storel_pd(&ga.bias, bias);
    _mm_storeh_pd(&gb.bias, bias);
  }
};

template <bool UseBias, bool Exponential>
void detectWide(CGlissEnvDetector& a, const double* mainA, const double* secondA, double* outA,
                CGlissEnvDetector& b, const double* mainB, const double* secondB, double* outB,
                int count) {
  CDetectWide<UseBias, Exponential> run(a, mainA, secondA, outA, b, mainB, secondB, outB);
  glissDetectBlock(count, run);
}

// Three detectors: the first two in 256-bit operations, the third in the two-lane run (its
// AVX-built copy, internal here), in one loop so that the third's chain overlaps the pair's.
// Four: two pairs.
template <bool UseBias, bool Exponential>
void detectGroupWide(CGlissEnvDetector* const* g, const double* const* main,
                     const double* const* second, double* const* out, int n, int count) {
  CDetectWide<UseBias, Exponential> pair(*g[0], main[0], second[0], out[0], *g[1], main[1],
                                         second[1], out[1]);
  if (n == 3) {
    CDetectRun<UseBias, Exponential> third(*g[2], main[2], second[2], out[2]);
    glissDetectBlock(count, pair, third);
    return;
  }
  CDetectWide<UseBias, Exponential> pair2(*g[2], main[2], second[2], out[2], *g[3], main[3],
                                          second[3], out[3]);
  glissDetectBlock(count, pair, pair2);
}

// Two release shapers in the halves of 256-bit operations, each half what the two-lane run of
// one shaper does (stages 1 and 2 of sample n beside stages 3 and 4 of sample n - 2). Samples
// go two at a time: the inputs of both come in one load per shaper, stage 2 of samples n - 2
// and n - 1 (the high lanes' inputs) stays in the previous states' vectors, and the outputs of
// both samples leave in one store per shaper, the invert applied per lane by a mask.
struct CReleaseWide {
  CGlissEnvRelease* g[2];
  const double* inA;
  const double* inB;
  double* outA;
  double* outB;
  int count;
  __m256d av, rv, V, W;
  __m256d back;  // W of the step before the last: stage 2 of sample n - 2 in lanes 0 and 2
  __m256d invert, one;

  CReleaseWide(CGlissEnvRelease* a, const double* ia, double* oa, CGlissEnvRelease* b,
               const double* ib, double* ob, int n)
      : g{a, b}, inA(ia), inB(ib), outA(oa), outB(ob), count(n) {
    double s0[2], s1[2], back2[2], back1[2];
    const double* in[2] = {ia, ib};
    for (int k = 0; k < 2; ++k) {
      const double r = g[k]->aR, at = g[k]->aA;
      s0[k] = releaseRise(in[k][0], g[k]->s[0], r);
      s1[k] = releaseSmooth(s0[k], g[k]->s[1], at);
      back2[k] = s1[k];
      s0[k] = releaseRise(in[k][1], s0[k], r);
      s1[k] = releaseSmooth(s0[k], s1[k], at);
      back1[k] = s1[k];
    }
    av = halves(a->aA, b->aA), rv = halves(a->aR, b->aR);
    V = _mm256_setr_pd(s0[0], a->s[2], s0[1], b->s[2]);  // stages 1 and 3
    W = _mm256_setr_pd(back1[0], a->s[3], back1[1], b->s[3]);  // stages 2 and 4
    back = _mm256_setr_pd(back2[0], 0.0, back2[1], 0.0);
    const double ma = a->params.invert ? -1.0 : 0.0, mb = b->params.invert ? -1.0 : 0.0;
    invert = _mm256_cmp_pd(halves(ma, mb), _mm256_setzero_pd(), _CMP_NEQ_OQ);
    one = _mm256_set1_pd(1.0);
  }
  // One sample: x holds (input, stage 2 of sample n - 2) in each half.
  [[gnu::always_inline]] void step(__m256d x) {
    const __m256d sign = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(kStateFlush);
    __m256d rise = _mm256_add_pd(V, _mm256_mul_pd(_mm256_sub_pd(x, V), rv));
    const __m256d up = _mm256_cmp_pd(x, V, _CMP_GT_OS);
    __m256d v = _mm256_or_pd(_mm256_and_pd(up, rise), _mm256_andnot_pd(up, x));
    __m256d w = _mm256_add_pd(W, _mm256_mul_pd(_mm256_sub_pd(v, W), av));
    const __m256d tinyRise = _mm256_cmp_pd(_mm256_andnot_pd(sign, rise), limit, _CMP_LT_OS);
    const __m256d tinyW = _mm256_cmp_pd(_mm256_andnot_pd(sign, w), limit, _CMP_LT_OS);
    if (_mm256_movemask_pd(_mm256_or_pd(tinyRise, tinyW))) [[unlikely]] {
      // A state reached the flush level: the step again, with each flush where it belongs.
      rise = _mm256_andnot_pd(tinyRise, rise);
      v = _mm256_or_pd(_mm256_and_pd(up, rise), _mm256_andnot_pd(up, x));
      w = _mm256_add_pd(W, _mm256_mul_pd(_mm256_sub_pd(v, W), av));
      w = _mm256_andnot_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, w), limit, _CMP_LT_OS), w);
    }
    V = v;
    W = w;
  }
  // Stage 4 values as outputs: 1 - s where the shaper inverts. (Masks, not a variable blend:
  // the compiler splits a 256-bit blend into per-lane branches without AVX2.)
  [[gnu::always_inline]] __m256d emitted(__m256d s) const {
    return _mm256_or_pd(_mm256_and_pd(invert, _mm256_sub_pd(one, s)), _mm256_andnot_pd(invert, s));
  }
  // Samples n and n + 1; writes the outputs of n - 2 and n - 1.
  [[gnu::always_inline]] void stepTwo(int n) {
    const __m256d in = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(inA + n)),
                                            _mm_loadu_pd(inB + n), 1);
    const __m256d last = W;
    step(_mm256_unpacklo_pd(in, back));
    const __m256d first = W;
    step(_mm256_shuffle_pd(in, last, 0x5));  // (inA[n + 1], last 0, inB[n + 1], last 2)
    back = first;
    const __m256d y = emitted(_mm256_unpackhi_pd(first, W));
    _mm_storeu_pd(outA + n - 2, _mm256_castpd256_pd128(y));
    _mm_storeu_pd(outB + n - 2, _mm256_extractf128_pd(y, 1));
  }
  // Sample n alone; writes the output of n - 2.
  [[gnu::always_inline]] void stepOne(int n) {
    const __m256d in =
        _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_sd(inA + n)), _mm_load_sd(inB + n), 1);
    const __m256d last = W;
    step(_mm256_unpacklo_pd(in, back));
    back = last;
    const __m256d y = emitted(W);
    _mm_storeh_pd(outA + n - 2, _mm256_castpd256_pd128(y));
    _mm_storeh_pd(outB + n - 2, _mm256_extractf128_pd(y, 1));
  }
  // The last two samples' stages 3 and 4, and the states back.
  void finish() {
    const __m128d vHalves[2] = {_mm256_castpd256_pd128(V), _mm256_extractf128_pd(V, 1)};
    const __m128d wHalves[2] = {_mm256_castpd256_pd128(W), _mm256_extractf128_pd(W, 1)};
    const __m128d bHalves[2] = {_mm256_castpd256_pd128(back), _mm256_extractf128_pd(back, 1)};
    double* out[2] = {outA, outB};
    for (int k = 0; k < 2; ++k) {
      CGlissEnvRelease& e = *g[k];
      const double r = e.aR, at = e.aA;
      const double back2 = _mm_cvtsd_f64(bHalves[k]), back1 = _mm_cvtsd_f64(wHalves[k]);
      double s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(vHalves[k], vHalves[k]));
      double s3 = _mm_cvtsd_f64(_mm_unpackhi_pd(wHalves[k], wHalves[k]));
      for (int n = count - 2; n < count; ++n) {
        s2 = releaseRise(n == count - 2 ? back2 : back1, s2, r);
        s3 = releaseSmooth(s2, s3, at);
        out[k][n] = e.params.invert ? 1.0 - s3 : s3;
      }
      e.s[0] = _mm_cvtsd_f64(vHalves[k]);
      e.s[1] = back1;
      e.s[2] = s2;
      e.s[3] = s3;
    }
  }
};

// Three or four sustain gains in the lanes of one 256-bit vector, each lane what its lane of
// the two-lane pair does (GlissEnv.cpp). With three, the fourth lane repeats the third and
// its output is dropped.
template <bool Invert, bool Squared>
void sustainWide(CGlissEnvSustain* const* g, const double* const* in, double* const* out,
                 int lanes, int count) {
  CGlissEnvSustain& last = *g[lanes - 1];
  const __m256d d = _mm256_setr_pd(g[0]->params.dyn, g[1]->params.dyn, g[2]->params.dyn,
                                   last.params.dyn);
  const __m256d a = _mm256_setr_pd(g[0]->a, g[1]->a, g[2]->a, last.a);
  const __m256d one = _mm256_set1_pd(1.0), floor = _mm256_set1_pd(kControlFloor);
  const __m256d sign = _mm256_set1_pd(-0.0), limit = _mm256_set1_pd(kStateFlush);
  __m256d q = _mm256_setr_pd(g[0]->q, g[1]->q, g[2]->q, last.q);
  __m256d y = _mm256_setr_pd(g[0]->y, g[1]->y, g[2]->y, last.y);
  const double* in3 = in[lanes - 1];
  auto step = [&](__m256d v0) {
    const __m256d x = Invert ? _mm256_sub_pd(one, v0) : v0;
    const __m256d delta = _mm256_andnot_pd(sign, _mm256_sub_pd(q, x));
    q = _mm256_andnot_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, x), limit, _CMP_LT_OS), x);
    const __m256d v = _mm256_mul_pd(_mm256_sub_pd(one, delta), x);
    const __m256d t = _mm256_add_pd(
        _mm256_mul_pd(_mm256_sub_pd(Squared ? _mm256_mul_pd(v, v) : v, one), d), one);
    y = _mm256_add_pd(y, _mm256_mul_pd(_mm256_sub_pd(_mm256_max_pd(t, floor), y), a));
    const __m256d tiny = _mm256_cmp_pd(_mm256_andnot_pd(sign, y), limit, _CMP_LT_OS);
    if (_mm256_movemask_pd(tiny)) [[unlikely]]
      y = _mm256_andnot_pd(tiny, y);
    return Invert ? _mm256_sub_pd(one, y) : y;
  };
  // Two samples at a time: each input's pair in one load, each output's pair in one store.
  int i = 0;
  for (; i + 1 < count; i += 2) {
    const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(in[0] + i)),
                                            _mm_loadu_pd(in[2] + i), 1);
    const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(in[1] + i)),
                                            _mm_loadu_pd(in3 + i), 1);
    const __m256d o0 = step(_mm256_unpacklo_pd(ac, bd)), o1 = step(_mm256_unpackhi_pd(ac, bd));
    const __m256d first = _mm256_unpacklo_pd(o0, o1), second = _mm256_unpackhi_pd(o0, o1);
    _mm_storeu_pd(out[0] + i, _mm256_castpd256_pd128(first));
    _mm_storeu_pd(out[1] + i, _mm256_castpd256_pd128(second));
    _mm_storeu_pd(out[2] + i, _mm256_extractf128_pd(first, 1));
    if (lanes == 4) _mm_storeu_pd(out[3] + i, _mm256_extractf128_pd(second, 1));
  }
  if (i < count) {
    const __m256d o = step(_mm256_setr_pd(in[0][i], in[1][i], in[2][i], in3[i]));
    const __m128d low = _mm256_castpd256_pd128(o), high = _mm256_extractf128_pd(o, 1);
    _mm_store_sd(out[0] + i, low);
    _mm_storeh_pd(out[1] + i, low);
    _mm_store_sd(out[2] + i, high);
    if (lanes == 4) _mm_storeh_pd(out[3] + i, high);
  }
  alignas(32) double qs[4], ys[4];
  _mm256_store_pd(qs, q);
  _mm256_store_pd(ys, y);
  for (int k = 0; k < lanes; ++k) g[k]->q = qs[k], g[k]->y = ys[k];
}

}  // namespace

void glissReleaseFourWide(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                          int count) {
  CReleaseWide first(g[0], in[0], out[0], g[1], in[1], out[1], count);
  CReleaseWide second(g[2], in[2], out[2], g[3], in[3], out[3], count);
  releaseBlock(count, first, second);
}

void glissReleaseSixWide(CGlissEnvRelease* const* g, const double* const* in, double* const* out,
                         int count) {
  CReleaseWide first(g[0], in[0], out[0], g[1], in[1], out[1], count);
  CReleaseWide second(g[2], in[2], out[2], g[3], in[3], out[3], count);
  CReleaseWide third(g[4], in[4], out[4], g[5], in[5], out[5], count);
  releaseBlock(count, first, second, third);
}

void glissReleasePairWide(CGlissEnvRelease& a, const double* inA, double* outA,
                          CGlissEnvRelease& b, const double* inB, double* outB, int count) {
  CReleaseWide run(&a, inA, outA, &b, inB, outB, count);
  releaseBlock(count, run);
}

void glissDetectPairWide(CGlissEnvDetector& a, const double* mainA, const double* secondA,
                         double* outA, CGlissEnvDetector& b, const double* mainB,
                         const double* secondB, double* outB, int count) {
  const bool expo = a.params.type != 0;
  if (a.params.useBias)
    expo ? detectWide<true, true>(a, mainA, secondA, outA, b, mainB, secondB, outB, count)
         : detectWide<true, false>(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
  else
    expo ? detectWide<false, true>(a, mainA, secondA, outA, b, mainB, secondB, outB, count)
         : detectWide<false, false>(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
}

void glissDetectGroupWide(CGlissEnvDetector* const* g, const double* const* main,
                          const double* const* second, double* const* out, int n, int count) {
  const bool expo = g[0]->params.type != 0;
  if (g[0]->params.useBias)
    expo ? detectGroupWide<true, true>(g, main, second, out, n, count)
         : detectGroupWide<true, false>(g, main, second, out, n, count);
  else
    expo ? detectGroupWide<false, true>(g, main, second, out, n, count)
         : detectGroupWide<false, false>(g, main, second, out, n, count);
}

void glissSustainWide(CGlissEnvSustain* const* g, const double* const* in, double* const* out,
                      int lanes, int count) {
  const bool sq = g[0]->params.type != 0;
  if (g[0]->params.invert)
    sq ? sustainWide<true, true>(g, in, out, lanes, count)
       : sustainWide<true, false>(g, in, out, lanes, count);
  else
    sq ? sustainWide<false, true>(g, in, out, lanes, count)
       : sustainWide<false, false>(g, in, out, lanes, count);
}

}  // namespace zun
