#include "DivezStates.h"

namespace zun {
namespace {

template <int N>
void halfBandInit(CDCDAWKernelCall* call) {
  auto* s = static_cast<CHalfBandState<N>*>(call->arg[0]);
  const double* c = static_cast<const double*>(call->arg[1]);
  for (int i = 0; i < 2 * N; ++i) s->coefficients[i] = c[i];
  s->z = 0.0;
  for (auto& ring : s->rings)
    for (double& v : ring) v = 0.0;
  s->position = 3;
}

// Two chains of allpass sections (a + z^-2) / (1 + a z^-2) on the same input, the
// second one delayed by a sample; their average is a half-band low-pass.
template <int N>
void halfBandProcess(CDCDAWKernelCall* call) {
  double* out = static_cast<double*>(call->arg[0]);
  auto* s = static_cast<CHalfBandState<N>*>(call->arg[1]);
  const double* in = static_cast<const double*>(call->arg[2]);
  const int32_t count = call->count;
  const double* a = s->coefficients;
  const double* b = s->coefficients + N;
  double(*ringsA)[4] = s->rings;
  double(*ringsB)[4] = s->rings + (N + 1);
  double z = s->z;
  int32_t p = s->position;
  for (int32_t n = 0; n < count; ++n) {
    const int32_t w = (p + 2) & 3;
    double u = in[n];
    ringsA[0][w] = u;
    for (int k = 1; k <= N; ++k) {
      u = a[k - 1] * (u - ringsA[k][p]) + ringsA[k - 1][p];
      ringsA[k][w] = u;
    }
    out[n] = (u + z) * 0.5;
    double v = in[n];
    ringsB[0][w] = v;
    for (int k = 1; k <= N; ++k) {
      v = b[k - 1] * (v - ringsB[k][p]) + ringsB[k - 1][p];
      ringsB[k][w] = v;
    }
    z = v;
    p = (p + 3) & 3;
  }
  s->z = z;
  s->position = p;
}

}  // namespace

// Names carry the total coefficient count, 2n.
const CDCDAWKernelDesc kHalfBandKernelTable[17] = {{halfBandInit<1>, 2, 1, "DIVEZ_flthbf2i"},
                                                   {halfBandProcess<1>, 3, 3, "DIVEZ_flthbf2"},
                                                   {halfBandInit<2>, 2, 1, "DIVEZ_flthbf4i"},
                                                   {halfBandProcess<2>, 3, 3, "DIVEZ_flthbf4"},
                                                   {halfBandInit<3>, 2, 1, "DIVEZ_flthbf6i"},
                                                   {halfBandProcess<3>, 3, 3, "DIVEZ_flthbf6"},
                                                   {halfBandInit<4>, 2, 1, "DIVEZ_flthbf8i"},
                                                   {halfBandProcess<4>, 3, 3, "DIVEZ_flthbf8"},
                                                   {halfBandInit<5>, 2, 1, "DIVEZ_flthbf10i"},
                                                   {halfBandProcess<5>, 3, 3, "DIVEZ_flthbf10"},
                                                   {halfBandInit<6>, 2, 1, "DIVEZ_flthbf12i"},
                                                   {halfBandProcess<6>, 3, 3, "DIVEZ_flthbf12"},
                                                   {halfBandInit<7>, 2, 1, "DIVEZ_flthbf14i"},
                                                   {halfBandProcess<7>, 3, 3, "DIVEZ_flthbf14"},
                                                   {halfBandInit<8>, 2, 1, "DIVEZ_flthbf16i"},
                                                   {halfBandProcess<8>, 3, 3, "DIVEZ_flthbf16"},
                                                   {nullptr, 0, 0, nullptr}};

void divezHalfBandInit(int order, CDCDAWKernelCall* call) {
  if (order < 1 || order > 8) return;
  kHalfBandKernelTable[2 * (order - 1)].kernel(call);
}

void divezHalfBandProcess(int order, CDCDAWKernelCall* call) {
  if (order < 1 || order > 8) return;
  kHalfBandKernelTable[2 * (order - 1) + 1].kernel(call);
}

}  // namespace zun
