// Body of the fixed-size real kernels, compiled once per code variant: the includer
// defines ZUN_KNS (the variant's namespace) and ZUN_KTARGET (its target attribute).
// Scalar double arithmetic only, so every variant gives the same bits; the brackets
// follow the fixed rounding order of each size. No include guard on purpose.

#include "FftKernelConstants.h"
#include "FftKernels.h"

namespace zun::ZUN_KNS {
namespace {

using namespace zun::fftk;

// Forward 16-point arithmetic after its first stage: s[n] = y[n] + y[n+8], d[n] = y[n] - y[n+8].
// splitZ2 forms the 45-degree value from two separate products (the even half of 32 points).
template <bool splitZ2>
ZUN_KTARGET __attribute__((always_inline)) inline void fwd16Core(const double* s, const double* d, double* out)
{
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
    const double z1r = kCos1_8 * d[1] - kSin1_8 * d[5];
    const double z1i = -kSin1_8 * d[1] - kCos1_8 * d[5];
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
    const double z3r = kSin1_8 * d[3] - kCos1_8 * d[7];
    const double z3i = -kCos1_8 * d[3] - kSin1_8 * d[7];

    const double ar = z0r + z2r, ai = z0i + z2i;
    const double br = z0r - z2r, bi = z0i - z2i;
    const double ur = z1r + z3r, ui = z1i + z3i;
    const double wr = z1r - z3r, wi = z1i - z3i;

    out[0] = (e0 + e1) + g;
    out[1] = (e0 + e1) - g;
    out[2] = ar + ur;           // X1 = a + u
    out[3] = ai + ui;
    out[4] = f0 + pSum;         // X2
    out[5] = pDif - f1;
    out[6] = br - wi;           // X3 = conj(b + i w)
    out[7] = -(bi + wr);
    out[8] = e0 - e1;           // X4
    out[9] = s37 - s15;
    out[10] = br + wi;          // X5 = b - i w
    out[11] = bi - wr;
    out[12] = f0 - pSum;        // X6
    out[13] = pDif + f1;
    out[14] = ar - ur;          // X7 = conj(a - u)
    out[15] = -(ai - ui);
}

// Inverse 8-point arithmetic from its eight first-stage sums:
// A = X0 + X4, B = X0 - X4, C = 2 R2, D = 2 I2, E = R1 + R3, F = I1 - I3, G = R1 - R3, H = I1 + I3.
ZUN_KTARGET __attribute__((always_inline)) inline void inv8Core(double A, double B, double C, double D, double E, double F, double G,
                                 double H, double* y)
{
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
ZUN_KTARGET __attribute__((always_inline)) inline void inv16Core(double A, double B, double C, double D, const double* sr, const double* di,
                                  const double* dr, const double* si, double* y)
{
    double e[8];
    inv8Core(A, B, C, D, sr[2], di[2], dr[2], si[2], e);

    const double z0r = sr[1] + sr[3], z0i = di[1] - di[3];
    const double z2r = sr[1] - sr[3], z2i = di[1] + di[3];
    const double z1r = dr[1] - si[3], z1i = si[1] - dr[3];
    const double z3r = dr[1] + si[3], z3i = si[1] + dr[3];

    const double r1 = kCos1_8 * z1r - kSin1_8 * z1i;
    const double j1 = kCos1_8 * z1i + kSin1_8 * z1r;
    const double r2 = kSqrtHalf * (z2r - z2i);
    const double j2 = kSqrtHalf * (z2r + z2i);
    const double r3 = kSin1_8 * z3r - kCos1_8 * z3i;
    const double j3 = kSin1_8 * z3i + kCos1_8 * z3r;

    const double o[4] = {z0r + z0r, r1 + r1, r2 + r2, r3 + r3};
    const double t[4] = {z0i + z0i, j1 + j1, j2 + j2, j3 + j3};
#pragma GCC unroll 16
    for (int n = 0; n < 4; ++n) {
        y[n] = e[n] + o[n];
        y[n + 8] = e[n] - o[n];
        y[n + 4] = e[n + 4] - t[n];
        y[n + 12] = e[n + 4] + t[n];
    }
}

template <bool scaled>
ZUN_KTARGET __attribute__((always_inline)) inline void fwdReal4(const double* src, double* dst, double scale)
{
    const double x0 = src[0], x1 = src[1], x2 = src[2], x3 = src[3];
    double a = x0 + x2, b = x0 - x2, c = x3 + x1, d = x3 - x1;
    if constexpr (scaled) {
        a *= scale; b *= scale; c *= scale; d *= scale;
    }
    dst[0] = a + c;
    dst[1] = a - c;
    dst[2] = b;
    dst[3] = d;
}

template <bool scaled>
ZUN_KTARGET __attribute__((always_inline)) inline void invReal4(const double* src, double* dst, double scale)
{
    const double X0 = src[0], X2 = src[1], R1 = src[2], I1 = src[3];
    double a = X0 + X2, b = X0 - X2, c = R1 + R1, d = I1 + I1;
    if constexpr (scaled) {
        a *= scale; b *= scale; c *= scale; d *= scale;
    }
    dst[0] = a + c;
    dst[1] = b - d;
    dst[2] = a - c;
    dst[3] = b + d;
}

template <bool scaled>
ZUN_KTARGET __attribute__((always_inline)) inline void fwdReal8(const double* src, double* dst, double scale)
{
    double s[4], d[4];
#pragma GCC unroll 16
    for (int n = 0; n < 4; ++n) {
        s[n] = src[n] + src[n + 4];
        d[n] = src[n] - src[n + 4];
        if constexpr (scaled) {
            s[n] *= scale;
            d[n] *= scale;
        }
    }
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
ZUN_KTARGET __attribute__((always_inline)) inline void invReal8(const double* src, double* dst, double scale)
{
    double v[8] = {src[0] + src[1], src[0] - src[1], src[4] + src[4], src[5] + src[5],
                   src[2] + src[6], src[3] - src[7], src[2] - src[6], src[3] + src[7]};
    if constexpr (scaled) {
#pragma GCC unroll 16
        for (double& x : v)
            x *= scale;
    }
    inv8Core(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], dst);
}

template <bool scaled>
ZUN_KTARGET __attribute__((always_inline)) inline void fwdReal16(const double* src, double* dst, double scale)
{
    double s[8], d[8];
#pragma GCC unroll 16
    for (int n = 0; n < 8; ++n) {
        s[n] = src[n] + src[n + 8];
        d[n] = src[n] - src[n + 8];
        if constexpr (scaled) {
            s[n] *= scale;
            d[n] *= scale;
        }
    }
    fwd16Core<false>(s, d, dst);
}

template <bool scaled>
ZUN_KTARGET __attribute__((always_inline)) inline void invReal16(const double* src, double* dst, double scale)
{
    double A = src[0] + src[1], B = src[0] - src[1], C = src[8] + src[8], D = src[9] + src[9];
    double sr[4] = {}, di[4] = {}, dr[4] = {}, si[4] = {};
#pragma GCC unroll 16
    for (int k = 1; k <= 3; ++k) {
        const double Rk = src[2 * k], Ik = src[2 * k + 1];
        const double Rm = src[2 * (8 - k)], Im = src[2 * (8 - k) + 1];
        sr[k] = Rk + Rm;
        di[k] = Ik - Im;
        dr[k] = Rk - Rm;
        si[k] = Ik + Im;
        if constexpr (scaled) {
            sr[k] *= scale; di[k] *= scale; dr[k] *= scale; si[k] *= scale;
        }
    }
    if constexpr (scaled) {
        A *= scale; B *= scale; C *= scale; D *= scale;
    }
    inv16Core(A, B, C, D, sr, di, dr, si, dst);
}

template <bool scaled>
ZUN_KTARGET __attribute__((always_inline)) inline void fwdReal32(const double* src, double* dst, double scale)
{
    double s[16], d[16];
#pragma GCC unroll 16
    for (int n = 0; n < 16; ++n) {
        s[n] = src[n] + src[n + 16];
        d[n] = src[n] - src[n + 16];
        if constexpr (scaled) {
            s[n] *= scale;
            d[n] *= scale;
        }
    }

    // Even bins: the 16-point scheme on s, with its own first stage.
    double es[8], ed[8], ev[16];
    for (int n = 0; n < 8; ++n) {
        es[n] = s[n] + s[n + 8];
        ed[n] = s[n] - s[n + 8];
    }
    fwd16Core<true>(es, ed, ev);

    // Odd bins: z_n = (d_n - i d_(n+8)) W^n, then the 8-point DFT of z.
    struct Cx {
        double re, im;
    };
    auto rot = [&](int n, double c, double sn) {
        return Cx{c * d[n] - sn * d[n + 8], -sn * d[n] - c * d[n + 8]};
    };
    Cx z[8];
    z[0] = Cx{d[0], -d[8]};
    z[1] = rot(1, kCos1_16, kSin1_16);
    z[2] = rot(2, kCos1_8, kSin1_8);
    z[3] = rot(3, kCos3_16, kSin3_16);
    z[4] = Cx{kSqrtHalf * (d[4] - d[12]), -kSqrtHalf * (d[4] + d[12])};
    z[5] = rot(5, kSin3_16, kCos3_16);
    z[6] = rot(6, kSin1_8, kCos1_8);
    z[7] = rot(7, kSin1_16, kCos1_16);

    Cx g[4], h[4];
#pragma GCC unroll 16
    for (int n = 0; n < 4; ++n) {
        g[n] = Cx{z[n].re + z[n + 4].re, z[n].im + z[n + 4].im};
        h[n] = Cx{z[n].re - z[n + 4].re, z[n].im - z[n + 4].im};
    }
    const Cx g02{g[0].re + g[2].re, g[0].im + g[2].im};
    const Cx g13{g[1].re + g[3].re, g[1].im + g[3].im};
    const Cx m02{g[0].re - g[2].re, g[0].im - g[2].im};
    const Cx m13{g[1].re - g[3].re, g[1].im - g[3].im};
    // -i*(re, im) = (im, -re); +i*(re, im) = (-im, re).
    const Cx Z0{g02.re + g13.re, g02.im + g13.im};
    const Cx Z4{g02.re - g13.re, g02.im - g13.im};
    const Cx Z2{m02.re + m13.im, m02.im - m13.re};
    const Cx Z6{m02.re - m13.im, m02.im + m13.re};
    const Cx a{h[0].re + h[2].im, h[0].im - h[2].re};   // h0 - i h2
    const Cx b{h[0].re - h[2].im, h[0].im + h[2].re};   // h0 + i h2
    const Cx p{h[1].re + h[3].im, h[1].im - h[3].re};   // h1 - i h3
    const Cx q{h[1].re - h[3].im, h[1].im + h[3].re};   // h1 + i h3
    const double pr = kSqrtHalf * p.re, pi = kSqrtHalf * p.im;
    const double nr = -kSqrtHalf * q.re, ni = -kSqrtHalf * q.im;
    const Cx c{pr + pi, pi - pr};
    const Cx e{nr - ni, nr + ni};
    const Cx Z1{a.re + c.re, a.im + c.im};
    const Cx Z5{a.re - c.re, a.im - c.im};
    const Cx Z3{b.re + e.re, b.im + e.im};
    const Cx Z7{b.re - e.re, b.im - e.im};

    dst[0] = ev[0];
    dst[1] = ev[1];
#pragma GCC unroll 16
    for (int j = 1; j < 8; ++j) {
        dst[4 * j] = ev[2 * j];
        dst[4 * j + 1] = ev[2 * j + 1];
    }
    auto put = [&](int k, const Cx& v, bool conj) {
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
ZUN_KTARGET __attribute__((always_inline)) inline void invReal32(const double* src, double* dst, double scale)
{
    double A = src[0] + src[1], B = src[0] - src[1], C = src[16] + src[16], D = src[17] + src[17];
    double sr[8] = {}, di[8] = {}, dr[8] = {}, si[8] = {};
#pragma GCC unroll 16
    for (int k = 1; k <= 7; ++k) {
        const double Rk = src[2 * k], Ik = src[2 * k + 1];
        const double Rm = src[2 * (16 - k)], Im = src[2 * (16 - k) + 1];
        sr[k] = Rk + Rm;
        di[k] = Ik - Im;
        dr[k] = Rk - Rm;
        si[k] = Ik + Im;
        if constexpr (scaled) {
            sr[k] *= scale; di[k] *= scale; dr[k] *= scale; si[k] *= scale;
        }
    }
    if constexpr (scaled) {
        A *= scale; B *= scale; C *= scale; D *= scale;
    }

    // Even part: the 16-point inverse of the even bins, whose first-stage values are those
    // of bins 2, 4 and 6 here.
    double e[16];
    {
        const double esr[4] = {0.0, sr[2], sr[4], sr[6]};
        const double edi[4] = {0.0, di[2], di[4], di[6]};
        const double edr[4] = {0.0, dr[2], dr[4], dr[6]};
        const double esi[4] = {0.0, si[2], si[4], si[6]};
        inv16Core(A, B, C, D, esr, edi, edr, esi, e);
    }

    // Odd part: Z_j = X_(4j+1) (j = 0..7); first radix-2 stage a_j = Z_j + Z_(j+4),
    // b_j = Z_j - Z_(j+4), built from the first-stage values.
    struct Cx {
        double re, im;
    };
    const Cx a0{sr[1], di[1]}, a1{sr[5], di[5]}, a2{sr[7], -di[7]}, a3{sr[3], -di[3]};
    const Cx b0{dr[1], si[1]}, b1{dr[5], si[5]}, b2{-dr[7], si[7]}, b3{-dr[3], si[3]};

    // Inverse 4-point transforms; +i*(re, im) = (-im, re).
    Cx z[8];
    {
        const Cx s02{a0.re + a2.re, a0.im + a2.im}, s13{a1.re + a3.re, a1.im + a3.im};
        const Cx m02{a0.re - a2.re, a0.im - a2.im}, m13{a1.re - a3.re, a1.im - a3.im};
        z[0] = Cx{s02.re + s13.re, s02.im + s13.im};
        z[4] = Cx{s02.re - s13.re, s02.im - s13.im};
        z[2] = Cx{m02.re - m13.im, m02.im + m13.re};
        z[6] = Cx{m02.re + m13.im, m02.im - m13.re};
    }
    {
        const Cx c0 = b0;
        const Cx c1{kSqrtHalf * (b1.re - b1.im), kSqrtHalf * (b1.re + b1.im)};
        const Cx c2{-b2.im, b2.re};
        const Cx c3{-(kSqrtHalf * (b3.re + b3.im)), kSqrtHalf * (b3.re - b3.im)};
        const Cx s02{c0.re + c2.re, c0.im + c2.im}, s13{c1.re + c3.re, c1.im + c3.im};
        const Cx m02{c0.re - c2.re, c0.im - c2.im}, m13{c1.re - c3.re, c1.im - c3.im};
        z[1] = Cx{s02.re + s13.re, s02.im + s13.im};
        z[5] = Cx{s02.re - s13.re, s02.im - s13.im};
        z[3] = Cx{m02.re - m13.im, m02.im + m13.re};
        z[7] = Cx{m02.re + m13.im, m02.im - m13.re};
    }

    // Rotation by W^-n, then o_n = 2 Re, o_(n+8) = -2 Im.
    auto rot = [](const Cx& v, double c, double s) { return Cx{c * v.re - s * v.im, c * v.im + s * v.re}; };
    Cx r[8];
    r[0] = z[0];
    r[1] = rot(z[1], kCos1_16, kSin1_16);
    r[2] = rot(z[2], kCos1_8, kSin1_8);
    r[3] = rot(z[3], kCos3_16, kSin3_16);
    r[4] = Cx{kSqrtHalf * (z[4].re - z[4].im), kSqrtHalf * (z[4].re + z[4].im)};
    r[5] = rot(z[5], kSin3_16, kCos3_16);
    r[6] = rot(z[6], kSin1_8, kCos1_8);
    r[7] = rot(z[7], kSin1_16, kCos1_16);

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

} // namespace

ZUN_KTARGET void fftReal1(const double* src, double* dst)
{
    // A plain 8-byte move: every bit pattern, NaN payloads included, survives.
    __builtin_memcpy(dst, src, sizeof(double));
}
ZUN_KTARGET void fftReal1Scaled(const double* src, double* dst, double scale) { dst[0] = src[0] * scale; }

ZUN_KTARGET void fftReal2(const double* src, double* dst)
{
    const double x0 = src[0], x1 = src[1];
    dst[1] = x0 - x1;
    dst[0] = x0 + x1;
}
ZUN_KTARGET void fftReal2Scaled(const double* src, double* dst, double scale)
{
    const double x0 = src[0], x1 = src[1];
    dst[1] = (x0 - x1) * scale;
    dst[0] = (x0 + x1) * scale;
}

ZUN_KTARGET void fftFwdReal4(const double* src, double* dst) { fwdReal4<false>(src, dst, 1.0); }
ZUN_KTARGET void fftFwdReal4Scaled(const double* src, double* dst, double scale) { fwdReal4<true>(src, dst, scale); }
ZUN_KTARGET void fftInvReal4(const double* src, double* dst) { invReal4<false>(src, dst, 1.0); }
ZUN_KTARGET void fftInvReal4Scaled(const double* src, double* dst, double scale) { invReal4<true>(src, dst, scale); }
ZUN_KTARGET void fftFwdReal8(const double* src, double* dst) { fwdReal8<false>(src, dst, 1.0); }
ZUN_KTARGET void fftFwdReal8Scaled(const double* src, double* dst, double scale) { fwdReal8<true>(src, dst, scale); }
ZUN_KTARGET void fftInvReal8(const double* src, double* dst) { invReal8<false>(src, dst, 1.0); }
ZUN_KTARGET void fftInvReal8Scaled(const double* src, double* dst, double scale) { invReal8<true>(src, dst, scale); }
ZUN_KTARGET void fftFwdReal16(const double* src, double* dst) { fwdReal16<false>(src, dst, 1.0); }
ZUN_KTARGET void fftFwdReal16Scaled(const double* src, double* dst, double scale) { fwdReal16<true>(src, dst, scale); }
ZUN_KTARGET void fftInvReal16(const double* src, double* dst) { invReal16<false>(src, dst, 1.0); }
ZUN_KTARGET void fftInvReal16Scaled(const double* src, double* dst, double scale) { invReal16<true>(src, dst, scale); }
ZUN_KTARGET void fftFwdReal32(const double* src, double* dst) { fwdReal32<false>(src, dst, 1.0); }
ZUN_KTARGET void fftFwdReal32Scaled(const double* src, double* dst, double scale) { fwdReal32<true>(src, dst, scale); }
ZUN_KTARGET void fftInvReal32(const double* src, double* dst) { invReal32<false>(src, dst, 1.0); }
ZUN_KTARGET void fftInvReal32Scaled(const double* src, double* dst, double scale) { invReal32<true>(src, dst, scale); }

} // namespace zun::ZUN_KNS
