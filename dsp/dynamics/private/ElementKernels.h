#pragma once

// The element-wise kernels of one vector width: a table of plain functions, filled once for
// two-lane SSE2 (ElementKernels.cpp) and once per wider instruction set in a file built for it
// (ElementKernelsAvx.cpp, ElementKernelsAvx512.cpp). Every table gives the bits of the plain
// loop in increasing index; the public functions in SignalOps.h pick the widest the processor
// has.

#include <cstdint>

namespace zun {

struct CElementKernels {
  using Unary = void (*)(const double* a, double* out, int32_t count);
  using Binary = void (*)(const double* a, const double* b, double* out, int32_t count);
  using Scaled = void (*)(const double* a, double s, double* out, int32_t count);
  using Mix = void (*)(const double* a, const double* b, const double* w, double* out,
                       int32_t count);
  using MixScaled = void (*)(const double* a, const double* b, const double* w, double g,
                             double* out, int32_t count);
  using Many = void (*)(const double* const* in, double* out, int32_t count);
  using ManyScaled = void (*)(const double* const* in, double s, double* out, int32_t count);
  using AbsExtreme2 = void (*)(const double* a, const double* b, double* absA, double* absB,
                               double* out, int32_t count);
  using ScaleMix = void (*)(const double* a, double s, const double* b, const double* w, double g,
                            double* scaled, double* out, int32_t count);

  Unary abs;            // sign bit cleared
  Binary max, sub;      // a > b ? a : b; a - b
  Mix mix;              // (a - b) w + b
  MixScaled mixScaled;  // ((a - b) w + b) g
  Scaled scale;         // a s
  Scaled stuffZeros;    // out[2i] = a[i] s, out[2i + 1] = +0
  Unary takeEven;       // out[i] = a[2i]
  // Index n - 1 for n inputs. sum: in0 + in1 + ... from the left, square: the same with every
  // input but the first squared; the scaled forms multiply the sum by s.
  Many sum[4], sumSquares[4];
  ManyScaled sumScaled[4], sumSquaresScaled[4];
  // v = in0, then v = in_j > v ? in_j : v (< for the minimum) for j = 1 .. n - 1.
  Many runningMax[4], runningMin[4];
  // max(max(in0, in1), max(in2, in3)) where max(x, y) = x < y ? y : x (min: y < x ? y : x).
  Many pairMax4, pairMin4;
  // Two passes in one, each output what its own pass gives; the first pass's outputs stored
  // only where kept is 1. absExtreme2[min][kept]: absA = |a|, absB = |b|, out = runningMax of
  // (absA, absB) (runningMin where min is 1). scaleMix[gain][kept]: scaled = a s, then
  // out = (scaled - b) w + b, times g where gain is 1.
  AbsExtreme2 absExtreme2[2][2];
  ScaleMix scaleMix[2][2];
};

// The widest table the processor has, within the tests' cap (simdLevel, SimdLevel.h).
const CElementKernels& elementKernels();

const CElementKernels& elementKernelsSse2();
// Only where the processor has the instruction set (elementVectorBitsAvailable).
const CElementKernels& elementKernelsAvx();
const CElementKernels& elementKernelsAvx512();

}  // namespace zun
