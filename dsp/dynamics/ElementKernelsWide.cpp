// Built with AVX (and nothing beyond it: no fused multiply-add): the element-wise kernels in
// 256-bit vectors, the body of ElementBody.h. Called only where the processor has AVX.

#include "ElementBody.h"

namespace zun {

const CElementKernels& elementKernelsAvx() {
  static constexpr CElementKernels table = CElementBody<4>::table();
  return table;
}

}  // namespace zun
