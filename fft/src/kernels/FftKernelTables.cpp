// The kernel tables of every code variant: slot k holds the member of 2^k points.
// The 1- and 2-point members stand in both directions.

#include "kernels/FftKernels.h"

#define ZUN_REAL_TABLES                                                                  \
  constexpr FftKernel realFwd[6] = {fftReal1,    fftReal2,     fftFwdReal4,              \
                                    fftFwdReal8, fftFwdReal16, fftFwdReal32};            \
  constexpr FftKernelScaled realFwdScaled[6] = {fftReal1Scaled,     fftReal2Scaled,      \
                                                fftFwdReal4Scaled,  fftFwdReal8Scaled,   \
                                                fftFwdReal16Scaled, fftFwdReal32Scaled}; \
  constexpr FftKernel realInv[6] = {fftReal1,    fftReal2,     fftInvReal4,              \
                                    fftInvReal8, fftInvReal16, fftInvReal32};            \
  constexpr FftKernelScaled realInvScaled[6] = {fftReal1Scaled,     fftReal2Scaled,      \
                                                fftInvReal4Scaled,  fftInvReal8Scaled,   \
                                                fftInvReal16Scaled, fftInvReal32Scaled};

#define ZUN_CPLX_SLOTS_FWD fftCplx1, fftCplx2, fftFwdCplx4, fftFwdCplx8, fftFwdCplx16, fftFwdCplx32
#define ZUN_CPLX_SLOTS_FWD_SCALED                                                           \
  fftCplx1Scaled, fftCplx2Scaled, fftFwdCplx4Scaled, fftFwdCplx8Scaled, fftFwdCplx16Scaled, \
      fftFwdCplx32Scaled
#define ZUN_CPLX_SLOTS_INV fftCplx1, fftCplx2, fftInvCplx4, fftInvCplx8, fftInvCplx16, fftInvCplx32
#define ZUN_CPLX_SLOTS_INV_SCALED                                                           \
  fftCplx1Scaled, fftCplx2Scaled, fftInvCplx4Scaled, fftInvCplx8Scaled, fftInvCplx16Scaled, \
      fftInvCplx32Scaled

// The complex slots beyond 32 points that a register family adds.
#define ZUN_CPLX_EXTRA_FWD_Sse
#define ZUN_CPLX_EXTRA_FWD_SCALED_Sse
#define ZUN_CPLX_EXTRA_INV_Sse
#define ZUN_CPLX_EXTRA_INV_SCALED_Sse
#define ZUN_CPLX_EXTRA_FWD_Avx , fftFwdCplx64
#define ZUN_CPLX_EXTRA_FWD_SCALED_Avx , fftFwdCplx64Scaled
#define ZUN_CPLX_EXTRA_INV_Avx , fftInvCplx64
#define ZUN_CPLX_EXTRA_INV_SCALED_Avx , fftInvCplx64Scaled

#define ZUN_VARIANT_TABLES(index, ns, isa, family, unused)                          \
  namespace ns {                                                                    \
  namespace {                                                                       \
  ZUN_REAL_TABLES                                                                   \
  constexpr FftKernel cplxFwd[] = {ZUN_CPLX_SLOTS_FWD ZUN_CPLX_EXTRA_FWD_##family}; \
  constexpr FftKernelScaled cplxFwdScaled[] = {                                     \
      ZUN_CPLX_SLOTS_FWD_SCALED ZUN_CPLX_EXTRA_FWD_SCALED_##family};                \
  constexpr FftKernel cplxInv[] = {ZUN_CPLX_SLOTS_INV ZUN_CPLX_EXTRA_INV_##family}; \
  constexpr FftKernelScaled cplxInvScaled[] = {                                     \
      ZUN_CPLX_SLOTS_INV_SCALED ZUN_CPLX_EXTRA_INV_SCALED_##family};                \
  }                                                                                 \
  const CFftKernelTables fftKernelTables = {                                        \
      realFwd, realFwdScaled,                                                       \
      realInv, realInvScaled,                                                       \
      cplxFwd, cplxFwdScaled,                                                       \
      cplxInv, cplxInvScaled,                                                       \
      6,       static_cast<std::int32_t>(sizeof cplxFwd / sizeof cplxFwd[0])};      \
  }

namespace zun {

ZUN_FFT_VARIANT_LIST(ZUN_VARIANT_TABLES, )

const CFftKernelTables* fftGetKernelTables(std::int32_t variant) {
#define ZUN_TABLES_ROW(index, ns) &ns::fftKernelTables,
  static const CFftKernelTables* const tables[] = {ZUN_FFT_ROWS_PER_VARIANT(ZUN_TABLES_ROW)};
#undef ZUN_TABLES_ROW
  if (variant < 0 || variant >= static_cast<std::int32_t>(sizeof tables / sizeof tables[0]))
    return nullptr;
  return tables[variant];
}

}  // namespace zun
