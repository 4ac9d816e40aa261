#include <cmath>
#include <numbers>

#include "DivezStates.h"

namespace zun {
namespace {

void startGlide(CFirstOrderState* s) {
  const double x = std::numbers::pi / double(s->length);
  s->glide = 0.5;
  s->previousGlide = 0.5 * std::sin(std::numbers::pi / 2 - x);
  s->glideMultiplier = 2.0 * std::cos(x);
  s->remaining = s->length;
}

enum class EOutput { kLowPass, kHighPass, kHighPassGain };

template <EOutput Output>
void firstOrderProcess(CDCDAWKernelCall* call) {
  double* out = static_cast<double*>(call->arg[0]);
  CFirstOrderState* s = static_cast<CFirstOrderState*>(call->arg[1]);
  const double* in = static_cast<const double*>(call->arg[2]);
  const int32_t count = call->count;
  double y1 = s->y1;
  double g = s->glide, gPrev = s->previousGlide;
  int32_t remaining = s->remaining;
  for (int32_t n = 0; n < count; ++n) {
    const double x = in[n];
    const double k = remaining ? (0.5 + g) * s->k + (0.5 - g) * s->targetK : s->k;
    const double lp = y1 + k * (x - y1);
    y1 = lp;
    if constexpr (Output == EOutput::kLowPass) {
      out[n] = lp;
    } else if constexpr (Output == EOutput::kHighPass) {
      out[n] = x - lp;
    } else {
      const double r = remaining ? (0.5 + g) * s->r + (0.5 - g) * s->targetR : s->r;
      out[n] = r * (x - lp);
    }
    if (!remaining) continue;
    const double gNext = s->glideMultiplier * g - gPrev;
    gPrev = g;
    g = gNext;
    if (--remaining == 0) {
      s->k = s->targetK;
      if constexpr (Output == EOutput::kHighPassGain) s->r = s->targetR;
      if (s->isQueued) {
        s->targetK = s->queuedK;
        s->targetR = s->queuedR;
        s->isQueued = 0;
        startGlide(s);
        g = s->glide;
        gPrev = s->previousGlide;
        remaining = s->remaining;
      }
    }
  }
  s->y1 = y1;
  s->glide = g;
  s->previousGlide = gPrev;
  s->remaining = remaining;
}

}  // namespace

// Coefficient vector: b0, b1, a1; the kernels read b1 and a1 only.
void divezFirstOrderInit(CDCDAWKernelCall* call) {
  CFirstOrderState* s = static_cast<CFirstOrderState*>(call->arg[0]);
  const double* c = static_cast<const double*>(call->arg[1]);
  s->k = c[2] + 1.0;
  s->r = c[1] / c[2];
  s->y1 = 0.0;
  s->remaining = 0;
  s->isQueued = 0;
  const double length = call->sampleRate * 0.015;
  s->length = int32_t(length >= 0 ? std::floor(length + 0.5) : -std::floor(0.5 - length));
}

void divezFirstOrderUpdate(CDCDAWKernelCall* call) {
  CFirstOrderState* s = static_cast<CFirstOrderState*>(call->arg[0]);
  const double* c = static_cast<const double*>(call->arg[1]);
  const double k = c[2] + 1.0;
  const double r = c[1] / c[2];
  if (s->remaining != 0) {
    s->queuedK = k;
    s->queuedR = r;
    s->isQueued = 1;
    return;
  }
  if (s->length < 1) {
    // Too low a rate for any glide: the new coefficients apply at once.
    s->k = k;
    s->r = r;
    return;
  }
  s->targetK = k;
  s->targetR = r;
  startGlide(s);
}

void divezLowPass1(CDCDAWKernelCall* call) {
  firstOrderProcess<EOutput::kLowPass>(call);
}
void divezHighPass1(CDCDAWKernelCall* call) {
  firstOrderProcess<EOutput::kHighPass>(call);
}
void divezHighPass1Gain(CDCDAWKernelCall* call) {
  firstOrderProcess<EOutput::kHighPassGain>(call);
}

}  // namespace zun
