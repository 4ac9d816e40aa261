// The lane types that the templated FFT passes are written over, compiled per variant:
// a transform body includes this once, inside its variant's region and namespace, so
// every member is built for that variant's instruction set. No include guard on purpose.

#include "dispatch/FftSimd.h"

#include <immintrin.h>

namespace zun::ZUN_FFT_NS {
namespace {

// The vector of W doubles: double, __m128d or __m256d (the last two may alias doubles).
template <int W>
struct CVecOf;
template <>
struct CVecOf<1> {
  using Type = double;
};
template <>
struct CVecOf<2> {
  using Type = __m128d;
};
template <>
struct CVecOf<4> {
  using Type = __m256d;
};

// A lane type of the templated passes. All three vector types take the ordinary
// arithmetic operators, so one definition serves every width; each variant compiles it
// for its own instruction set. Loads and stores are aligned.
template <int Width>
struct CLaneOf {
  using V = typename CVecOf<Width>::Type;
  static constexpr int W = Width;
  static ZUN_FFT_INLINE V add(V a, V b) { return a + b; }
  static ZUN_FFT_INLINE V sub(V a, V b) { return a - b; }
  static ZUN_FFT_INLINE V mul(V a, V b) { return a * b; }
  static ZUN_FFT_INLINE V set1(double v) {
    if constexpr (Width == 1) {
      return v;
    } else {
      V r{};
      for (int i = 0; i < Width; ++i) r[i] = v;
      return r;
    }
  }
  static ZUN_FFT_INLINE V load(const double* p) { return *reinterpret_cast<const V*>(p); }
  static ZUN_FFT_INLINE void store(double* p, V v) { *reinterpret_cast<V*>(p) = v; }
};

// The library's one complex type: one value (CLaneOf<1>), or W values of a lane type
// held split by parts, W real parts in re and the W imaginary parts in im.
template <class L>
struct CCx {
  typename L::V re, im;
};

}  // namespace
}  // namespace zun::ZUN_FFT_NS
