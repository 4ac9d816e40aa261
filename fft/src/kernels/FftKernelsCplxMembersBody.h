// What every set of fixed-size complex kernels shares: the 1- and 2-point members (scalar,
// so every variant gives the same bits) and ZUN_KCPLX_MEMBERS(N), the four members of N
// points over the includer's body, in the includer's variant namespace. No include guard
// on purpose.
//
// ZUN_KCPLX_MEMBERS(N) expects, in the includer's namespace: the body
// cplxN<inv, aligned, scaled>(src, dst, sc), bothAligned(src, dst) (its aligned path
// applies), the register type ScaleLanes of sc and scaleLanes(scale) (scale in every lane).

#include "kernels/FftKernels.h"

namespace zun::ZUN_FFT_NS {

void fftCplx1(const double* src, double* dst) {
  // A plain 16-byte move: every bit pattern survives.
  __builtin_memcpy(dst, src, 2 * sizeof(double));
}

void fftCplx1Scaled(const double* src, double* dst, double scale) {
  const double re = src[0], im = src[1];
  dst[0] = scale * re;
  dst[1] = scale * im;
}

void fftCplx2(const double* src, double* dst) {
  const double r0 = src[0], i0 = src[1], r1 = src[2], i1 = src[3];
  dst[2] = r0 - r1;
  dst[3] = i0 - i1;
  dst[0] = r0 + r1;
  dst[1] = i0 + i1;
}

void fftCplx2Scaled(const double* src, double* dst, double scale) {
  const double r0 = src[0], i0 = src[1], r1 = src[2], i1 = src[3];
  dst[2] = (r0 - r1) * scale;
  dst[3] = (i0 - i1) * scale;
  dst[0] = (r0 + r1) * scale;
  dst[1] = (i0 + i1) * scale;
}

}  // namespace zun::ZUN_FFT_NS

#ifndef ZUN_KCPLX_MEMBERS
// One member: the body on its aligned or its unaligned path.
#define ZUN_KCPLX_RUN(N, inv, scaled, sc)     \
  if (bothAligned(src, dst))                  \
    cplx##N<inv, true, scaled>(src, dst, sc); \
  else                                        \
    cplx##N<inv, false, scaled>(src, dst, sc)

// The plain and the Scaled member of one direction (Fwd or Inv).
#define ZUN_KCPLX_DIRECTION(N, Dir, inv)                                         \
  void fft##Dir##Cplx##N(const double* src, double* dst) {                       \
    ZUN_KCPLX_RUN(N, inv, false, ScaleLanes{});                                  \
  }                                                                              \
  void fft##Dir##Cplx##N##Scaled(const double* src, double* dst, double scale) { \
    const ScaleLanes sc = scaleLanes(scale);                                     \
    ZUN_KCPLX_RUN(N, inv, true, sc);                                             \
  }

#define ZUN_KCPLX_MEMBERS(N) ZUN_KCPLX_DIRECTION(N, Fwd, false) ZUN_KCPLX_DIRECTION(N, Inv, true)
#endif
