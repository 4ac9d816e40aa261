// Body of the fixed-size real kernels, compiled once per code variant: the includer
// defines ZUN_FFT_NS (the variant's namespace) and (its target attribute).
// Scalar double arithmetic only, so every variant gives the same bits; the brackets
// follow the fixed rounding order of each size. No include guard on purpose.

#include "kernels/FftConstants.h"
#include "kernels/FftKernels.h"

#include "dispatch/FftLanesBody.h"

namespace zun::ZUN_FFT_NS {
namespace {

using namespace zun::fftk;

using CScalarLane = CLaneOf<1>;

// The forward rotation of the pair (x, y): (c x - s y, -s x - c y).
ZUN_FFT_INLINE CCx<CScalarLane> rotFwd(double x, double y, double c, double s) {
  return CCx<CScalarLane>{c * x - s * y, -s * x - c * y};
}

// The inverse rotation of v by (c, s): (c re - s im, c im + s re).
ZUN_FFT_INLINE CCx<CScalarLane> rotInv(const CCx<CScalarLane>& v, double c, double s) {
  return CCx<CScalarLane>{c * v.re - s * v.im, c * v.im + s * v.re};
}

// 4-point complex DFT, forward (-i) or inverse (+i): out = {X0, X1, X2, X3}.
template <bool inv>
ZUN_FFT_INLINE void dft4(const CCx<CScalarLane>& x0, const CCx<CScalarLane>& x1,
                         const CCx<CScalarLane>& x2, const CCx<CScalarLane>& x3,
                         CCx<CScalarLane>* out) {
  const CCx<CScalarLane> s02{x0.re + x2.re, x0.im + x2.im}, s13{x1.re + x3.re, x1.im + x3.im};
  const CCx<CScalarLane> m02{x0.re - x2.re, x0.im - x2.im}, m13{x1.re - x3.re, x1.im - x3.im};
  out[0] = CCx<CScalarLane>{s02.re + s13.re, s02.im + s13.im};
  out[2] = CCx<CScalarLane>{s02.re - s13.re, s02.im - s13.im};
  if constexpr (inv) {
    out[1] = CCx<CScalarLane>{m02.re - m13.im, m02.im + m13.re};  // m02 + i m13
    out[3] = CCx<CScalarLane>{m02.re + m13.im, m02.im - m13.re};
  } else {
    out[1] = CCx<CScalarLane>{m02.re + m13.im, m02.im - m13.re};  // m02 - i m13
    out[3] = CCx<CScalarLane>{m02.re - m13.im, m02.im + m13.re};
  }
}

// First stage of the forward members: s[n] = x[n] + x[n+half], d[n] = x[n] - x[n+half],
// each then times the scale in the Scaled members.
template <bool scaled, int half>
ZUN_FFT_INLINE void fwdFirstStage(const double* src, double* s, double* d, double scale) {
#pragma GCC unroll 16
  for (int n = 0; n < half; ++n) {
    s[n] = src[n] + src[n + half];
    d[n] = src[n] - src[n + half];
    if constexpr (scaled) {
      s[n] *= scale;
      d[n] *= scale;
    }
  }
}

// First-stage values of the inverse members of n points from the packed spectrum:
// A = X0 + X(n/2), B = X0 - X(n/2), C = 2 R(n/4), D = 2 I(n/4), and for k = 1 .. n/4-1
// sr = R_k + R_(n/2-k), di = I_k - I_(n/2-k), dr = R_k - R_(n/2-k), si = I_k + I_(n/2-k)
// (index 0 zero); each then times the scale in the Scaled members.
struct CInvStage {
  double A, B, C, D;
};

template <bool scaled, int n>
ZUN_FFT_INLINE CInvStage invFirstStage(const double* src, double* sr, double* di, double* dr,
                                       double* si, double scale) {
  constexpr int half = n / 2;
  CInvStage v{src[0] + src[1], src[0] - src[1], src[half] + src[half],
              src[half + 1] + src[half + 1]};
  sr[0] = di[0] = dr[0] = si[0] = 0.0;
#pragma GCC unroll 16
  for (int k = 1; k < n / 4; ++k) {
    const double Rk = src[2 * k], Ik = src[2 * k + 1];
    const double Rm = src[2 * (half - k)], Im = src[2 * (half - k) + 1];
    sr[k] = Rk + Rm;
    di[k] = Ik - Im;
    dr[k] = Rk - Rm;
    si[k] = Ik + Im;
    if constexpr (scaled) {
      sr[k] *= scale;
      di[k] *= scale;
      dr[k] *= scale;
      si[k] *= scale;
    }
  }
  if constexpr (scaled) {
    v.A *= scale;
    v.B *= scale;
    v.C *= scale;
    v.D *= scale;
  }
  return v;
}

// Forward 16-point arithmetic after its first stage: s[n] = y[n] + y[n+8], d[n] = y[n] - y[n+8].
// splitZ2 forms the 45-degree value from two separate products (the even half of 32 points).
template <bool splitZ2>
ZUN_FFT_INLINE void fwd16Core(const double* s, const double* d, double* out) {
  const double e0 = s[0] + s[4];
  const double e1 = s[2] + s[6];
  const double f0 = s[0] - s[4];
  const double f1 = s[2] - s[6];
  const double s15 = s[1] + s[5];
  const double s37 = s[3] + s[7];
  const double g = s15 + s37;
  const double p1 = kSqrtHalf * (s[1] - s[5]);
  const double p3 = -kSqrtHalf * (s[3] - s[7]);
  const double pSum = p1 + p3;
  const double pDif = p3 - p1;

  const double z0r = d[0], z0i = -d[4];
  const CCx<CScalarLane> z1 = rotFwd(d[1], d[5], kCos1_8, kSin1_8);
  const double z1r = z1.re, z1i = z1.im;
  double z2r, z2i;
  if constexpr (splitZ2) {
    const double q2 = kSqrtHalf * d[2];
    const double q6 = -kSqrtHalf * d[6];
    z2r = q2 + q6;
    z2i = q6 - q2;
  } else {
    z2r = kSqrtHalf * (d[2] - d[6]);
    z2i = -kSqrtHalf * (d[2] + d[6]);
  }
  const CCx<CScalarLane> z3 = rotFwd(d[3], d[7], kSin1_8, kCos1_8);
  const double z3r = z3.re, z3i = z3.im;

  const double ar = z0r + z2r, ai = z0i + z2i;
  const double br = z0r - z2r, bi = z0i - z2i;
  const double ur = z1r + z3r, ui = z1i + z3i;
  const double wr = z1r - z3r, wi = z1i - z3i;

  out[0] = (e0 + e1) + g;
  out[1] = (e0 + e1) - g;
  out[2] = ar + ur;  // X1 = a + u
  out[3] = ai + ui;
  out[4] = f0 + pSum;  // X2
  out[5] = pDif - f1;
  out[6] = br - wi;  // X3 = conj(b + i w)
  out[7] = -(bi + wr);
  out[8] = e0 - e1;  // X4
  out[9] = s37 - s15;
  out[10] = br + wi;  // X5 = b - i w
  out[11] = bi - wr;
  out[12] = f0 - pSum;  // X6
  out[13] = pDif + f1;
  out[14] = ar - ur;  // X7 = conj(a - u)
  out[15] = -(ai - ui);
}

// Inverse 8-point arithmetic from its eight first-stage sums:
// A = X0 + X4, B = X0 - X4, C = 2 R2, D = 2 I2, E = R1 + R3, F = I1 - I3, G = R1 - R3, H = I1 + I3.
ZUN_FFT_INLINE void inv8Core(double A, double B, double C, double D, double E, double F, double G,
                             double H, double* y) {
  const double e0 = A + C;
  const double e2 = A - C;
  const double e1 = B - D;
  const double e3 = B + D;
  const double o0 = E + E;
  const double o2 = F + F;
  const double o1 = (G - H) * kSqrt2;
  const double o3 = (G + H) * -kSqrt2;
  y[0] = e0 + o0;
  y[4] = e0 - o0;
  y[2] = e2 - o2;
  y[6] = e2 + o2;
  y[1] = e1 + o1;
  y[5] = e1 - o1;
  y[3] = e3 + o3;
  y[7] = e3 - o3;
}

// Inverse 16-point arithmetic from its sixteen first-stage values: A, B, C, D as for 8 points
// (with X8, R4, I4), and for k = 1..3: sr = R_k + R_(8-k), di = I_k - I_(8-k),
// dr = R_k - R_(8-k), si = I_k + I_(8-k) (index 0 unused).
ZUN_FFT_INLINE void inv16Core(double A, double B, double C, double D, const double* sr,
                              const double* di, const double* dr, const double* si, double* y) {
  double e[8];
  inv8Core(A, B, C, D, sr[2], di[2], dr[2], si[2], e);

  const double z0r = sr[1] + sr[3], z0i = di[1] - di[3];
  const double z2r = sr[1] - sr[3], z2i = di[1] + di[3];
  const double z1r = dr[1] - si[3], z1i = si[1] - dr[3];
  const double z3r = dr[1] + si[3], z3i = si[1] + dr[3];

  const CCx<CScalarLane> w1 = rotInv(CCx<CScalarLane>{z1r, z1i}, kCos1_8, kSin1_8);
  const double r2 = kSqrtHalf * (z2r - z2i);
  const double j2 = kSqrtHalf * (z2r + z2i);
  const CCx<CScalarLane> w3 = rotInv(CCx<CScalarLane>{z3r, z3i}, kSin1_8, kCos1_8);

  const double o[4] = {z0r + z0r, w1.re + w1.re, r2 + r2, w3.re + w3.re};
  const double t[4] = {z0i + z0i, w1.im + w1.im, j2 + j2, w3.im + w3.im};
#pragma GCC unroll 16
  for (int n = 0; n < 4; ++n) {
    y[n] = e[n] + o[n];
    y[n + 8] = e[n] - o[n];
    y[n + 4] = e[n + 4] - t[n];
    y[n + 12] = e[n + 4] + t[n];
  }
}

template <bool scaled>
ZUN_FFT_INLINE void fwdReal4(const double* src, double* dst, double scale) {
  const double x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
  double a = x0 + x2, b = x0 - x2, c = x3 + x1, d = x3 - x1;
  if constexpr (scaled) {
    a *= scale;
    b *= scale;
    c *= scale;
    d *= scale;
  }
  dst[0] = a + c;
  dst[1] = a - c;
  dst[2] = b;
  dst[3] = d;
}

template <bool scaled>
ZUN_FFT_INLINE void invReal4(const double* src, double* dst, double scale) {
  const double X0 = src[0], X2 = src[1], R1 = src[2], I1 = src[3];
  double a = X0 + X2, b = X0 - X2, c = R1 + R1, d = I1 + I1;
  if constexpr (scaled) {
    a *= scale;
    b *= scale;
    c *= scale;
    d *= scale;
  }
  dst[0] = a + c;
  dst[1] = b - d;
  dst[2] = a - c;
  dst[3] = b + d;
}

template <bool scaled>
ZUN_FFT_INLINE void fwdReal8(const double* src, double* dst, double scale) {
  double s[4], d[4];
  fwdFirstStage<scaled, 4>(src, s, d, scale);
  const double s02 = s[0] + s[2], s13 = s[1] + s[3];
  const double p = kSqrtHalf * (d[1] - d[3]);
  const double q = -kSqrtHalf * (d[1] + d[3]);
  dst[0] = s02 + s13;
  dst[1] = s02 - s13;
  dst[2] = d[0] + p;
  dst[3] = q - d[2];
  dst[4] = s[0] - s[2];
  dst[5] = 0.0 - (s[1] - s[3]);
  dst[6] = d[0] - p;
  dst[7] = d[2] + q;
}

template <bool scaled>
ZUN_FFT_INLINE void invReal8(const double* src, double* dst, double scale) {
  double sr[2], di[2], dr[2], si[2];
  const CInvStage v = invFirstStage<scaled, 8>(src, sr, di, dr, si, scale);
  inv8Core(v.A, v.B, v.C, v.D, sr[1], di[1], dr[1], si[1], dst);
}

template <bool scaled>
ZUN_FFT_INLINE void fwdReal16(const double* src, double* dst, double scale) {
  double s[8], d[8];
  fwdFirstStage<scaled, 8>(src, s, d, scale);
  fwd16Core<false>(s, d, dst);
}

template <bool scaled>
ZUN_FFT_INLINE void invReal16(const double* src, double* dst, double scale) {
  double sr[4], di[4], dr[4], si[4];
  const CInvStage v = invFirstStage<scaled, 16>(src, sr, di, dr, si, scale);
  inv16Core(v.A, v.B, v.C, v.D, sr, di, dr, si, dst);
}

template <bool scaled>
ZUN_FFT_INLINE void fwdReal32(const double* src, double* dst, double scale) {
  double s[16], d[16];
  fwdFirstStage<scaled, 16>(src, s, d, scale);

  // Even bins: the 16-point scheme on s, with its own first stage.
  double es[8], ed[8], ev[16];
  fwdFirstStage<false, 8>(s, es, ed, 1.0);
  fwd16Core<true>(es, ed, ev);

  // Odd bins: z_n = (d_n - i d_(n+8)) W^n, then the 8-point DFT of z.
  CCx<CScalarLane> z[8];
  z[0] = CCx<CScalarLane>{d[0], -d[8]};
  z[1] = rotFwd(d[1], d[9], kCos1_16, kSin1_16);
  z[2] = rotFwd(d[2], d[10], kCos1_8, kSin1_8);
  z[3] = rotFwd(d[3], d[11], kCos3_16, kSin3_16);
  z[4] = CCx<CScalarLane>{kSqrtHalf * (d[4] - d[12]), -kSqrtHalf * (d[4] + d[12])};
  z[5] = rotFwd(d[5], d[13], kSin3_16, kCos3_16);
  z[6] = rotFwd(d[6], d[14], kSin1_8, kCos1_8);
  z[7] = rotFwd(d[7], d[15], kSin1_16, kCos1_16);

  CCx<CScalarLane> g[4], h[4];
#pragma GCC unroll 16
  for (int n = 0; n < 4; ++n) {
    g[n] = CCx<CScalarLane>{z[n].re + z[n + 4].re, z[n].im + z[n + 4].im};
    h[n] = CCx<CScalarLane>{z[n].re - z[n + 4].re, z[n].im - z[n + 4].im};
  }
  CCx<CScalarLane> G[4];  // Z0, Z2, Z4, Z6
  dft4<false>(g[0], g[1], g[2], g[3], G);
  const CCx<CScalarLane>&Z0 = G[0], &Z2 = G[1], &Z4 = G[2], &Z6 = G[3];
  // -i*(re, im) = (im, -re); +i*(re, im) = (-im, re).
  const CCx<CScalarLane> a{h[0].re + h[2].im, h[0].im - h[2].re};  // h0 - i h2
  const CCx<CScalarLane> b{h[0].re - h[2].im, h[0].im + h[2].re};  // h0 + i h2
  const CCx<CScalarLane> p{h[1].re + h[3].im, h[1].im - h[3].re};  // h1 - i h3
  const CCx<CScalarLane> q{h[1].re - h[3].im, h[1].im + h[3].re};  // h1 + i h3
  const double pr = kSqrtHalf * p.re, pi = kSqrtHalf * p.im;
  const double nr = -kSqrtHalf * q.re, ni = -kSqrtHalf * q.im;
  const CCx<CScalarLane> c{pr + pi, pi - pr};
  const CCx<CScalarLane> e{nr - ni, nr + ni};
  const CCx<CScalarLane> Z1{a.re + c.re, a.im + c.im};
  const CCx<CScalarLane> Z5{a.re - c.re, a.im - c.im};
  const CCx<CScalarLane> Z3{b.re + e.re, b.im + e.im};
  const CCx<CScalarLane> Z7{b.re - e.re, b.im - e.im};

  dst[0] = ev[0];
  dst[1] = ev[1];
#pragma GCC unroll 16
  for (int j = 1; j < 8; ++j) {
    dst[4 * j] = ev[2 * j];
    dst[4 * j + 1] = ev[2 * j + 1];
  }
  auto put = [&](int k, const CCx<CScalarLane>& v, bool conj) {
    dst[2 * k] = v.re;
    dst[2 * k + 1] = conj ? -v.im : v.im;
  };
  put(1, Z0, false);
  put(5, Z1, false);
  put(9, Z2, false);
  put(13, Z3, false);
  put(3, Z7, true);
  put(7, Z6, true);
  put(11, Z5, true);
  put(15, Z4, true);
}

template <bool scaled>
ZUN_FFT_INLINE void invReal32(const double* src, double* dst, double scale) {
  double sr[8], di[8], dr[8], si[8];
  const CInvStage v = invFirstStage<scaled, 32>(src, sr, di, dr, si, scale);

  // Even part: the 16-point inverse of the even bins, whose first-stage values are those
  // of bins 2, 4 and 6 here.
  double e[16];
  {
    const double esr[4] = {0.0, sr[2], sr[4], sr[6]};
    const double edi[4] = {0.0, di[2], di[4], di[6]};
    const double edr[4] = {0.0, dr[2], dr[4], dr[6]};
    const double esi[4] = {0.0, si[2], si[4], si[6]};
    inv16Core(v.A, v.B, v.C, v.D, esr, edi, edr, esi, e);
  }

  // Odd part: Z_j = X_(4j+1) (j = 0..7); first radix-2 stage a_j = Z_j + Z_(j+4),
  // b_j = Z_j - Z_(j+4), built from the first-stage values.
  const CCx<CScalarLane> a0{sr[1], di[1]}, a1{sr[5], di[5]}, a2{sr[7], -di[7]}, a3{sr[3], -di[3]};
  const CCx<CScalarLane> b0{dr[1], si[1]}, b1{dr[5], si[5]}, b2{-dr[7], si[7]}, b3{-dr[3], si[3]};

  // Inverse 4-point transforms; +i*(re, im) = (-im, re).
  CCx<CScalarLane> za[4], zb[4];  // z[0], z[2], z[4], z[6] and z[1], z[3], z[5], z[7]
  dft4<true>(a0, a1, a2, a3, za);
  {
    const CCx<CScalarLane> c1{kSqrtHalf * (b1.re - b1.im), kSqrtHalf * (b1.re + b1.im)};
    const CCx<CScalarLane> c2{-b2.im, b2.re};
    const CCx<CScalarLane> c3{-(kSqrtHalf * (b3.re + b3.im)), kSqrtHalf * (b3.re - b3.im)};
    dft4<true>(b0, c1, c2, c3, zb);
  }
  const CCx<CScalarLane> z[8] = {za[0], zb[0], za[1], zb[1], za[2], zb[2], za[3], zb[3]};

  // Rotation by W^-n, then o_n = 2 Re, o_(n+8) = -2 Im.
  CCx<CScalarLane> r[8];
  r[0] = z[0];
  r[1] = rotInv(z[1], kCos1_16, kSin1_16);
  r[2] = rotInv(z[2], kCos1_8, kSin1_8);
  r[3] = rotInv(z[3], kCos3_16, kSin3_16);
  r[4] = CCx<CScalarLane>{kSqrtHalf * (z[4].re - z[4].im), kSqrtHalf * (z[4].re + z[4].im)};
  r[5] = rotInv(z[5], kSin3_16, kCos3_16);
  r[6] = rotInv(z[6], kSin1_8, kCos1_8);
  r[7] = rotInv(z[7], kSin1_16, kCos1_16);

  double o[16];
#pragma GCC unroll 16
  for (int n = 0; n < 8; ++n) {
    o[n] = r[n].re + r[n].re;
    o[n + 8] = -(r[n].im + r[n].im);
  }
#pragma GCC unroll 16
  for (int n = 0; n < 16; ++n) {
    const double en = e[n];
    dst[n] = en + o[n];
    dst[n + 16] = en - o[n];
  }
}

}  // namespace

void fftReal1(const double* src, double* dst) {
  // A plain 8-byte move: every bit pattern, NaN payloads included, survives.
  __builtin_memcpy(dst, src, sizeof(double));
}
void fftReal1Scaled(const double* src, double* dst, double scale) {
  dst[0] = src[0] * scale;
}

void fftReal2(const double* src, double* dst) {
  const double x0 = src[0], x1 = src[1];
  dst[1] = x0 - x1;
  dst[0] = x0 + x1;
}
void fftReal2Scaled(const double* src, double* dst, double scale) {
  const double x0 = src[0], x1 = src[1];
  dst[1] = (x0 - x1) * scale;
  dst[0] = (x0 + x1) * scale;
}

// The plain member runs the body unscaled, the Scaled member scales as it goes.
#define ZUN_KREAL_MEMBERS(name, body)                               \
  void name(const double* src, double* dst) {                       \
    body<false>(src, dst, 1.0);                                     \
  }                                                                 \
  void name##Scaled(const double* src, double* dst, double scale) { \
    body<true>(src, dst, scale);                                    \
  }

ZUN_KREAL_MEMBERS(fftFwdReal4, fwdReal4)
ZUN_KREAL_MEMBERS(fftInvReal4, invReal4)
ZUN_KREAL_MEMBERS(fftFwdReal8, fwdReal8)
ZUN_KREAL_MEMBERS(fftInvReal8, invReal8)
ZUN_KREAL_MEMBERS(fftFwdReal16, fwdReal16)
ZUN_KREAL_MEMBERS(fftInvReal16, invReal16)
ZUN_KREAL_MEMBERS(fftFwdReal32, fwdReal32)
ZUN_KREAL_MEMBERS(fftInvReal32, invReal32)

#undef ZUN_KREAL_MEMBERS

}  // namespace zun::ZUN_FFT_NS
