#include "AlphaEnvFollower.h"

#include "AlphaEnvWide.h"
#include "DynamicsMath.h"
#include "SimdLevel.h"

#include <algorithm>
#include <cmath>

namespace zun {

namespace {

// Rate law of one direction: Fast r = 1, Normal r = smaller/larger, Slow r = 1 - smaller/larger
// with the time halved.
void rateLaw(std::int32_t mode, double k, double& c0, double& c1, double& kMode) {
  if (mode == kEnvModeFast) {
    c0 = 1.0, c1 = 0.0, kMode = k;
  } else if (mode == kEnvModeNormal) {
    c0 = 0.0, c1 = 1.0, kMode = k;
  } else {
    c0 = 1.0, c1 = -1.0, kMode = 0.5 * k;
  }
}

// Raised-cosine transition between neighbouring entries of a weight table.
double tableWeight(const double* table, int m, double phi) {
  const double a = table[m], b = table[m + 1];
  if (a == b) return a;
  return a > b ? 0.5 + 0.5 * std::cos(phi) : 0.5 - 0.5 * std::cos(phi);
}

struct StageCtx {
  double c0, c1, c2, c3, minRate;
};

// Normal orientation: the attack acts while the signal rises.
inline double stepNormal(const StageCtx& k, double u, double s, double aA, double aR) {
  double r, a;
  if (u >= s) {
    r = k.c0 + k.c1 * s / (u + kControlFloor);
    a = aA;
  } else {
    r = k.c2 + k.c3 * u / s;
    a = aR;
  }
  double y = s + std::max(r, k.minRate) * (u - s) * a;
  flushTinyState(y);
  return y;
}

// Inverse orientation: the attack acts while the signal falls.
inline double stepInverse(const StageCtx& k, double u, double s, double aA, double aR) {
  double r, a;
  if (u > s) {
    r = k.c2 + k.c3 * s / u;
    a = aR;
  } else {
    r = k.c0 + k.c1 * u / (s + kControlFloor);
    a = aA;
  }
  double y = s + std::max(r, k.minRate) * (u - s) * a;
  flushTinyState(y);
  return y;
}

// Divisor of the relative kernels: the previous output kept off zero, so that a follower that
// has decayed to 0 gives finite output instead of 0/0.
inline double relDivisor(double p) {
  return p > kControlFloor ? p : kControlFloor;
}

}  // namespace

bool alphaEnvWideAvailable() {
  return simdLevel() >= ESimd::avx;
}

bool alphaEnv512Available() {
  return simdLevel() >= ESimd::avx512;
}

CAlphaEnvWeights alphaEnvWeights(double punch) {
  static constexpr double kW1[6] = {1, 1, 1, 0, 0, 0};
  static constexpr double kW2[6] = {0, 1, 1, 1, 0, 0};
  static constexpr double kW3[6] = {0, 0, 1, 1, 1, 0};
  CAlphaEnvWeights w = {0.0, 0.0, 0.0, 1.0};
  const double x = 6.0 * punch - 0.5;
  if (x < 0.0) {
    w.w1 = 1.0;
  } else if (x < 5.0) {
    const double m = std::floor(x);
    const double phi = (x - m) * kPi;
    const int i = static_cast<int>(m);
    w.w1 = tableWeight(kW1, i, phi);
    w.w2 = tableWeight(kW2, i, phi);
    w.w3 = tableWeight(kW3, i, phi);
  }
  // x >= 5 (and a punch that is not a number) leaves stage 4 alone.
  w.norm = 1.0 / (w.w3 + 1.0 + (w.w2 + w.w1));
  return w;
}

void CAlphaEnvFollower::setup(const CAlphaEnvParams& p, double sampleRate) {
  params = p;
  const double k = p.feedback ? 2.0 : 1.0;
  double kA, kR;
  rateLaw(p.attackMode, k, c0, c1, kA);
  rateLaw(p.releaseMode, k, c2, c3, kR);
  static constexpr double kFraction[4] = {0.125, 0.25, 0.5, 1.0};
  for (int i = 0; i < 4; ++i) {
    const double thetaA = std::min(kPi, kTwoPi / (sampleRate * kA * p.attack * kFraction[i]));
    const double thetaR = kTwoPi / (sampleRate * kR * p.release * kFraction[i]);
    attackCoeff[i] = onePoleCoeff(thetaA);
    releaseCoeff[i] = onePoleCoeff(thetaR);
  }
  weights = alphaEnvWeights(p.punch);
  if (!p.feedback)
    kernel = kFollowPlain;
  else
    kernel = p.inverse ? kFollowRelativeInverse : kFollowRelative;
  ready = true;
}

void CAlphaEnvFollower::reset() {
  const double v = params.inverse ? 1.0 : 0.0;
  s[0] = s[1] = s[2] = s[3] = prev = v;
}

namespace {

// One follower's constants and running values for one block, kept in registers: out may point
// anywhere, so writes through it would otherwise force them back to memory at every sample.
struct CRunning {
  StageCtx k;
  double aA[4], aR[4];
  CAlphaEnvWeights w;
  double s[4];
  double prev;
  CRunning() = default;
  explicit CRunning(const CAlphaEnvFollower& f)
      : k{f.c0, f.c1, f.c2, f.c3, f.params.minRate},
        aA{f.attackCoeff[0], f.attackCoeff[1], f.attackCoeff[2], f.attackCoeff[3]},
        aR{f.releaseCoeff[0], f.releaseCoeff[1], f.releaseCoeff[2], f.releaseCoeff[3]},
        w(f.weights),
        s{f.s[0], f.s[1], f.s[2], f.s[3]},
        prev(f.prev) {}
  void store(CAlphaEnvFollower& f) const {
    for (int i = 0; i < 4; ++i) f.s[i] = s[i];
    f.prev = prev;
  }
};

template <bool Inverse>
[[gnu::always_inline]] inline double runStage(CRunning& run, int i, double u) {
  return Inverse ? stepInverse(run.k, u, run.s[i], run.aA[i], run.aR[i])
                 : stepNormal(run.k, u, run.s[i], run.aA[i], run.aR[i]);
}

template <bool Inverse>
[[gnu::always_inline]] inline double runStages(CRunning& run, double u) {
  double* s = run.s;
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) u = s[i] = runStage<Inverse>(run, i, u);
  const CAlphaEnvWeights& w = run.w;
  return (w.w1 * s[0] + w.w2 * s[1] + w.w3 * s[2] + s[3]) * w.norm;
}

// N followers of a relative kernel, each on its own input, their steps interleaved sample by
// sample: each sample's input waits for the previous output, so the chains overlap only across
// followers.
template <int N, bool Inverse>
void followRelative(CAlphaEnvFollower* const* f, const double* const* in, double* const* out,
                    int count) {
  CRunning run[N];
  const double* x[N];
  double* y[N];
  for (int j = 0; j < N; ++j) {
    run[j] = CRunning(*f[j]);
    x[j] = in[j];
    y[j] = out[j];
  }
  for (int i = 0; i < count; ++i)
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) {
      CRunning& r = run[j];
      const double p = r.prev;
      // The normal orientation adds the floor to p; the inverse one starts at p = 1 and is kept
      // off zero the same way once it decays.
      const double u = Inverse ? x[j][i] / relDivisor(p) : x[j][i] / (p + kControlFloor);
      const double v = runStages<Inverse>(r, u);
      y[j][i] = v * p;
      r.prev = flushTiny(v);
    }
  for (int j = 0; j < N; ++j) run[j].store(*f[j]);
}

// The plain kernels take each stage's input from the stage before at the same sample, so the
// stages run skewed: one pass steps stage 4 at sample t - 3, stage 3 at t - 2, stage 2 at t - 1
// and stage 1 at t, four independent steps the processor overlaps (in sample order, each stage's
// chain would fill its window long before the next sample could start). The output mix builds
// up stage by stage in the same order of sums, so every number is what the sample-by-sample
// loop gives.
struct CSkewed {
  CRunning run;
  double mix[3];  // partial mixes of the samples between stages 1-2, 2-3 and 3-4
};

template <bool Inverse>
[[gnu::always_inline]] inline void skewedPass(CSkewed& k, const double* x, double* y, int t,
                                              bool s1, bool s2, bool s3, bool s4) {
  CRunning& r = k.run;
  double* s = r.s;
  const CAlphaEnvWeights& w = r.w;
  if (s4) {
    s[3] = runStage<Inverse>(r, 3, s[2]);
    y[t - 3] = r.prev = (k.mix[2] + s[3]) * w.norm;
  }
  if (s3) {
    s[2] = runStage<Inverse>(r, 2, s[1]);
    k.mix[2] = k.mix[1] + w.w3 * s[2];
  }
  if (s2) {
    s[1] = runStage<Inverse>(r, 1, s[0]);
    k.mix[1] = k.mix[0] + w.w2 * s[1];
  }
  if (s1) {
    s[0] = runStage<Inverse>(r, 0, x[t]);
    k.mix[0] = w.w1 * s[0];
  }
}

// Pass t of N followers: stage 1 at sample t while t < count, ..., stage 4 at t - 3 while
// t - 3 < count (the first and the last three passes step only some stages).
template <int N, bool Inverse>
[[gnu::always_inline]] inline void skewedEdge(CSkewed* k, const double* const* x,
                                              double* const* y, int t, int count) {
  for (int j = 0; j < N; ++j)
    skewedPass<Inverse>(k[j], x[j], y[j], t, t < count, t >= 1 && t <= count,
                        t >= 2 && t <= count + 1, t >= 3);
}

// The full passes from `from` to count in the lanes of 256-bit operations (the same bits),
// follower j at pass t - lag[j].
template <int N, bool Inverse>
void skewedWide(CSkewed* k, const double* const* in, double* const* out, int from, int count,
                const int* lag) {
  CAlphaEnvLanes lanes[N];
  CAlphaEnvLanes* f[N];
  for (int j = 0; j < N; ++j) {
    const CRunning& r = k[j].run;
    CAlphaEnvLanes& l = lanes[j];
    for (int i = 0; i < 4; ++i) {
      l.s[i] = r.s[i];
      l.attackCoeff[i] = r.aA[i];
      l.releaseCoeff[i] = r.aR[i];
    }
    for (int i = 0; i < 3; ++i) l.mix[i] = k[j].mix[i];
    l.mix[3] = 0.0;
    l.weight[0] = r.w.w1, l.weight[1] = r.w.w2, l.weight[2] = r.w.w3, l.weight[3] = 1.0;
    l.c0 = r.k.c0, l.c1 = r.k.c1, l.c2 = r.k.c2, l.c3 = r.k.c3;
    l.minRate = r.k.minRate, l.norm = r.w.norm, l.prev = r.prev;
    f[j] = &l;
  }
  // Two followers a 512-bit vector halve the instructions of a pass.
  if (alphaEnv512Available())
    alphaEnvSkewedWide512(f, in, out, lag, N, Inverse, from, count);
  else
    alphaEnvSkewedWide(f, in, out, lag, N, Inverse, from, count);
  for (int j = 0; j < N; ++j) {
    for (int i = 0; i < 4; ++i) k[j].run.s[i] = lanes[j].s[i];
    for (int i = 0; i < 3; ++i) k[j].mix[i] = lanes[j].mix[i];
    k[j].run.prev = lanes[j].prev;
  }
}

// N followers of a plain kernel, stages skewed, the followers' passes interleaved.
template <int N, bool Inverse>
void followPlain(CAlphaEnvFollower* const* f, const double* const* in, double* const* out,
                 int count) {
  CSkewed k[N];
  for (int j = 0; j < N; ++j) {
    k[j].run = CRunning(*f[j]);
    k[j].mix[0] = k[j].mix[1] = k[j].mix[2] = 0.0;
  }
  int t = 0;
  for (; t < 3 && t < count + 3; ++t) skewedEdge<N, Inverse>(k, in, out, t, count);
  // One follower alone is bound by the latency of its stage steps, shorter in scalar
  // operations; two or more fill the vector's longer chain side by side.
  if (N >= 2 && t < count && alphaEnvWideAvailable()) {
    static constexpr int kNoLag[N] = {};
    skewedWide<N, Inverse>(k, in, out, 3, count, kNoLag);
    t = count;
  }
  for (; t < count; ++t)
#pragma GCC unroll 4
    for (int j = 0; j < N; ++j) skewedPass<Inverse>(k[j], in[j], out[j], t, true, true, true, true);
  for (; t < count + 3; ++t) skewedEdge<N, Inverse>(k, in, out, t, count);
  for (int j = 0; j < N; ++j) k[j].run.store(*f[j]);
}

// A chain of N plain followers: follower j steps pass t - lag[j], so that one fed by another's
// output (lag kChainLag, its input written kChainLag - 3 passes before) runs in the same loop.
template <int N, bool Inverse>
void followPlainChained(CAlphaEnvFollower* const* f, const double* const* in, double* const* out,
                        const int* lag, int count) {
  CSkewed k[N];
  for (int j = 0; j < N; ++j) {
    k[j].run = CRunning(*f[j]);
    k[j].mix[0] = k[j].mix[1] = k[j].mix[2] = 0.0;
  }
  // Pass t of the whole chain: each follower's own pass t - lag, the edges with some stages.
  const auto edge = [&](int t) {
    for (int j = 0; j < N; ++j) {
      const int tj = t - lag[j];
      if (tj >= 0 && tj < count + 3)
        skewedPass<Inverse>(k[j], in[j], out[j], tj, tj < count, tj >= 1 && tj <= count,
                            tj >= 2 && tj <= count + 1, tj >= 3);
    }
  };
  const int end = count + 3 + CAlphaEnvFollower::kChainLag;
  int t = 0;
  for (; t < 3 + CAlphaEnvFollower::kChainLag && t < end; ++t) edge(t);
  if (t < count) {
    skewedWide<N, Inverse>(k, in, out, t, count, lag);
    t = count;
  }
  for (; t < end; ++t) edge(t);
  for (int j = 0; j < N; ++j) k[j].run.store(*f[j]);
}

template <bool Inverse>
void followChainOf(CAlphaEnvFollower* const* f, const double* const* in, double* const* out,
                   const int* lag, int n, int count) {
  switch (n) {
    case 2:
      return followPlainChained<2, Inverse>(f, in, out, lag, count);
    case 3:
      return followPlainChained<3, Inverse>(f, in, out, lag, count);
    case 4:
      return followPlainChained<4, Inverse>(f, in, out, lag, count);
    case 5:
      return followPlainChained<5, Inverse>(f, in, out, lag, count);
    case 6:
      return followPlainChained<6, Inverse>(f, in, out, lag, count);
    case 7:
      return followPlainChained<7, Inverse>(f, in, out, lag, count);
    default:
      return followPlainChained<8, Inverse>(f, in, out, lag, count);
  }
}

template <int N>
void followRowOf(CAlphaEnvFollower::Kernel kernel, bool inverse, CAlphaEnvFollower* const* f,
                 const double* const* in, double* const* out, int count) {
  switch (kernel) {
    case CAlphaEnvFollower::kFollowPlain:
      if (inverse)
        followPlain<N, true>(f, in, out, count);
      else
        followPlain<N, false>(f, in, out, count);
      break;
    case CAlphaEnvFollower::kFollowRelative:
      followRelative<N, false>(f, in, out, count);
      break;
    case CAlphaEnvFollower::kFollowRelativeInverse:
      followRelative<N, true>(f, in, out, count);
      break;
  }
}

// Gated first stage of the two-input kernels: holds while the input rises above a state that
// already exceeds the ceiling.
inline double gatedStage(const StageCtx& k, double u, double s, double c, double aA, double aR) {
  double r, a;
  if (u <= s) {
    r = k.c0 + k.c1 * u / (s + kControlFloor);
    a = aA;
  } else if (s > c) {
    return s;
  } else {
    r = k.c2 + k.c3 * s / u;
    a = aR;
  }
  double y = s + std::max(r, k.minRate) * (u - s) * a;
  flushTinyState(y);
  return y;
}

inline double runCeiling(CRunning& run, double u, double c) {
  double* s = run.s;
  s[0] = gatedStage(run.k, u, s[0], c, run.aA[0], run.aR[0]);
  for (int i = 1; i < 4; ++i) s[i] = stepInverse(run.k, s[i - 1], s[i], run.aA[i], run.aR[i]);
  const CAlphaEnvWeights& w = run.w;
  return (w.w1 * s[0] + w.w2 * s[1] + w.w3 * s[2] + s[3]) * w.norm;
}

}  // namespace

void CAlphaEnvFollower::process(const double* in, double* out, int count) {
  CAlphaEnvFollower* self = this;
  followRowOf<1>(kernel, params.inverse, &self, &in, &out, count);
}

bool CAlphaEnvFollower::processGroup(CAlphaEnvFollower* const* f, const double* const* in,
                                     double* const* out, int n, int count) {
  if (n < 2 || n > 4) return false;
  for (int j = 1; j < n; ++j)
    if (f[j]->kernel != f[0]->kernel || f[j]->params.inverse != f[0]->params.inverse)
      return false;
  const Kernel kernel = f[0]->kernel;
  const bool inverse = f[0]->params.inverse;
  if (n == 2)
    followRowOf<2>(kernel, inverse, f, in, out, count);
  else if (n == 3)
    followRowOf<3>(kernel, inverse, f, in, out, count);
  else
    followRowOf<4>(kernel, inverse, f, in, out, count);
  return true;
}

bool CAlphaEnvFollower::processChain(CAlphaEnvFollower* const* f, const double* const* in,
                                     double* const* out, int nLead, const int* source, int n,
                                     int count) {
  if (n < 2 || n > kMaxChain || nLead < 1 || nLead >= n || !alphaEnvWideAvailable())
    return false;
  for (int j = 0; j < n; ++j)
    if (f[j]->kernel != kFollowPlain || f[j]->params.inverse != f[0]->params.inverse ||
        (j >= nLead && (source[j - nLead] < 0 || source[j - nLead] >= nLead)))
      return false;
  const double* x[kMaxChain];
  int lag[kMaxChain];
  for (int j = 0; j < n; ++j) {
    x[j] = j < nLead ? in[j] : out[source[j - nLead]];
    lag[j] = j < nLead ? 0 : kChainLag;
  }
  if (f[0]->params.inverse)
    followChainOf<true>(f, x, out, lag, n, count);
  else
    followChainOf<false>(f, x, out, lag, n, count);
  return true;
}

void CAlphaEnvFollower::processCeiling(const double* in, const double* ceiling, double* out,
                                       int count) {
  CRunning run(*this);
  if (!params.feedback) {
    for (int i = 0; i < count; ++i) out[i] = run.prev = runCeiling(run, in[i], ceiling[i]);
    run.store(*this);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const double p = run.prev;
    // Both inputs are taken relative to p; p is kept off zero (it starts at 0 with inverse off).
    const double inv = 1.0 / relDivisor(p);
    const double y = runCeiling(run, in[i] * inv, ceiling[i] * inv);
    out[i] = y * p;
    run.prev = flushTiny(y);
  }
  run.store(*this);
}

}  // namespace zun
