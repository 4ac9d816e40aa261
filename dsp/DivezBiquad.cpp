#include <cmath>
#include <numbers>

#include "DivezStates.h"

namespace zun {
namespace {

// Starts a crossfade of state->length samples towards state->target.
void startFade(CBiquadState* s) {
  const double x = std::numbers::pi / double(s->length);
  s->fade = 0.5;
  s->previousFade = 0.5 * std::sin(std::numbers::pi / 2 - x);
  s->fadeMultiplier = 2.0 * std::cos(x);
  s->remaining = s->length;
  s->b[0] = s->a[0];
  s->b[1] = s->a[1];
}

void loadCoefficients(double* dst, const double* c) {
  dst[0] = c[0];
  dst[1] = c[1];
  dst[2] = c[2];
  dst[3] = -c[3];
  dst[4] = -c[4];
}

// Numerators of the process kernels; the shaped ones rely on the generator's
// coefficient shape and skip the multiplications it makes redundant.
struct CGeneral {
  static double out(const double* c, double w, double w1, double w2) {
    return c[0] * w + c[1] * w1 + c[2] * w2;
  }
};
struct CLowPass {
  static double out(const double* c, double w, double w1, double w2) {
    return c[0] * (w + 2.0 * w1 + w2);
  }
};
struct CHighPass {
  static double out(const double* c, double w, double w1, double w2) {
    return c[0] * (w - 2.0 * w1 + w2);
  }
};
struct CBandPass {
  static double out(const double* c, double w, double, double w2) { return c[0] * (w - w2); }
};
struct CNotch {
  static double out(const double* c, double w, double w1, double w2) {
    return c[0] * (w + w2) + c[1] * w1;
  }
};

template <typename Shape>
void biquadProcess(CDCDAWKernelCall* call) {
  double* out = static_cast<double*>(call->arg[0]);
  CBiquadState* s = static_cast<CBiquadState*>(call->arg[1]);
  const double* in = static_cast<const double*>(call->arg[2]);
  const int32_t count = call->count;
  double a1 = s->a[0], a2 = s->a[1];
  double b1 = s->b[0], b2 = s->b[1];
  double g = s->fade, gPrev = s->previousFade;
  int32_t remaining = s->remaining;
  for (int32_t n = 0; n < count; ++n) {
    const double x = in[n];
    const double* c = s->current;
    if (remaining <= 0) {
      const double w = x + c[3] * a1 + c[4] * a2;
      out[n] = Shape::out(c, w, a1, a2);
      a2 = a1;
      a1 = w;
      continue;
    }
    const double u = 0.5 - g;
    const double v = 0.5 + g;
    double m[5];
    for (int i = 0; i < 5; ++i) m[i] = v * c[i] + u * s->target[i];
    const double wA = x + m[3] * a1 + m[4] * a2;
    const double yA = Shape::out(m, wA, a1, a2);
    const double wB = x + c[3] * b1 + c[4] * b2;
    const double yB = Shape::out(c, wB, b1, b2);
    out[n] = u * yA + v * yB;
    a2 = a1;
    a1 = wA;
    b2 = b1;
    b1 = wB;
    const double gNext = s->fadeMultiplier * g - gPrev;
    gPrev = g;
    g = gNext;
    if (--remaining == 0) {
      for (int i = 0; i < 5; ++i) s->current[i] = s->target[i];
      if (s->isQueued) {
        for (int i = 0; i < 5; ++i) s->target[i] = s->queued[i];
        s->isQueued = 0;
        s->a[0] = a1;
        s->a[1] = a2;
        startFade(s);
        b1 = s->b[0];
        b2 = s->b[1];
        g = s->fade;
        gPrev = s->previousFade;
        remaining = s->remaining;
      }
    }
  }
  s->a[0] = a1;
  s->a[1] = a2;
  s->b[0] = b1;
  s->b[1] = b2;
  s->fade = g;
  s->previousFade = gPrev;
  s->remaining = remaining;
}

}  // namespace

void divezBiquadInit(CDCDAWKernelCall* call) {
  CBiquadState* s = static_cast<CBiquadState*>(call->arg[0]);
  const double* c = static_cast<const double*>(call->arg[1]);
  loadCoefficients(s->current, c);
  s->a[0] = s->a[1] = s->b[0] = s->b[1] = 0.0;
  s->remaining = 0;
  s->isQueued = 0;
  const double length = call->sampleRate * 0.025;
  s->length = int32_t(length >= 0 ? std::floor(length + 0.5) : -std::floor(0.5 - length));
}

void divezBiquadUpdate(CDCDAWKernelCall* call) {
  CBiquadState* s = static_cast<CBiquadState*>(call->arg[0]);
  const double* c = static_cast<const double*>(call->arg[1]);
  if (s->remaining != 0) {
    loadCoefficients(s->queued, c);
    s->isQueued = 1;
    return;
  }
  if (s->length < 1) {
    // Too low a rate for any crossfade: the new set applies at once rather than never.
    loadCoefficients(s->current, c);
    return;
  }
  loadCoefficients(s->target, c);
  startFade(s);
}

void divezBiquadCommon(CDCDAWKernelCall* call) {
  biquadProcess<CGeneral>(call);
}
void divezBiquadLowPass(CDCDAWKernelCall* call) {
  biquadProcess<CLowPass>(call);
}
void divezBiquadHighPass(CDCDAWKernelCall* call) {
  biquadProcess<CHighPass>(call);
}
void divezBiquadBandPass(CDCDAWKernelCall* call) {
  biquadProcess<CBandPass>(call);
}
void divezBiquadNotch(CDCDAWKernelCall* call) {
  biquadProcess<CNotch>(call);
}

}  // namespace zun
