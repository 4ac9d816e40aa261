#include "CAudioFilterFIRLPGen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zun {
namespace {

constexpr double kInvPi = 0.3183098861837907;

}  // namespace

double besselI0(double x) {
  const double ax = std::fabs(x);
  if (ax < 3.75) {
    const double t = x / 3.75;
    const double y = t * t;
    return 1.0 + y * (3.5156229 +
                      y * (3.0899424 +
                           y * (1.2067492 + y * (0.2659732 + y * (0.0360768 + y * 0.0045813)))));
  }
  const double y = 3.75 / ax;
  return (std::exp(ax) / std::sqrt(ax)) *
         (0.39894228 +
          y * (0.01328592 +
               y * (0.00225319 +
                    y * (-0.00157565 +
                         y * (0.00916281 +
                              y * (-0.02057706 +
                                   y * (0.02635537 + y * (-0.01647633 + y * 0.00392377))))))));
}

double firKaiserWindow(CFIRDesign* d) {
  const int32_t i = d->windowIndex++;
  // A zero half-length has only the centre tap, whose weight is 1.
  const double t = (i == 0 ? 0.0 : double(i) / d->halfLengthReal) + d->windowOffset;
  const double r = 1.0 - t * t;
  if (r < 0.0) return 0.0;
  return besselI0(std::fabs(d->beta * std::sqrt(r))) / d->i0Beta;
}

void firDesignWindowedSinc(CFIRDesign* d, double* out, FIRWindowFn window) {
  d->sineValue = 0.0;
  d->sinePrevious = -std::sin(d->cutoff);
  d->sineMultiplier = 2.0 * std::cos(d->cutoff);
  auto advance = [d]() {
    const double next = d->sineMultiplier * d->sineValue - d->sinePrevious;
    d->sinePrevious = d->sineValue;
    d->sineValue = next;
  };
  advance();
  const int32_t M = d->halfLength;
  out[M] = d->cutoff * kInvPi * window(d);
  for (int32_t k = 1; k <= M; ++k) {
    const double s = d->sineValue;
    advance();
    const double h = s * kInvPi * window(d) / double(k);
    out[M + k] = h;
    out[M - k] = h;
  }
}

void CAudioFilterFIRLPGen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                                        CDCDAWContext*, double sampleRate) const {
  double length, freq, beta;
  if (!params || !params->lookup("length", &length) || !params->lookup("freq", &freq) ||
      !params->lookup("beta", &beta))
    return;
  CFIRDesign d;
  d.halfLengthReal = sampleRate * sampleRate * 0.125 * length / freq;
  // Computed in double and bounded before it becomes an integer: a NaN, a negative or
  // a huge half-length designs nothing.
  if (!(d.halfLengthReal >= 0.0) || d.halfLengthReal >= double(kMaxHalfLength) + 1.0) return;
  d.halfLength = int32_t(std::floor(d.halfLengthReal));
  d.taps = 2 * d.halfLength + 1;
  d.cutoff = 2.0 * std::numbers::pi * freq / sampleRate;
  d.beta = std::max(std::min(beta, 350.0), 1.0);
  d.i0Beta = besselI0(d.beta);
  CAudioFilterStage* stage = chain->appendStage();
  stage->b.setCount(d.taps);
  firDesignWindowedSinc(&d, stage->b.data(), firKaiserWindow);
  chain->latency += uint32_t(d.halfLength);
}

}  // namespace zun
