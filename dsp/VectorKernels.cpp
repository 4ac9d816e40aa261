#include "VectorKernels.h"

#include <emmintrin.h>

#include "LaneLoop.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zun {
namespace {

using lanes::lit;
using lanes::vabs;
using lanes::vmax;
using lanes::vmin;
using lanes::vsqrt;

inline double vclamp(double a, double s) {
  if (!(s >= a)) return s;
  return a >= -s ? a : -s;
}
inline __m128d vclamp(__m128d a, double s) {
  const __m128d sv = _mm_set1_pd(s);
  const __m128d ns = _mm_set1_pd(-s);
  const __m128d lower = _mm_cmpge_pd(a, ns);  // a >= -s
  const __m128d inner = _mm_or_pd(_mm_and_pd(lower, a), _mm_andnot_pd(lower, ns));
  const __m128d within = _mm_cmpge_pd(sv, a);  // s >= a (false for a NaN)
  return _mm_or_pd(_mm_and_pd(within, inner), _mm_andnot_pd(within, sv));
}

template <typename Op, typename... In>
void run(CDCDAWKernelCall* call, Op op, const In*... in) {
  lanes::laneLoop(static_cast<double*>(call->arg[0]), call->count, op, in...);
}

inline const double* A(CDCDAWKernelCall* c, int k) {
  return static_cast<const double*>(c->arg[k]);
}
inline const double* O(CDCDAWKernelCall* c) {
  return static_cast<const double*>(c->arg[0]);
}

// Whether p lies inside the output block (a value read from it would change while the
// loop runs).
inline bool insideOutput(CDCDAWKernelCall* c, const double* p) {
  const double* out = O(c);
  return p >= out && p < out + c->count;
}

}  // namespace

void kvecCopy(CDCDAWKernelCall* c) {
  run(
      c, [](auto a) { return a; }, A(c, 1));
}
void kvecAddScalar(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a) { return a + lit<decltype(a)>(s); }, A(c, 1));
}
void kvecAddValueInPlace(CDCDAWKernelCall* c) {
  if (c->count < 1) return;
  const double* a = A(c, 1);
  if (insideOutput(c, a)) {
    double* out = static_cast<double*>(c->arg[0]);
    for (int32_t i = 0; i < c->count; ++i) out[i] = out[i] + a[0];
    return;
  }
  const double v = a[0];
  run(
      c, [v](auto o) { return o + lit<decltype(o)>(v); }, O(c));
}
void kvecAdd(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b) { return a + b; }, A(c, 1), A(c, 2));
}
void kvecAddInPlace(CDCDAWKernelCall* c) {
  run(
      c, [](auto o, auto a) { return o + a; }, O(c), A(c, 1));
}
void kvecAdd3(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto d) { return (b + a) + d; }, A(c, 1), A(c, 2), A(c, 3));
}
void kvecAdd4(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto d, auto e) { return ((b + a) + d) + e; }, A(c, 1), A(c, 2),
      A(c, 3), A(c, 4));
}
void kvecMulScalarAdd(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a, auto b) { return a * lit<decltype(a)>(s) + b; }, A(c, 1), A(c, 2));
}
void kvecMulScalarAddInPlace(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto o, auto a) { return o + a * lit<decltype(a)>(s); }, O(c), A(c, 1));
}
void kvecSub(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b) { return a - b; }, A(c, 1), A(c, 2));
}
void kvecMax(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b) { return vmax(a, b); }, A(c, 1), A(c, 2));
}
void kvecMaxInPlace(CDCDAWKernelCall* c) {
  run(
      c, [](auto o, auto a) { return vmax(a, o); }, O(c), A(c, 1));
}
void kvecMax3(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto d) { return vmax(vmax(a, b), d); }, A(c, 1), A(c, 2), A(c, 3));
}
void kvecMax4(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto d, auto e) { return vmax(vmax(a, b), vmax(d, e)); }, A(c, 1),
      A(c, 2), A(c, 3), A(c, 4));
}
void kvecMin(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b) { return vmin(a, b); }, A(c, 1), A(c, 2));
}
void kvecMin3(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto d) { return vmin(vmin(a, b), d); }, A(c, 1), A(c, 2), A(c, 3));
}
void kvecMin4(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto d, auto e) { return vmin(vmin(a, b), vmin(d, e)); }, A(c, 1),
      A(c, 2), A(c, 3), A(c, 4));
}
void kvecMixScalar(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a, auto b) { return (a - b) * lit<decltype(a)>(s) + b; }, A(c, 1), A(c, 2));
}
void kvecMixWeights(CDCDAWKernelCall* c) {
  if (c->count < 1) return;
  const double* w = A(c, 3);
  if (insideOutput(c, w) || insideOutput(c, w + 1)) {
    double* out = static_cast<double*>(c->arg[0]);
    const double* a = A(c, 1);
    const double* b = A(c, 2);
    for (int32_t i = 0; i < c->count; ++i) out[i] = a[i] * w[0] + b[i] * w[1];
    return;
  }
  const double w0 = w[0], w1 = w[1];
  run(
      c,
      [w0, w1](auto a, auto b) {
        using T = decltype(a);
        return a * lit<T>(w0) + b * lit<T>(w1);
      },
      A(c, 1), A(c, 2));
}
void kvecMix(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b, auto m) { return (a - b) * m + b; }, A(c, 1), A(c, 2), A(c, 3));
}
void kvecMixScaled(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a, auto b, auto m) { return ((a - b) * m + b) * lit<decltype(a)>(s); }, A(c, 1),
      A(c, 2), A(c, 3));
}
void kvecAddScale(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a, auto b) { return (a + b) * lit<decltype(a)>(s); }, A(c, 1), A(c, 2));
}
void kvecAdd3Scale(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a, auto b, auto d) { return ((b + a) + d) * lit<decltype(a)>(s); }, A(c, 1),
      A(c, 2), A(c, 3));
}
void kvecScale(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a) { return a * lit<decltype(a)>(s); }, A(c, 1));
}
void kvecScaleInPlace(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto o) { return o * lit<decltype(o)>(s); }, O(c));
}
void kvecMul(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b) { return a * b; }, A(c, 1), A(c, 2));
}
void kvecMulInPlace(CDCDAWKernelCall* c) {
  run(
      c, [](auto o, auto a) { return o * a; }, O(c), A(c, 1));
}
void kvecMulAddInPlace(CDCDAWKernelCall* c) {
  run(
      c, [](auto o, auto a, auto b) { return o + b * a; }, O(c), A(c, 1), A(c, 2));
}
void kvecDiv(CDCDAWKernelCall* c) {
  run(
      c, [](auto a, auto b) { return a / b; }, A(c, 1), A(c, 2));
}
void kvecAbs(CDCDAWKernelCall* c) {
  run(
      c, [](auto a) { return vabs(a); }, A(c, 1));
}
void kvecSqrt(CDCDAWKernelCall* c) {
  run(
      c, [](auto a) { return vsqrt(a); }, A(c, 1));
}
void kvecZero(CDCDAWKernelCall* c) {
  if (c->count < 1) return;
  std::memset(c->arg[0], 0, size_t(c->count) * sizeof(double));
}
void kvecFillScalar(CDCDAWKernelCall* c) {
  if (c->count < 1) return;
  double* out = static_cast<double*>(c->arg[0]);
  const double s = c->sampleRate;
  for (int32_t i = 0; i < c->count; ++i) out[i] = s;
}
void kvecFillValue(CDCDAWKernelCall* c) {
  if (c->count < 1) return;
  const double* a = A(c, 1);
  double* out = static_cast<double*>(c->arg[0]);
  if (insideOutput(c, a)) {
    for (int32_t i = 0; i < c->count; ++i) out[i] = a[0];
    return;
  }
  const double v = a[0];
  for (int32_t i = 0; i < c->count; ++i) out[i] = v;
}
void kvecClamp(CDCDAWKernelCall* c) {
  const double s = c->sampleRate;
  run(
      c, [s](auto a) { return vclamp(a, s); }, A(c, 1));
}

}  // namespace zun
