#include "SimdLevel.h"

namespace zun {

ESimd simdProcessorLevel() {
#if defined(__x86_64__) || defined(__i386__)
  // The compiler's checks include the system's support of the wider registers.
  static const ESimd level = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                                     __builtin_cpu_supports("avx512vl")
                                 ? ESimd::avx512
                             : __builtin_cpu_supports("avx")   ? ESimd::avx
                             : __builtin_cpu_supports("ssse3") ? ESimd::ssse3
                                                               : ESimd::base;
  return level;
#else
  return ESimd::base;
#endif
}

}  // namespace zun
