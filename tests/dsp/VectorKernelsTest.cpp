#include "VectorKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace zun {
namespace {

// One element of the result as a plain loop computes it: i the index, out the output as
// it stands when element i is computed, in[0..3] = a, b, c, d.
using RefFn =
    std::function<double(int32_t i, const double* out, const double* const* in, double s)>;

double refMax(double a, double b) {
  return a > b ? a : b;
}
double refMin(double a, double b) {
  return a < b ? a : b;
}

struct CCase {
  const char* name;
  DCDAWKernelFn kernel;
  int inputs;  // buffer arguments after the output
  RefFn ref;
};

const CCase kCases[] = {
    {"Copy", kvecCopy, 1, [](int i, const double*, auto in, double) { return in[0][i]; }},
    {"AddScalar", kvecAddScalar, 1,
     [](int i, const double*, auto in, double s) { return in[0][i] + s; }},
    {"AddValueInPlace", kvecAddValueInPlace, 1,
     [](int i, const double* o, auto in, double) { return o[i] + in[0][0]; }},
    {"Add", kvecAdd, 2, [](int i, const double*, auto in, double) { return in[0][i] + in[1][i]; }},
    {"AddInPlace", kvecAddInPlace, 1,
     [](int i, const double* o, auto in, double) { return o[i] + in[0][i]; }},
    {"Add3", kvecAdd3, 3,
     [](int i, const double*, auto in, double) { return (in[1][i] + in[0][i]) + in[2][i]; }},
    {"Add4", kvecAdd4, 4,
     [](int i, const double*, auto in, double) {
       return ((in[1][i] + in[0][i]) + in[2][i]) + in[3][i];
     }},
    {"MulScalarAdd", kvecMulScalarAdd, 2,
     [](int i, const double*, auto in, double s) { return in[0][i] * s + in[1][i]; }},
    {"MulScalarAddInPlace", kvecMulScalarAddInPlace, 1,
     [](int i, const double* o, auto in, double s) { return o[i] + in[0][i] * s; }},
    {"Sub", kvecSub, 2, [](int i, const double*, auto in, double) { return in[0][i] - in[1][i]; }},
    {"Max", kvecMax, 2,
     [](int i, const double*, auto in, double) { return refMax(in[0][i], in[1][i]); }},
    {"MaxInPlace", kvecMaxInPlace, 1,
     [](int i, const double* o, auto in, double) { return in[0][i] > o[i] ? in[0][i] : o[i]; }},
    {"Max3", kvecMax3, 3,
     [](int i, const double*, auto in, double) {
       return refMax(refMax(in[0][i], in[1][i]), in[2][i]);
     }},
    {"Max4", kvecMax4, 4,
     [](int i, const double*, auto in, double) {
       return refMax(refMax(in[0][i], in[1][i]), refMax(in[2][i], in[3][i]));
     }},
    {"Min", kvecMin, 2,
     [](int i, const double*, auto in, double) { return refMin(in[0][i], in[1][i]); }},
    {"Min3", kvecMin3, 3,
     [](int i, const double*, auto in, double) {
       return refMin(refMin(in[0][i], in[1][i]), in[2][i]);
     }},
    {"Min4", kvecMin4, 4,
     [](int i, const double*, auto in, double) {
       return refMin(refMin(in[0][i], in[1][i]), refMin(in[2][i], in[3][i]));
     }},
    {"MixScalar", kvecMixScalar, 2,
     [](int i, const double*, auto in, double s) { return (in[0][i] - in[1][i]) * s + in[1][i]; }},
    {"MixWeights", kvecMixWeights, 3,
     [](int i, const double*, auto in, double) {
       return in[0][i] * in[2][0] + in[1][i] * in[2][1];
     }},
    {"Mix", kvecMix, 3,
     [](int i, const double*, auto in, double) {
       return (in[0][i] - in[1][i]) * in[2][i] + in[1][i];
     }},
    {"MixScaled", kvecMixScaled, 3,
     [](int i, const double*, auto in, double s) {
       return ((in[0][i] - in[1][i]) * in[2][i] + in[1][i]) * s;
     }},
    {"AddScale", kvecAddScale, 2,
     [](int i, const double*, auto in, double s) { return (in[0][i] + in[1][i]) * s; }},
    {"Add3Scale", kvecAdd3Scale, 3,
     [](int i, const double*, auto in, double s) {
       return ((in[1][i] + in[0][i]) + in[2][i]) * s;
     }},
    {"Scale", kvecScale, 1, [](int i, const double*, auto in, double s) { return in[0][i] * s; }},
    {"ScaleInPlace", kvecScaleInPlace, 0,
     [](int i, const double* o, auto, double s) { return o[i] * s; }},
    {"Mul", kvecMul, 2, [](int i, const double*, auto in, double) { return in[0][i] * in[1][i]; }},
    {"MulInPlace", kvecMulInPlace, 1,
     [](int i, const double* o, auto in, double) { return o[i] * in[0][i]; }},
    {"MulAddInPlace", kvecMulAddInPlace, 2,
     [](int i, const double* o, auto in, double) { return o[i] + in[1][i] * in[0][i]; }},
    {"Div", kvecDiv, 2, [](int i, const double*, auto in, double) { return in[0][i] / in[1][i]; }},
    {"Abs", kvecAbs, 1, [](int i, const double*, auto in, double) { return std::fabs(in[0][i]); }},
    {"Sqrt", kvecSqrt, 1,
     [](int i, const double*, auto in, double) { return std::sqrt(in[0][i]); }},
    {"Zero", kvecZero, 0, [](int, const double*, auto, double) { return 0.0; }},
    {"FillScalar", kvecFillScalar, 0, [](int, const double*, auto, double s) { return s; }},
    {"FillValue", kvecFillValue, 1, [](int, const double*, auto in, double) { return in[0][0]; }},
    {"Clamp", kvecClamp, 1,
     [](int i, const double*, auto in, double s) {
       const double a = in[0][i];
       if (!(s >= a)) return s;
       return a >= -s ? a : -s;
     }},
};

// The one NaN the processor itself produces: results that are NaN then have the same
// bits whichever operand the hardware propagates.
double defaultNaN() {
  const uint64_t bits = 0xFFF8000000000000ull;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

void fillArena(std::vector<double>& arena, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-4.0, 4.0);
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             defaultNaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             1e-310};
  for (double& v : arena) {
    const uint32_t pick = rng() % 10;
    v = pick < 2 ? specials[rng() % 8] : pick == 2 ? 0.5 : dist(rng);
  }
}

// Runs a case with the output at outOffset and input k at inOffsets[k] in one arena,
// against the plain loop on a copy; the whole arena must come out the same bits.
void check(const CCase& c, int32_t count, int32_t outOffset, const int32_t inOffsets[4], double s,
           uint32_t seed) {
  std::vector<double> arena(192);
  fillArena(arena, seed);
  std::vector<double> expected = arena;
  const double* refIn[4];
  for (int k = 0; k < 4; ++k) refIn[k] = expected.data() + inOffsets[k];
  double* refOut = expected.data() + outOffset;
  for (int32_t i = 0; i < count; ++i) refOut[i] = c.ref(i, refOut, refIn, s);

  CDCDAWKernelCall call;
  call.count = count;
  call.sampleRate = s;
  call.arg[0] = arena.data() + outOffset;
  for (int k = 0; k < 4; ++k) call.arg[k + 1] = arena.data() + inOffsets[k];
  c.kernel(&call);
  ASSERT_EQ(std::memcmp(arena.data(), expected.data(), arena.size() * sizeof(double)), 0)
      << c.name << ": count " << count << ", output at " << outOffset << ", a at " << inOffsets[0]
      << ", s " << s;
}

TEST(VectorKernels, VectorLoopGivesTheBitsOfThePlainLoop) {
  // Separate blocks, then the output on an input, just after it (closer than four
  // elements and farther), and just before it.
  const struct {
    int32_t out;
    int32_t in[4];
  } layouts[] = {{0, {40, 80, 120, 160}},  {40, {40, 80, 120, 160}}, {41, {40, 80, 120, 160}},
                 {43, {40, 80, 120, 160}}, {44, {40, 80, 120, 160}}, {47, {40, 80, 120, 160}},
                 {37, {40, 80, 120, 160}}, {81, {40, 80, 120, 160}}, {121, {40, 80, 120, 161}},
                 {41, {40, 41, 42, 39}}};
  uint32_t seed = 1;
  for (const CCase& c : kCases)
    for (const auto& layout : layouts)
      for (int32_t count = 0; count <= 23; ++count)
        for (double s : {0.5, -1.25, 1.0}) check(c, count, layout.out, layout.in, s, seed++);
}

TEST(VectorKernels, CountBelowOneLeavesTheOutputAlone) {
  const int32_t in[4] = {40, 80, 120, 160};
  for (const CCase& c : kCases)
    for (int32_t count : {0, -1, -1000}) check(c, count, 0, in, 2.0, 7);
}

TEST(VectorKernels, DocumentedValues) {
  double out[8];
  double a[8] = {2.0, -2.0, 0.5, defaultNaN(), -0.5, 1.0, -1.0, 3.0};
  CDCDAWKernelCall call;
  call.count = 8;
  call.sampleRate = 1.0;
  call.arg[0] = out;
  call.arg[1] = a;
  kvecClamp(&call);
  const double clamped[8] = {1.0, -1.0, 0.5, 1.0, -0.5, 1.0, -1.0, 1.0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], clamped[i]) << i;

  double b[8] = {7, 7, 7, 7, 7, 7, 7, 7};
  call.arg[2] = b;
  kvecMixScalar(&call);  // s = 1: a
  for (int i = 0; i < 8; ++i) {
    if (i == 3) continue;  // the NaN
    EXPECT_EQ(out[i], a[i]) << i;
  }
  call.sampleRate = 0.0;
  kvecMixScalar(&call);  // s = 0: b for every finite a
  for (int i = 0; i < 8; ++i) {
    if (i == 3) continue;
    EXPECT_EQ(out[i], 7.0) << i;
  }

  double zeros[4] = {0.0, 0.0, 0.0, 0.0};
  double negZeros[4] = {-0.0, -0.0, -0.0, -0.0};
  call.count = 4;
  call.arg[1] = zeros;
  call.arg[2] = negZeros;
  kvecMax(&call);  // equal values: b
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::signbit(out[i])) << i;
}

}  // namespace
}  // namespace zun
