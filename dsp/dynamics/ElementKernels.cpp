// The two-lane table of the element-wise kernels and the choice of a table.

#include "ElementBody.h"
#include "SignalOps.h"
#include "SimdLevel.h"

namespace zun {

int elementVectorBitsAvailable() {
  const ESimd level = simdProcessorLevel();
  return level >= ESimd::avx512 ? 512 : level >= ESimd::avx ? 256 : 128;
}

const CElementKernels& elementKernelsSse2() {
  static constexpr CElementKernels table = CElementBody<2>::table();
  return table;
}

const CElementKernels& elementKernels() {
  const ESimd level = simdLevel();
  if (level >= ESimd::avx512) return elementKernelsAvx512();
  if (level >= ESimd::avx) return elementKernelsAvx();
  return elementKernelsSse2();
}

}  // namespace zun
