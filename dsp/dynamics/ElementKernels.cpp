// The two-lane table of the element-wise kernels and the choice of a table.

#include "ElementBody.h"
#include "SignalOps.h"

namespace zun {

int elementVectorBitsAvailable() {
  // The compiler's checks include the system's support of the wider registers.
  static const int bits = __builtin_cpu_supports("avx512f") ? 512
                          : __builtin_cpu_supports("avx")   ? 256
                                                            : 128;
  return bits;
}

const CElementKernels& elementKernelsSse2() {
  static constexpr CElementKernels table = CElementBody<2>::table();
  return table;
}

const CElementKernels& elementKernels() {
  const int limit = elementVectorBitsLimit;
  const int bits = elementVectorBitsAvailable();
  if (bits >= 512 && limit >= 512) return elementKernelsAvx512();
  if (bits >= 256 && limit >= 256) return elementKernelsAvx();
  return elementKernelsSse2();
}

}  // namespace zun
