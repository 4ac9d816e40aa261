#include "GlissEnv.h"

#include "DynamicsMath.h"

#include <cmath>

namespace zun {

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
  const double aA = g.aA, aR = g.aR, d = g.params.dyn;
  for (int i = 0; i < count; ++i) {
    const double X[2] = {main[i] * main[i], second[i] * second[i]};
    for (int j = 0; j < 2; ++j) {
      g.P[j] = flushTiny(g.P[j] + aR * (X[j] - g.P[j]));
      g.Q[j] = flushTiny(g.Q[j] + (X[j] > g.Q[j] ? aA : aR) * (X[j] - g.Q[j]));
    }
    const int sm = g.P[1] < g.P[0] ? 1 : 0;
    const int lg = 1 - sm;
    const double v = std::sqrt((g.Q[sm] * g.P[sm]) / ((g.Q[lg] + 1e-10) * (g.P[lg] + 1e-10)));
    double r = 1.0;
    if (UseBias) {
      g.bias = flushTiny(g.bias + (v - g.bias) * (v > g.bias ? g.bR : g.bA));
      r = g.bias;
    }
    if (Exponential) {
      out[i] = glissExpGain(2.0 * (r - v) * d);
    } else {
      const double y = (v - r) * d + 1.0;
      out[i] = y > kControlFloor ? y : kControlFloor;
    }
  }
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

void CGlissEnvRelease::setup(const CGlissEnvRlsParams& p, double sampleRate) {
  params = p;
  aA = onePoleCoeff(kTwoPi / (p.attack * p.timeMult * sampleRate));
  aR = onePoleCoeff(kTwoPi / (p.release * p.timeMult * sampleRate));
  ready = true;
}

void CGlissEnvRelease::process(const double* in, double* out, int count) {
  const bool invert = params.invert;
  for (int i = 0; i < count; ++i) {
    const double x = in[i];
    // A fall is taken at once, a rise is slowed by the release coefficient.
    s[0] = x > s[0] ? flushTiny(s[0] + (x - s[0]) * aR) : x;
    s[1] = flushTiny(s[1] + (s[0] - s[1]) * aA);
    s[2] = s[1] > s[2] ? flushTiny(s[2] + (s[1] - s[2]) * aR) : s[1];
    s[3] = flushTiny(s[3] + (s[2] - s[3]) * aA);
    out[i] = invert ? 1.0 - s[3] : s[3];
  }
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
  for (int i = 0; i < count; ++i) {
    const double x = Invert ? 1.0 - in[i] : in[i];
    const double delta = std::fabs(g.q - x);
    g.q = flushTiny(x);
    const double v = (1.0 - delta) * x;
    const double t = ((Squared ? v * v : v) - 1.0) * d + 1.0;
    g.y = flushTiny(g.y + ((t > kControlFloor ? t : kControlFloor) - g.y) * a);
    out[i] = Invert ? 1.0 - g.y : g.y;
  }
}

}  // namespace

void CGlissEnvSustain::process(const double* in, double* out, int count) {
  const bool sq = params.type != 0;
  if (params.invert)
    sq ? sustain<true, true>(*this, in, out, count) : sustain<true, false>(*this, in, out, count);
  else
    sq ? sustain<false, true>(*this, in, out, count) : sustain<false, false>(*this, in, out, count);
}

}  // namespace zun
