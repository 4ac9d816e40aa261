#include "AlphaEnvFollower.h"

#include "DynamicsMath.h"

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

// The follower's running values for one block, kept in registers: out may point anywhere, so
// writes through it would otherwise force them back to memory at every sample.
struct CRunning {
  double s[4];
  double prev;
  explicit CRunning(const CAlphaEnvFollower& f)
      : s{f.s[0], f.s[1], f.s[2], f.s[3]}, prev(f.prev) {}
  void store(CAlphaEnvFollower& f) const {
    for (int i = 0; i < 4; ++i) f.s[i] = s[i];
    f.prev = prev;
  }
};

template <bool Inverse>
inline double runStages(const CAlphaEnvFollower& f, CRunning& run, const StageCtx& k, double u) {
  double* s = run.s;
  const double* aA = f.attackCoeff;
  const double* aR = f.releaseCoeff;
  for (int i = 0; i < 4; ++i) {
    s[i] = Inverse ? stepInverse(k, u, s[i], aA[i], aR[i]) : stepNormal(k, u, s[i], aA[i], aR[i]);
    u = s[i];
  }
  const CAlphaEnvWeights& w = f.weights;
  return (w.w1 * s[0] + w.w2 * s[1] + w.w3 * s[2] + s[3]) * w.norm;
}

template <bool Inverse>
void followPlain(CAlphaEnvFollower& f, const StageCtx& k, const double* in, double* out,
                 int count) {
  CRunning run(f);
  for (int i = 0; i < count; ++i) out[i] = run.prev = runStages<Inverse>(f, run, k, in[i]);
  run.store(f);
}

template <bool Inverse>
void followRelative(CAlphaEnvFollower& f, const StageCtx& k, const double* in, double* out,
                    int count) {
  CRunning run(f);
  for (int i = 0; i < count; ++i) {
    const double p = run.prev;
    // The normal orientation adds the floor to p; the inverse one starts at p = 1 and is kept
    // off zero the same way once it decays.
    const double u = Inverse ? in[i] / relDivisor(p) : in[i] / (p + kControlFloor);
    const double y = runStages<Inverse>(f, run, k, u);
    out[i] = y * p;
    run.prev = flushTiny(y);
  }
  run.store(f);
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

inline double runCeiling(const CAlphaEnvFollower& f, CRunning& run, const StageCtx& k, double u,
                         double c) {
  double* s = run.s;
  s[0] = gatedStage(k, u, s[0], c, f.attackCoeff[0], f.releaseCoeff[0]);
  for (int i = 1; i < 4; ++i)
    s[i] = stepInverse(k, s[i - 1], s[i], f.attackCoeff[i], f.releaseCoeff[i]);
  const CAlphaEnvWeights& w = f.weights;
  return (w.w1 * s[0] + w.w2 * s[1] + w.w3 * s[2] + s[3]) * w.norm;
}

}  // namespace

void CAlphaEnvFollower::process(const double* in, double* out, int count) {
  const StageCtx k = {c0, c1, c2, c3, params.minRate};
  switch (kernel) {
    case kFollowPlain:
      if (params.inverse)
        followPlain<true>(*this, k, in, out, count);
      else
        followPlain<false>(*this, k, in, out, count);
      break;
    case kFollowRelative:
      followRelative<false>(*this, k, in, out, count);
      break;
    case kFollowRelativeInverse:
      followRelative<true>(*this, k, in, out, count);
      break;
  }
}

void CAlphaEnvFollower::processCeiling(const double* in, const double* ceiling, double* out,
                                       int count) {
  const StageCtx k = {c0, c1, c2, c3, params.minRate};
  CRunning run(*this);
  if (!params.feedback) {
    for (int i = 0; i < count; ++i) out[i] = run.prev = runCeiling(*this, run, k, in[i], ceiling[i]);
    run.store(*this);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const double p = run.prev;
    // Both inputs are taken relative to p; p is kept off zero (it starts at 0 with inverse off).
    const double inv = 1.0 / relDivisor(p);
    const double y = runCeiling(*this, run, k, in[i] * inv, ceiling[i] * inv);
    out[i] = y * p;
    run.prev = flushTiny(y);
  }
  run.store(*this);
}

}  // namespace zun
