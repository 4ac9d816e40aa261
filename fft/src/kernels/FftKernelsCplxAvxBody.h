// The fixed-size complex kernels of the 256-bit variants (AVX, never FMA): 1 to 64
// points. Compiled per variant by FftForEachVariant.h; no include guard on purpose.
//
// The 8- to 64-point members hold two complex values per 256-bit register and store
// X[k], X[k+1] together. The aligned path (both pointers 32-byte aligned) moves 32 bytes
// at a time, the other path 16 bytes into or out of each half; the arithmetic is the same.
// Their Scaled members multiply each input value as it is loaded. A value that needs no
// twiddle factor but shares a register with one that does goes through the general
// product with its trivial factor; for finite values that changes no value.

#if ZUN_FFT_AVX

#include "kernels/FftConstants.h"
#include "kernels/FftKernels.h"

#include <cstdint>
#include <immintrin.h>

// The kernel bodies are inlined into their members so that each member is one straight run.
#include "kernels/FftKernelsCplxMembersBody.h"

namespace zun::ZUN_FFT_NS {
namespace {

using namespace zun::fftk;
using V2 = __m128d;
using W = __m256d;

// Twiddle factor of exponent e in units of pi/32 (W64^e): for e = 16h + r,
// (cos r pi/32, sin r pi/32) for r <= 8, (sin (16-r) pi/32, cos (16-r) pi/32) above,
// then (c, s) -> (-s, c) h times. Only the stored constants are used.
struct CFactor {
  double c, s;
};

constexpr CFactor factor64(int e) {
  constexpr CFactor base[9] = {{1.0, 0.0},           {kCos1_32, kSin1_32}, {kCos1_16, kSin1_16},
                               {kCos3_32, kSin3_32}, {kCos1_8, kSin1_8},   {kCos5_32, kSin5_32},
                               {kCos3_16, kSin3_16}, {kCos7_32, kSin7_32}, {kSqrtHalf, kSqrtHalf}};
  const int h = e / 16, r = e % 16;
  CFactor f = r <= 8 ? base[r] : CFactor{base[16 - r].s, base[16 - r].c};
  for (int i = 0; i < h; ++i) f = CFactor{f.s == 0.0 ? 0.0 : -f.s, f.c};
  return f;
}

struct CFactorTable {
  CFactor f[64];
};

// Factors by the exponent of the transform itself: W64^e, and W32^e = W64^(2e).
constexpr CFactorTable makeFactors(int step) {
  CFactorTable t{};
  for (int e = 0; e < 64; ++e) t.f[e] = factor64((e * step) % 64);
  return t;
}

constexpr CFactorTable kF64 = makeFactors(1);
constexpr CFactorTable kF32 = makeFactors(2);

inline W add(W a, W b) {
  return _mm256_add_pd(a, b);
}
inline W sub(W a, W b) {
  return _mm256_sub_pd(a, b);
}
inline W mul(W a, W b) {
  return _mm256_mul_pd(a, b);
}
inline W pair(double v) {
  return _mm256_set1_pd(v);
}

template <bool aligned>
inline W ld(const double* p) {
  if constexpr (aligned)
    return _mm256_load_pd(p);
  else
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2), 1);
}

template <bool aligned>
inline void st(double* p, W v) {
  if constexpr (aligned) {
    _mm256_store_pd(p, v);
  } else {
    _mm_storeu_pd(p, _mm256_castpd256_pd128(v));
    _mm_storeu_pd(p + 2, _mm256_extractf128_pd(v, 1));
  }
}

// Loads two neighbouring complex values, times the scale when there is one.
template <bool aligned, bool scaled>
inline W ldS(const double* p, W sc) {
  if constexpr (scaled)
    return mul(ld<aligned>(p), sc);
  else
    return ld<aligned>(p);
}

inline W signMask() {
  return _mm256_set_pd(0.0, -0.0, 0.0, -0.0);
}

// -i*z (forward) or i*z (inverse) in each half: sign flip and lane exchange, exact.
template <bool inv>
inline W rot(W z) {
  if constexpr (inv)
    return _mm256_xor_pd(_mm256_permute_pd(z, 0x5), signMask());
  else
    return _mm256_permute_pd(_mm256_xor_pd(z, signMask()), 0x5);
}

// (c0, c0, c1, c1) and (s0, -s0, s1, -s1) for the two halves.
inline W cQuad(const CFactor& f0, const CFactor& f1) {
  return _mm256_set_pd(f1.c, f1.c, f0.c, f0.c);
}
inline W sQuad(const CFactor& f0, const CFactor& f1) {
  return _mm256_set_pd(-f1.s, f1.s, -f0.s, f0.s);
}

// General product of each half by c - i*s (forward) or c + i*s (inverse).
template <bool inv>
inline W twiddle(W z, const CFactor& f0, const CFactor& f1) {
  const W a = mul(z, cQuad(f0, f1));
  const W b = mul(_mm256_permute_pd(z, 0x5), sQuad(f0, f1));
  if constexpr (inv)
    return sub(a, b);
  else
    return add(a, b);
}

inline W lowHalves(W a, W b) {
  return _mm256_permute2f128_pd(a, b, 0x20);
}
inline W highHalves(W a, W b) {
  return _mm256_permute2f128_pd(a, b, 0x31);
}

// 4-point transform in each half.
template <bool inv>
inline void dft4(W x0, W x1, W x2, W x3, W* out) {
  const W a = add(x0, x2), b = sub(x0, x2);
  const W e = add(x1, x3), f = rot<inv>(sub(x1, x3));
  out[0] = add(a, e);
  out[1] = add(b, f);
  out[2] = sub(a, e);
  out[3] = sub(b, f);
}

// 8-point transform in each half.
using KVec = W;
#include "kernels/FftKernelsDft8Body.h"

// ---- 4 points: 16-byte moves on both paths, scale applied to the outputs ----

template <bool inv, bool scaled>
inline void cplx4(const double* src, double* dst, double scale) {
  V2 x[4];
#pragma GCC unroll 16
  for (int k = 0; k < 4; ++k) x[k] = _mm_loadu_pd(src + 2 * k);
  const V2 mask = _mm_set_pd(0.0, -0.0);
  const V2 a = _mm_add_pd(x[0], x[2]), b = _mm_sub_pd(x[0], x[2]);
  const V2 e = _mm_add_pd(x[1], x[3]);
  const V2 dd = _mm_sub_pd(x[1], x[3]);
  V2 f;
  if constexpr (inv) {
    f = _mm_xor_pd(_mm_shuffle_pd(dd, dd, 1), mask);
  } else {
    const V2 t = _mm_xor_pd(dd, mask);
    f = _mm_shuffle_pd(t, t, 1);
  }
  V2 X[4] = {_mm_add_pd(a, e), _mm_add_pd(b, f), _mm_sub_pd(a, e), _mm_sub_pd(b, f)};
  if constexpr (scaled) {
    const V2 sc = _mm_set1_pd(scale);
#pragma GCC unroll 16
    for (V2& v : X) v = _mm_mul_pd(v, sc);
  }
  for (int k = 0; k < 4; ++k) _mm_storeu_pd(dst + 2 * k, X[k]);
}

// ---- 8 points: decimation in time, 4-point transforms of the even and odd inputs side by side
// ----

template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx8(const double* src, double* dst, W sc) {
  W R[4];
#pragma GCC unroll 4
  for (int m = 0; m < 4; ++m) R[m] = ldS<aligned, scaled>(src + 4 * m, sc);  // (x[2m], x[2m+1])
  W F[4];
  dft4<inv>(R[0], R[1], R[2], R[3], F);  // (Ev[k], Od[k])
  const W ev01 = lowHalves(F[0], F[1]), od01 = highHalves(F[0], F[1]);
  const W ev23 = lowHalves(F[2], F[3]), od23 = highHalves(F[2], F[3]);
  const W t01 = twiddle<inv>(od01, kF64.f[0], kF64.f[8]);
  const W t23 = twiddle<inv>(od23, kF64.f[16], kF64.f[24]);
  st<aligned>(dst + 0, add(ev01, t01));
  st<aligned>(dst + 4, add(ev23, t23));
  st<aligned>(dst + 8, sub(ev01, t01));
  st<aligned>(dst + 12, sub(ev23, t23));
}

// ---- 16 points: 4 x 4, decimation in time ----

template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx16(const double* src, double* dst, W sc) {
  W L01[4], L23[4];
#pragma GCC unroll 4
  for (int m = 0; m < 4; ++m) {
    L01[m] = ldS<aligned, scaled>(src + 8 * m, sc);      // (x[4m], x[4m+1])
    L23[m] = ldS<aligned, scaled>(src + 8 * m + 4, sc);  // (x[4m+2], x[4m+3])
  }
  W A[4], B[4];  // A[j] = (Y[0][j], Y[1][j]), B[j] = (Y[2][j], Y[3][j])
  dft4<inv>(L01[0], L01[1], L01[2], L01[3], A);
  dft4<inv>(L23[0], L23[1], L23[2], L23[3], B);

  // Exponents g*j in units of 2pi/16, i.e. 4*g*j in units of pi/32.
  B[1] = twiddle<inv>(B[1], kF64.f[8], kF64.f[12]);
  B[2] = twiddle<inv>(B[2], kF64.f[16], kF64.f[24]);
  B[3] = twiddle<inv>(B[3], kF64.f[24], kF64.f[36]);
  const W y0a = lowHalves(A[0], A[1]), y1a = highHalves(A[0], A[1]);
  const W y0b = lowHalves(A[2], A[3]), y1b = highHalves(A[2], A[3]);
  const W t1a = twiddle<inv>(y1a, kF64.f[0], kF64.f[4]);
  const W t1b = twiddle<inv>(y1b, kF64.f[8], kF64.f[12]);
  const W t2a = lowHalves(B[0], B[1]), t3a = highHalves(B[0], B[1]);
  const W t2b = lowHalves(B[2], B[3]), t3b = highHalves(B[2], B[3]);

  W Xa[4], Xb[4];
  dft4<inv>(y0a, t1a, t2a, t3a, Xa);  // (X[4l], X[4l+1])
  dft4<inv>(y0b, t1b, t2b, t3b, Xb);  // (X[4l+2], X[4l+3])
#pragma GCC unroll 4
  for (int l = 0; l < 4; ++l) {
    st<aligned>(dst + 8 * l, Xa[l]);
    st<aligned>(dst + 8 * l + 4, Xb[l]);
  }
}

// ---- 32 points: 4 x 8, radix-4 pass on neighbouring butterflies, twiddles, 8-point pass ----

template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx32(const double* src, double* dst, W sc) {
  W Y[4][4];  // Y[g][h] = (y_g[2h], y_g[2h+1])
#pragma GCC unroll 4
  for (int h = 0; h < 4; ++h) {
    const double* p = src + 4 * h;
    const W x0 = ldS<aligned, scaled>(p, sc), x1 = ldS<aligned, scaled>(p + 16, sc);
    const W x2 = ldS<aligned, scaled>(p + 32, sc), x3 = ldS<aligned, scaled>(p + 48, sc);
    const W s = add(x0, x2), d = sub(x0, x2);
    const W u = add(x1, x3), v = rot<inv>(sub(x1, x3));
    Y[0][h] = add(s, u);
    Y[2][h] = sub(s, u);
    Y[1][h] = add(d, v);
    Y[3][h] = sub(d, v);
  }
  // n = 2..7: same-group pairs as they come.
#pragma GCC unroll 3
  for (int h = 1; h < 4; ++h) {
#pragma GCC unroll 3
    for (int g = 1; g < 4; ++g)
      Y[g][h] = twiddle<inv>(Y[g][h], kF32.f[g * 2 * h], kF32.f[g * (2 * h + 1)]);
  }
  // Pair group g with g+1 at the same n; n = 1 is twiddled in that layout.
  W G01[8], G23[8];
#pragma GCC unroll 4
  for (int h = 0; h < 4; ++h) {
    G01[2 * h] = lowHalves(Y[0][h], Y[1][h]);
    G01[2 * h + 1] = highHalves(Y[0][h], Y[1][h]);
    G23[2 * h] = lowHalves(Y[2][h], Y[3][h]);
    G23[2 * h + 1] = highHalves(Y[2][h], Y[3][h]);
  }
  G01[1] = twiddle<inv>(G01[1], kF32.f[0], kF32.f[1]);
  G23[1] = twiddle<inv>(G23[1], kF32.f[2], kF32.f[3]);

  W X01[8], X23[8];
  dft8<inv>(G01, X01);  // (X[4k], X[4k+1])
  dft8<inv>(G23, X23);  // (X[4k+2], X[4k+3])
#pragma GCC unroll 8
  for (int k = 0; k < 8; ++k) {
    st<aligned>(dst + 8 * k, X01[k]);
    st<aligned>(dst + 8 * k + 4, X23[k]);
  }
}

// ---- 64 points: 8 x 8 ----

template <bool inv, bool aligned, bool scaled>
ZUN_FFT_INLINE void cplx64(const double* src, double* dst, W sc) {
  // First pass: octets j1 and j1+1 side by side. Y[p][k1] = (Y[2p][k1], Y[2p+1][k1]).
  W Y[4][8];
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
    W u[8];
#pragma GCC unroll 8
    for (int m = 0; m < 8; ++m) u[m] = ldS<aligned, scaled>(src + 2 * (2 * p + 8 * m), sc);
    dft8<inv>(u, Y[p]);
  }
  // Octet pairs 2..7 are twiddled as they come (column 0 has exponent 0).
#pragma GCC unroll 3
  for (int p = 1; p < 4; ++p) {
#pragma GCC unroll 7
    for (int k1 = 1; k1 < 8; ++k1)
      Y[p][k1] = twiddle<inv>(Y[p][k1], kF64.f[2 * p * k1], kF64.f[(2 * p + 1) * k1]);
  }
  // Exchange 2 x 2 blocks of halves: T[j1][c] = (T[j1][2c], T[j1][2c+1]).
  W T[8][4];
#pragma GCC unroll 4
  for (int p = 0; p < 4; ++p) {
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c) {
      T[2 * p][c] = lowHalves(Y[p][2 * c], Y[p][2 * c + 1]);
      T[2 * p + 1][c] = highHalves(Y[p][2 * c], Y[p][2 * c + 1]);
    }
  }
  // Octet 1 is twiddled in the exchanged layout, Y[1][0] with its factor 1.
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) T[1][c] = twiddle<inv>(T[1][c], kF64.f[2 * c], kF64.f[2 * c + 1]);

    // Second pass: columns k1 and k1+1 side by side; X[k1 + 8 k2] lands in natural order.
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    W u[8], X[8];
#pragma GCC unroll 8
    for (int j1 = 0; j1 < 8; ++j1) u[j1] = T[j1][c];
    dft8<inv>(u, X);
#pragma GCC unroll 8
    for (int k2 = 0; k2 < 8; ++k2) st<aligned>(dst + 2 * (2 * c + 8 * k2), X[k2]);
  }
}

// The 8- to 64-point members take their aligned path when both pointers are 32-byte aligned.
inline bool bothAligned(const double* src, const double* dst) {
  return ((reinterpret_cast<std::uintptr_t>(src) | reinterpret_cast<std::uintptr_t>(dst)) & 31u) ==
         0;
}

using ScaleLanes = W;
inline W scaleLanes(double scale) {
  return _mm256_broadcast_sd(&scale);
}

}  // namespace

void fftFwdCplx4(const double* src, double* dst) {
  cplx4<false, false>(src, dst, 1.0);
}
void fftFwdCplx4Scaled(const double* src, double* dst, double scale) {
  cplx4<false, true>(src, dst, scale);
}
void fftInvCplx4(const double* src, double* dst) {
  cplx4<true, false>(src, dst, 1.0);
}
void fftInvCplx4Scaled(const double* src, double* dst, double scale) {
  cplx4<true, true>(src, dst, scale);
}

ZUN_KCPLX_MEMBERS(8)
ZUN_KCPLX_MEMBERS(16)
ZUN_KCPLX_MEMBERS(32)
ZUN_KCPLX_MEMBERS(64)

}  // namespace zun::ZUN_FFT_NS

#endif  // ZUN_FFT_AVX
