#include "GlissEnv.h"

#include "DynamicsMath.h"
#include "GlissEnvLanes.h"
#include "GlissEnvWide.h"
#include "SimdLevel.h"

#include <cmath>

namespace zun {

bool glissWideAvailable() {
  return simdLevel() >= ESimd::avx;
}

// Here, not in the file built with AVX-512: it runs on every processor.
bool gliss512Available() {
  return simdLevel() >= ESimd::avx512;
}

void CGlissEnvDetector::setup(const CGlissEnvParams& p, double sampleRate) {
  params = p;
  aA = onePoleCoeffForTime(p.attack, sampleRate);
  aR = onePoleCoeffForTime(p.release, sampleRate);
  if (p.useBias) {
    bA = onePoleCoeffForTime(p.biasAttack, sampleRate);
    bR = onePoleCoeffForTime(p.biasRelease, sampleRate);
  }
  ready = true;
}

void CGlissEnvDetector::reset() {
  P[0] = P[1] = Q[0] = Q[1] = 0.01;
  bias = 1.0;
}

namespace {

template <bool UseBias, bool Exponential>
void detect(CGlissEnvDetector& g, const double* main, const double* second, double* out,
            int count) {
  CDetectRun<UseBias, Exponential> run(g, main, second, out);
  glissDetectBlock(count, run);
}

template <bool UseBias, bool Exponential>
void detectPair(CGlissEnvDetector& ga, const double* mainA, const double* secondA, double* outA,
                CGlissEnvDetector& gb, const double* mainB, const double* secondB, double* outB,
                int count) {
  CDetectRun<UseBias, Exponential> runA(ga, mainA, secondA, outA), runB(gb, mainB, secondB, outB);
  glissDetectBlock(count, runA, runB);
}

// Three or four detectors, the two-lane runs interleaved.
template <bool UseBias, bool Exponential>
void detectGroup(CGlissEnvDetector* const* g, const double* const* main,
                 const double* const* second, double* const* out, int n, int count) {
  using Run = CDetectRun<UseBias, Exponential>;
  Run r0(*g[0], main[0], second[0], out[0]), r1(*g[1], main[1], second[1], out[1]),
      r2(*g[2], main[2], second[2], out[2]);
  if (n == 3) {
    glissDetectBlock(count, r0, r1, r2);
    return;
  }
  Run r3(*g[3], main[3], second[3], out[3]);
  glissDetectBlock(count, r0, r1, r2, r3);
}

}  // namespace

void CGlissEnvDetector::process(const double* main, const double* second, double* out, int count) {
  const bool expo = params.type != 0;
  if (params.useBias)
    expo ? detect<true, true>(*this, main, second, out, count)
         : detect<true, false>(*this, main, second, out, count);
  else
    expo ? detect<false, true>(*this, main, second, out, count)
         : detect<false, false>(*this, main, second, out, count);
}

bool CGlissEnvDetector::processPair(CGlissEnvDetector& a, const double* mainA,
                                    const double* secondA, double* outA, CGlissEnvDetector& b,
                                    const double* mainB, const double* secondB, double* outB,
                                    int count) {
  const bool expo = a.params.type != 0;
  if (!sameForm(a, b)) return false;
  if (glissWideAvailable()) {
    glissDetectPairWide(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
    return true;
  }
  if (a.params.useBias)
    expo ? detectPair<true, true>(a, mainA, secondA, outA, b, mainB, secondB, outB, count)
         : detectPair<true, false>(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
  else
    expo ? detectPair<false, true>(a, mainA, secondA, outA, b, mainB, secondB, outB, count)
         : detectPair<false, false>(a, mainA, secondA, outA, b, mainB, secondB, outB, count);
  return true;
}

bool CGlissEnvDetector::processGroup(CGlissEnvDetector* const* g, const double* const* main,
                                     const double* const* second, double* const* out, int n,
                                     int count) {
  if (n < 2 || n > 4) return false;
  for (int k = 1; k < n; ++k)
    if (!sameForm(*g[0], *g[k])) return false;
  const bool expo = g[0]->params.type != 0, useBias = g[0]->params.useBias;
  if (n == 2)
    return processPair(*g[0], main[0], second[0], out[0], *g[1], main[1], second[1], out[1],
                       count);
  if (glissWideAvailable()) {
    if (gliss512Available())
      glissDetectGroup512(g, main, second, out, n, count);
    else
      glissDetectGroupWide(g, main, second, out, n, count);
    return true;
  }
  if (useBias)
    expo ? detectGroup<true, true>(g, main, second, out, n, count)
         : detectGroup<true, false>(g, main, second, out, n, count);
  else
    expo ? detectGroup<false, true>(g, main, second, out, n, count)
         : detectGroup<false, false>(g, main, second, out, n, count);
  return true;
}

bool CGlissEnvDetector::chainAvailable() {
  return gliss512Available();
}

bool CGlissEnvDetector::processChain(CGlissEnvDetector* const* g, const double* const* main,
                                     const double* const* second, double* const* out, int n,
                                     CGlissEnvRelease* const* r, const int* source,
                                     double* const* rOut, int m, int count) {
  constexpr int kMaxShapers = 8;
  if (n < 3 || n > 4 || m < 4 || m > kMaxShapers || !chainAvailable()) return false;
  for (int k = 1; k < n; ++k)
    if (!sameForm(*g[0], *g[k])) return false;
  const double* rIn[kMaxShapers];
  for (int k = 0; k < m; ++k) {
    if (source[k] < 0 || source[k] >= n) return false;
    rIn[k] = out[source[k]];
  }
  if (count >= kGlissChainMin) {
    glissDetectReleaseChain512(g, main, second, out, n, r, rIn, rOut, m, count);
    return true;
  }
  // Too short for the lag: one after the other.
  processGroup(g, main, second, out, n, count);
  int k = 0;
  if (m >= 6) {
    CGlissEnvRelease::processSix(r, rIn, rOut, count);
    k = 6;
  } else {
    CGlissEnvRelease::processFour(r, rIn, rOut, count);
    k = 4;
  }
  for (; k < m; ++k) r[k]->process(rIn[k], rOut[k], count);
  return true;
}

void CGlissEnvRelease::setup(const CGlissEnvRlsParams& p, double sampleRate) {
  params = p;
  aA = onePoleCoeff(kTwoPi / (p.attack * p.timeMult * sampleRate));
  aR = onePoleCoeff(kTwoPi / (p.release * p.timeMult * sampleRate));
  ready = true;
}

namespace {

// One release shaper over a block of at least three samples. The four states are serial
// recursions. Stages 1 and 2 of sample n run in the low lanes beside stages 3 and 4 of sample
// n - 2 in the high lanes, so one vector step carries two independent chains; the two-sample
// lag keeps the high lanes' input (stage 2 of sample n - 2) ready well before it is needed.
// Each lane goes through the per-sample formula. The steps of two shapers can be interleaved
// (their chains overlap again), each with the bits it has alone.
struct CReleaseRun {
  CGlissEnvRelease& g;
  const double* in;
  double* out;
  int count;
  bool invert;
  double a, r;
  double back2 = 0.0, back1 = 0.0;  // stage 2 of samples n - 2 and n - 1
  __m128d av, rv, V, W;

  CReleaseRun(CGlissEnvRelease& env, const double* input, double* output, int n)
      : g(env), in(input), out(output), count(n), invert(env.params.invert), a(env.aA),
        r(env.aR) {
    double s0 = g.s[0], s1 = g.s[1];
    s0 = releaseRise(in[0], s0, r);
    s1 = releaseSmooth(s0, s1, a);
    back2 = s1;
    s0 = releaseRise(in[1], s0, r);
    s1 = releaseSmooth(s0, s1, a);
    back1 = s1;
    av = _mm_set1_pd(a), rv = _mm_set1_pd(r);
    V = _mm_set_pd(g.s[2], s0);  // stages 1 and 3
    W = _mm_set_pd(g.s[3], s1);  // stages 2 and 4
  }
  void emit(int i, double s3) { out[i] = invert ? 1.0 - s3 : s3; }
  [[gnu::always_inline]] void step(int n) {
    const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(kStateFlush);
    const __m128d x = _mm_set_pd(back2, in[n]);
    __m128d rise = _mm_add_pd(V, _mm_mul_pd(_mm_sub_pd(x, V), rv));
    const __m128d up = _mm_cmpgt_pd(x, V);
    __m128d v = _mm_or_pd(_mm_and_pd(up, rise), _mm_andnot_pd(up, x));
    __m128d w = _mm_add_pd(W, _mm_mul_pd(_mm_sub_pd(v, W), av));
    const __m128d tinyRise = _mm_cmplt_pd(_mm_andnot_pd(sign, rise), limit);
    if (_mm_movemask_pd(_mm_or_pd(tinyRise, _mm_cmplt_pd(_mm_andnot_pd(sign, w), limit))))
        [[unlikely]] {
      // A state reached the flush level: the step again, with each flush where it belongs.
      rise = _mm_andnot_pd(tinyRise, rise);
      v = _mm_or_pd(_mm_and_pd(up, rise), _mm_andnot_pd(up, x));
      w = _mm_add_pd(W, _mm_mul_pd(_mm_sub_pd(v, W), av));
      w = _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, w), limit), w);
    }
    V = v;
    W = w;
    back2 = back1;
    back1 = _mm_cvtsd_f64(W);
    emit(n - 2, _mm_cvtsd_f64(_mm_unpackhi_pd(W, W)));
  }
  // The last two samples' stages 3 and 4, and the states back.
  void finish() {
    double s2 = _mm_cvtsd_f64(_mm_unpackhi_pd(V, V)), s3 = _mm_cvtsd_f64(_mm_unpackhi_pd(W, W));
    for (int n = count - 2; n < count; ++n) {
      s2 = releaseRise(n == count - 2 ? back2 : back1, s2, r);
      s3 = releaseSmooth(s2, s3, a);
      emit(n, s3);
    }
    g.s[0] = _mm_cvtsd_f64(V), g.s[1] = _mm_cvtsd_f64(W), g.s[2] = s2, g.s[3] = s3;
  }
};

}  // namespace

void CGlissEnvRelease::process(const double* in, double* out, int count) {
  if (count < 3) {
    const bool invert = params.invert;
    const double a = aA, r = aR;
    for (int i = 0; i < count; ++i) {
      s[0] = releaseRise(in[i], s[0], r);
      s[1] = releaseSmooth(s[0], s[1], a);
      s[2] = releaseRise(s[1], s[2], r);
      s[3] = releaseSmooth(s[2], s[3], a);
      out[i] = invert ? 1.0 - s[3] : s[3];
    }
    return;
  }
  CReleaseRun run(*this, in, out, count);
  for (int n = 2; n < count; ++n) run.step(n);
  run.finish();
}

void CGlissEnvRelease::processPair(CGlissEnvRelease& a, const double* inA, double* outA,
                                   CGlissEnvRelease& b, const double* inB, double* outB,
                                   int count) {
  if (count < 3) {
    a.process(inA, outA, count);
    b.process(inB, outB, count);
    return;
  }
  if (glissWideAvailable()) {
    glissReleasePairWide(a, inA, outA, b, inB, outB, count);
    return;
  }
  CReleaseRun runA(a, inA, outA, count), runB(b, inB, outB, count);
  for (int n = 2; n < count; ++n) {
    runA.step(n);
    runB.step(n);
  }
  runA.finish();
  runB.finish();
}

void CGlissEnvRelease::processFour(CGlissEnvRelease* const* g, const double* const* in,
                                   double* const* out, int count) {
  if (count >= 3 && glissWideAvailable()) {
    if (gliss512Available())
      glissReleaseFour512(g, in, out, count);
    else
      glissReleaseFourWide(g, in, out, count);
    return;
  }
  processPair(*g[0], in[0], out[0], *g[1], in[1], out[1], count);
  processPair(*g[2], in[2], out[2], *g[3], in[3], out[3], count);
}

void CGlissEnvRelease::processSix(CGlissEnvRelease* const* g, const double* const* in,
                                  double* const* out, int count) {
  if (count >= 3 && glissWideAvailable()) {
    if (gliss512Available())
      glissReleaseSix512(g, in, out, count);
    else
      glissReleaseSixWide(g, in, out, count);
    return;
  }
  if (count < 3) {
    for (int k = 0; k < 6; ++k) g[k]->process(in[k], out[k], count);
    return;
  }
  CReleaseRun r0(*g[0], in[0], out[0], count), r1(*g[1], in[1], out[1], count),
      r2(*g[2], in[2], out[2], count), r3(*g[3], in[3], out[3], count),
      r4(*g[4], in[4], out[4], count), r5(*g[5], in[5], out[5], count);
  for (int n = 2; n < count; ++n) {
    r0.step(n), r1.step(n), r2.step(n);
    r3.step(n), r4.step(n), r5.step(n);
  }
  r0.finish(), r1.finish(), r2.finish(), r3.finish(), r4.finish(), r5.finish();
}

void CGlissEnvSustain::setup(const CGlissEnvSusParams& p, double sampleRate) {
  params = p;
  a = onePoleCoeffForFreq(p.lpFreq, sampleRate);
  ready = true;
}

namespace {

template <bool Invert, bool Squared>
void sustain(CGlissEnvSustain& g, const double* in, double* out, int count) {
  const double d = g.params.dyn, a = g.a;
  double q = g.q, y = g.y;
  for (int i = 0; i < count; ++i) {
    const double x = Invert ? 1.0 - in[i] : in[i];
    const double delta = std::fabs(q - x);
    q = flushTiny(x);
    const double v = (1.0 - delta) * x;
    const double t = ((Squared ? v * v : v) - 1.0) * d + 1.0;
    y = y + ((t > kControlFloor ? t : kControlFloor) - y) * a;
    flushTinyState(y);
    out[i] = Invert ? 1.0 - y : y;
  }
  g.q = q;
  g.y = y;
}

// Two sustain gains side by side, lane 0 channel a and lane 1 channel b.
template <bool Invert, bool Squared>
void sustainPair(CGlissEnvSustain& ga, const double* inA, double* outA, CGlissEnvSustain& gb,
                 const double* inB, double* outB, int count) {
  const __m128d d = _mm_set_pd(gb.params.dyn, ga.params.dyn), a = _mm_set_pd(gb.a, ga.a);
  const __m128d one = _mm_set1_pd(1.0), floor = _mm_set1_pd(kControlFloor);
  const __m128d sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(kStateFlush);
  __m128d q = _mm_set_pd(gb.q, ga.q), y = _mm_set_pd(gb.y, ga.y);
  for (int i = 0; i < count; ++i) {
    const __m128d in = _mm_set_pd(inB[i], inA[i]);
    const __m128d x = Invert ? _mm_sub_pd(one, in) : in;
    const __m128d delta = _mm_andnot_pd(sign, _mm_sub_pd(q, x));
    q = _mm_andnot_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, x), limit), x);  // flushTiny
    const __m128d v = _mm_mul_pd(_mm_sub_pd(one, delta), x);
    const __m128d t = _mm_add_pd(_mm_mul_pd(_mm_sub_pd(Squared ? _mm_mul_pd(v, v) : v, one), d), one);
    y = _mm_add_pd(y, _mm_mul_pd(_mm_sub_pd(_mm_max_pd(t, floor), y), a));
    const __m128d tiny = _mm_cmplt_pd(_mm_andnot_pd(sign, y), limit);
    if (_mm_movemask_pd(tiny)) [[unlikely]]
      y = _mm_andnot_pd(tiny, y);
    const __m128d o = Invert ? _mm_sub_pd(one, y) : y;
    _mm_store_sd(outA + i, o);
    _mm_storeh_pd(outB + i, o);
  }
  _mm_store_sd(&ga.q, q);
  _mm_storeh_pd(&gb.q, q);
  _mm_store_sd(&ga.y, y);
  _mm_storeh_pd(&gb.y, y);
}

}  // namespace

bool CGlissEnvSustain::processPair(CGlissEnvSustain& a, const double* inA, double* outA,
                                   CGlissEnvSustain& b, const double* inB, double* outB,
                                   int count) {
  if (a.params.invert != b.params.invert || (a.params.type != 0) != (b.params.type != 0))
    return false;
  const bool sq = a.params.type != 0;
  if (a.params.invert)
    sq ? sustainPair<true, true>(a, inA, outA, b, inB, outB, count)
       : sustainPair<true, false>(a, inA, outA, b, inB, outB, count);
  else
    sq ? sustainPair<false, true>(a, inA, outA, b, inB, outB, count)
       : sustainPair<false, false>(a, inA, outA, b, inB, outB, count);
  return true;
}

bool CGlissEnvSustain::processWide(CGlissEnvSustain* const* g, const double* const* in,
                                   double* const* out, int lanes, int count) {
  if (lanes < 3 || lanes > 4 || !glissWideAvailable()) return false;
  for (int k = 1; k < lanes; ++k)
    if (g[k]->params.invert != g[0]->params.invert ||
        (g[k]->params.type != 0) != (g[0]->params.type != 0))
      return false;
  glissSustainWide(g, in, out, lanes, count);
  return true;
}

void CGlissEnvSustain::process(const double* in, double* out, int count) {
  const bool sq = params.type != 0;
  if (params.invert)
    sq ? sustain<true, true>(*this, in, out, count) : sustain<true, false>(*this, in, out, count);
  else
    sq ? sustain<false, true>(*this, in, out, count) : sustain<false, false>(*this, in, out, count);
}

}  // namespace zun
