// The kernel tables of every code variant: slot k holds the member of 2^k points.
// The 1- and 2-point members stand in both directions.

#include "FftKernels.h"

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

#define ZUN_SSE_VARIANT_TABLES                                              \
  namespace {                                                               \
  ZUN_REAL_TABLES                                                           \
  constexpr FftKernel cplxFwd[6] = {ZUN_CPLX_SLOTS_FWD};                    \
  constexpr FftKernelScaled cplxFwdScaled[6] = {ZUN_CPLX_SLOTS_FWD_SCALED}; \
  constexpr FftKernel cplxInv[6] = {ZUN_CPLX_SLOTS_INV};                    \
  constexpr FftKernelScaled cplxInvScaled[6] = {ZUN_CPLX_SLOTS_INV_SCALED}; \
  }                                                                         \
  const CFftKernelTables fftKernelTables = {realFwd, realFwdScaled,         \
                                            realInv, realInvScaled,         \
                                            cplxFwd, cplxFwdScaled,         \
                                            cplxInv, cplxInvScaled,         \
                                            6,       6};

namespace zun {

namespace v0 {
ZUN_SSE_VARIANT_TABLES
}
namespace v1 {
ZUN_SSE_VARIANT_TABLES
}
namespace v2 {
ZUN_SSE_VARIANT_TABLES
}
namespace v3 {
ZUN_SSE_VARIANT_TABLES
}

namespace v4 {
namespace {
ZUN_REAL_TABLES
constexpr FftKernel cplxFwd[7] = {ZUN_CPLX_SLOTS_FWD, fftFwdCplx64};
constexpr FftKernelScaled cplxFwdScaled[7] = {ZUN_CPLX_SLOTS_FWD_SCALED, fftFwdCplx64Scaled};
constexpr FftKernel cplxInv[7] = {ZUN_CPLX_SLOTS_INV, fftInvCplx64};
constexpr FftKernelScaled cplxInvScaled[7] = {ZUN_CPLX_SLOTS_INV_SCALED, fftInvCplx64Scaled};
}  // namespace
const CFftKernelTables fftKernelTables = {realFwd, realFwdScaled,
                                          realInv, realInvScaled,
                                          cplxFwd, cplxFwdScaled,
                                          cplxInv, cplxInvScaled,
                                          6,       7};
}  // namespace v4

const CFftKernelTables* fftGetKernelTables(std::int32_t variant) {
  switch (variant) {
    case 0:
      return &v0::fftKernelTables;
    case 1:
      return &v1::fftKernelTables;
    case 2:
      return &v2::fftKernelTables;
    case 3:
      return &v3::fftKernelTables;
    case 4:
      return &v4::fftKernelTables;
    default:
      return nullptr;
  }
}

}  // namespace zun
