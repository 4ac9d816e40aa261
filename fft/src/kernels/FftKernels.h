#pragma once

// Fixed-size transform kernels: straight-line real FFTs of 1 to 32 samples and complex
// FFTs of 1 to 32 points (64 points in variant 4), one member per size, direction and
// scaling, in every code variant (each in its namespace, see dispatch/FftVariants.h).
//
// Real kernels: a forward member turns N real samples into the packed spectrum
// [X0, X(N/2), Re X1, Im X1, ...]; an inverse member turns a packed spectrum into N real
// values, unnormalised (inverse after forward gives N*x). The 1- and 2-point members
// serve both directions.
//
// Complex kernels: N interleaved (re, im) values in natural order in and out;
// forward exp(-2 pi i nk/N), inverse exp(+2 pi i nk/N), unnormalised.
//
// Every member: no argument checks, no state, no allocation; it reads only its N source
// values and writes only its N destination values; dst may equal src (same bits as out of
// place); partially overlapping arrays are not supported. A Scaled member returns its
// plain twin's result multiplied by scale.

#include "dispatch/FftVariants.h"

#include <cstdint>

namespace zun {

using FftKernel = void (*)(const double* src, double* dst);
using FftKernelScaled = void (*)(const double* src, double* dst, double scale);

// The eight kernel tables of one code variant; slot k holds the member of 2^k points.
struct CFftKernelTables {
  const FftKernel* realFwd;  // slots 0..5
  const FftKernelScaled* realFwdScaled;
  const FftKernel* realInv;
  const FftKernelScaled* realInvScaled;
  const FftKernel* cplxFwd;  // slots 0..cplxSlots-1
  const FftKernelScaled* cplxFwdScaled;
  const FftKernel* cplxInv;
  const FftKernelScaled* cplxInvScaled;
  std::int32_t realSlots;  // 6
  std::int32_t cplxSlots;  // 6, or 7 in variant 4
};

// Tables of a variant (0 to 4); null for any other value.
const CFftKernelTables* fftGetKernelTables(std::int32_t variant);

#define ZUN_FFT_KERNEL_MEMBERS(family)                                   \
  void fftReal1(const double* src, double* dst);                         \
  void fftReal1Scaled(const double* src, double* dst, double scale);     \
  void fftReal2(const double* src, double* dst);                         \
  void fftReal2Scaled(const double* src, double* dst, double scale);     \
  void fftFwdReal4(const double* src, double* dst);                      \
  void fftFwdReal4Scaled(const double* src, double* dst, double scale);  \
  void fftInvReal4(const double* src, double* dst);                      \
  void fftInvReal4Scaled(const double* src, double* dst, double scale);  \
  void fftFwdReal8(const double* src, double* dst);                      \
  void fftFwdReal8Scaled(const double* src, double* dst, double scale);  \
  void fftInvReal8(const double* src, double* dst);                      \
  void fftInvReal8Scaled(const double* src, double* dst, double scale);  \
  void fftFwdReal16(const double* src, double* dst);                     \
  void fftFwdReal16Scaled(const double* src, double* dst, double scale); \
  void fftInvReal16(const double* src, double* dst);                     \
  void fftInvReal16Scaled(const double* src, double* dst, double scale); \
  void fftFwdReal32(const double* src, double* dst);                     \
  void fftFwdReal32Scaled(const double* src, double* dst, double scale); \
  void fftInvReal32(const double* src, double* dst);                     \
  void fftInvReal32Scaled(const double* src, double* dst, double scale); \
                                                                         \
  void fftCplx1(const double* src, double* dst);                         \
  void fftCplx1Scaled(const double* src, double* dst, double scale);     \
  void fftCplx2(const double* src, double* dst);                         \
  void fftCplx2Scaled(const double* src, double* dst, double scale);     \
  void fftFwdCplx4(const double* src, double* dst);                      \
  void fftFwdCplx4Scaled(const double* src, double* dst, double scale);  \
  void fftInvCplx4(const double* src, double* dst);                      \
  void fftInvCplx4Scaled(const double* src, double* dst, double scale);  \
  void fftFwdCplx8(const double* src, double* dst);                      \
  void fftFwdCplx8Scaled(const double* src, double* dst, double scale);  \
  void fftInvCplx8(const double* src, double* dst);                      \
  void fftInvCplx8Scaled(const double* src, double* dst, double scale);  \
  void fftFwdCplx16(const double* src, double* dst);                     \
  void fftFwdCplx16Scaled(const double* src, double* dst, double scale); \
  void fftInvCplx16(const double* src, double* dst);                     \
  void fftInvCplx16Scaled(const double* src, double* dst, double scale); \
  void fftFwdCplx32(const double* src, double* dst);                     \
  void fftFwdCplx32Scaled(const double* src, double* dst, double scale); \
  void fftInvCplx32(const double* src, double* dst);                     \
  void fftInvCplx32Scaled(const double* src, double* dst, double scale); \
                                                                         \
  /* This variant's tables, for its own real FFT. */                     \
  extern const CFftKernelTables fftKernelTables;                         \
  ZUN_FFT_KERNEL_MEMBERS_##family

#define ZUN_FFT_KERNEL_MEMBERS_Sse
// The 256-bit kernels also have 64 complex points.
#define ZUN_FFT_KERNEL_MEMBERS_Avx                                       \
  void fftFwdCplx64(const double* src, double* dst);                     \
  void fftFwdCplx64Scaled(const double* src, double* dst, double scale); \
  void fftInvCplx64(const double* src, double* dst);                     \
  void fftInvCplx64Scaled(const double* src, double* dst, double scale);

// Variant 0 has its own copy (baseline x86-64, no SSE3) with the arithmetic of variant 1,
// so it runs on every processor and gives variant 1's bits.
ZUN_FFT_DECLARE_PER_VARIANT(ZUN_FFT_KERNEL_MEMBERS)

}  // namespace zun
