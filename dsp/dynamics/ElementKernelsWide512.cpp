// Built with AVX-512F, with -ffp-contract=off (no fused multiply-add): the element-wise kernels in
// 512-bit vectors, the body of ElementBody.h. Called only where the processor has AVX-512F.

#include "ElementBody.h"

namespace zun {

const CElementKernels& elementKernelsAvx512() {
  static constexpr CElementKernels table = CElementBody<8>::table();
  return table;
}

}  // namespace zun
