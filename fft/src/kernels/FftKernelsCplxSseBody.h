// Body of the fixed-size complex kernels of 1 to 32 points for the 128-bit variants
// (0 to 3), one complex value per register. Compiled per variant by FftForEachVariant.h;
// no include guard on purpose.
//
// Every member reads all its input before its first store, so dst may equal src. The
// aligned path (both pointers 16-byte aligned) uses aligned moves, the other path
// unaligned ones (any byte address); both run the same arithmetic. Scaled members multiply each
// output value just before its store.

#if !ZUN_FFT_AVX

#include "kernels/FftConstants.h"
#include "kernels/FftKernels.h"
#include "kernels/FftKernelsCplxMembersBody.h"

#include <cstdint>
#include <immintrin.h>

namespace zun::ZUN_FFT_NS {
namespace {

using namespace zun::fftk;
using V = __m128d;

template <bool aligned>
ZUN_FFT_INLINE V ld(const double* p) {
  if constexpr (aligned)
    return _mm_load_pd(p);
  else
    return _mm_loadu_pd(p);
}

template <bool aligned>
ZUN_FFT_INLINE void st(double* p, V v) {
  if constexpr (aligned) {
    _mm_store_pd(p, v);
  } else {
    _mm_storeu_pd(p, v);
  }
}

ZUN_FFT_INLINE V add(V a, V b) {
  return _mm_add_pd(a, b);
}
ZUN_FFT_INLINE V sub(V a, V b) {
  return _mm_sub_pd(a, b);
}
ZUN_FFT_INLINE V mul(V a, V b) {
  return _mm_mul_pd(a, b);
}
ZUN_FFT_INLINE V pair(double v) {
  return _mm_set1_pd(v);
}
ZUN_FFT_INLINE V lanes(double lo, double hi) {
  return _mm_set_pd(hi, lo);
}

// The rotation of the forward direction, -i*z = (im, -re), and of the inverse, i*z = (-im, re):
// a sign flip and a lane exchange, both exact.
template <bool inv>
ZUN_FFT_INLINE V rot(V z) {
  if constexpr (inv) {
    const V t = _mm_shuffle_pd(z, z, 1);
    return _mm_xor_pd(t, lanes(-0.0, 0.0));
  } else {
    const V t = _mm_xor_pd(z, lanes(-0.0, 0.0));
    return _mm_shuffle_pd(t, t, 1);
  }
}

// General product by c - i*s (forward) or c + i*s (inverse): two rounded lane-wise products
// and one sum per lane.
template <bool inv>
ZUN_FFT_INLINE V twiddle(V z, double c, double s) {
  const V a = mul(z, pair(c));
  const V b = mul(_mm_shuffle_pd(z, z, 1), lanes(s, -s));
  if constexpr (inv)
    return sub(a, b);
  else
    return add(a, b);
}

using KVec = V;
#include "kernels/FftKernelsDft8Body.h"

template <bool aligned, bool scaled>
ZUN_FFT_INLINE void storeAll(double* dst, const V* X, int n, V sc) {
#pragma GCC unroll 32
  for (int k = 0; k < n; ++k) {
    if constexpr (scaled)
      st<aligned>(dst + 2 * k, mul(X[k], sc));
    else
      st<aligned>(dst + 2 * k, X[k]);
  }
}

template <bool aligned>
ZUN_FFT_INLINE void loadAll(const double* src, V* x, int n) {
#pragma GCC unroll 32
  for (int k = 0; k < n; ++k) x[k] = ld<aligned>(src + 2 * k);
}

template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx4(const double* src, double* dst, V sc) {
  V x[4];
  loadAll<aligned>(src, x, 4);
  const V a = add(x[0], x[2]), b = sub(x[0], x[2]);
  const V e = add(x[1], x[3]), f = rot<inv>(sub(x[1], x[3]));
  const V X[4] = {add(a, e), add(b, f), sub(a, e), sub(b, f)};
  storeAll<aligned, scaled>(dst, X, 4, sc);
}

template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx8(const double* src, double* dst, V sc) {
  V x[8], X[8];
  loadAll<aligned>(src, x, 8);
  dft8<inv>(x, X);
  storeAll<aligned, scaled>(dst, X, 8, sc);
}

// 16 points, split radix: even outputs from the 8-point transform of the sums, odd outputs
// from twelve products by real constants.
template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx16(const double* src, double* dst, V sc) {
  V x[16];
  loadAll<aligned>(src, x, 16);
  V s[8], d[8];
#pragma GCC unroll 8
  for (int n = 0; n < 8; ++n) {
    s[n] = add(x[n], x[n + 8]);
    d[n] = sub(x[n], x[n + 8]);
  }
  V E8[8];
  dft8<inv>(s, E8);

  const V cp = pair(kCos1_8), sp = pair(kSin1_8), r = pair(kSqrtHalf);
  const V P1 = sub(mul(cp, d[1]), mul(sp, d[5]));
  const V Q1 = add(mul(sp, d[1]), mul(cp, d[5]));
  const V P3 = sub(mul(sp, d[3]), mul(cp, d[7]));
  const V Q3 = add(mul(cp, d[3]), mul(sp, d[7]));
  const V R = sub(mul(r, d[2]), mul(r, d[6]));
  const V T = add(mul(r, d[2]), mul(r, d[6]));
  const V d0R = add(d[0], R), d4T = add(d[4], T);
  const V e0R = sub(d[0], R), Td4 = sub(T, d[4]);
  const V P13 = add(P1, P3), Q13 = add(Q1, Q3);
  const V P31 = sub(P3, P1), Q31 = sub(Q3, Q1);
  const V A = add(d0R, P13), B = rot<inv>(add(d4T, Q13));
  const V H = sub(d0R, P13), J = rot<inv>(sub(d4T, Q13));
  const V K = add(e0R, Q31), G = rot<inv>(add(Td4, P31));
  const V F = sub(e0R, Q31), E = rot<inv>(sub(P31, Td4));

  V X[16];
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) X[2 * k] = E8[k];
  X[1] = add(A, B);
  X[15] = sub(A, B);
  X[9] = add(H, J);
  X[7] = sub(H, J);
  X[5] = sub(K, G);
  X[11] = add(K, G);
  X[3] = sub(F, E);
  X[13] = add(F, E);
  storeAll<aligned, scaled>(dst, X, 16, sc);
}

// 32 points = 4 x 8: radix-4 pass, twiddle pass, four 8-point transforms.
template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx32(const double* src, double* dst, V sc) {
  V x[32];
  loadAll<aligned>(src, x, 32);
  V y[4][8];
#pragma GCC unroll 8
  for (int n = 0; n < 8; ++n) {
    const V s = add(x[n], x[n + 16]), d = sub(x[n], x[n + 16]);
    const V u = add(x[n + 8], x[n + 24]), v = rot<inv>(sub(x[n + 8], x[n + 24]));
    y[0][n] = add(s, u);
    y[2][n] = sub(s, u);
    y[1][n] = add(d, v);
    y[3][n] = sub(d, v);
  }

  y[1][1] = twiddle<inv>(y[1][1], kCos1_16, kSin1_16);
  y[1][2] = twiddle<inv>(y[1][2], kCos1_8, kSin1_8);
  y[1][3] = twiddle<inv>(y[1][3], kCos3_16, kSin3_16);
  y[1][4] = twiddle<inv>(y[1][4], kSqrtHalf, kSqrtHalf);
  y[1][5] = twiddle<inv>(y[1][5], kSin3_16, kCos3_16);
  y[1][6] = twiddle<inv>(y[1][6], kSin1_8, kCos1_8);
  y[1][7] = twiddle<inv>(y[1][7], kSin1_16, kCos1_16);
  y[2][1] = twiddle<inv>(y[2][1], kCos1_8, kSin1_8);
  y[2][2] = twiddle<inv>(y[2][2], kSqrtHalf, kSqrtHalf);
  y[2][3] = twiddle<inv>(y[2][3], kSin1_8, kCos1_8);
  y[2][4] = rot<inv>(y[2][4]);
  y[2][5] = twiddle<inv>(y[2][5], -kSin1_8, kCos1_8);
  y[2][6] = twiddle<inv>(y[2][6], -kSqrtHalf, kSqrtHalf);
  y[2][7] = twiddle<inv>(y[2][7], -kCos1_8, kSin1_8);
  y[3][1] = twiddle<inv>(y[3][1], kCos3_16, kSin3_16);
  y[3][2] = twiddle<inv>(y[3][2], kSin1_8, kCos1_8);
  y[3][3] = twiddle<inv>(y[3][3], -kSin1_16, kCos1_16);
  y[3][4] = twiddle<inv>(y[3][4], -kSqrtHalf, kSqrtHalf);
  y[3][5] = twiddle<inv>(y[3][5], -kCos1_16, kSin1_16);
  y[3][6] = twiddle<inv>(y[3][6], -kCos1_8, -kSin1_8);
  y[3][7] = twiddle<inv>(y[3][7], -kSin3_16, -kCos3_16);

  V X[32];
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) {
    V o[8];
    dft8<inv>(y[g], o);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) X[g + 4 * k] = o[k];
  }
  storeAll<aligned, scaled>(dst, X, 32, sc);
}

ZUN_FFT_INLINE bool bothAligned(const double* src, const double* dst) {
  return ((reinterpret_cast<std::uintptr_t>(src) | reinterpret_cast<std::uintptr_t>(dst)) & 15u) ==
         0;
}

// The scale in both lanes.
using ScaleLanes = V;
ZUN_FFT_INLINE V scaleLanes(double scale) {
#if ZUN_FFT_SSE3
  return _mm_movedup_pd(_mm_set_sd(scale));
#else
  // Without SSE3: an unpack of the low lane, the same bits as the duplicating move.
  const V s = _mm_set_sd(scale);
  return _mm_unpacklo_pd(s, s);
#endif
}

}  // namespace

ZUN_KCPLX_MEMBERS(4)
ZUN_KCPLX_MEMBERS(8)
ZUN_KCPLX_MEMBERS(16)
ZUN_KCPLX_MEMBERS(32)

}  // namespace zun::ZUN_FFT_NS

#endif  // !ZUN_FFT_AVX
