// Butterflies and twiddled passes of the complex FFT of the middle orders, written once
// over a lane type L and compiled by each variant's unit for its own instruction set:
//   L::V   a vector of L::W doubles (W = 1, 2 or 4)
//   add, sub, mul, set1, load (aligned), store (aligned), storeInterleaved (W complex
//   values from a vector of real parts and one of imaginary parts, unaligned).
// Between the first and the last pass the data are held split by lanes: W real parts,
// then the W imaginary parts of the same W neighbouring elements. Element e with
// e % W == 0 thus has its real parts at B + 2e and its imaginary parts at B + 2e + W.
//
// The formulas fix the rounding of every value: products are rounded before they are
// added, and multiplying by +-i only swaps parts and subtracts instead of adding.
//
// Compiled per variant (the variant's complex body includes it once, inside its region
// and namespace); no include guard on purpose.

#include "dispatch/FftLanesBody.h"
#include "kernels/FftConstants.h"

#include <cstddef>
#include <cstdint>

namespace zun::ZUN_FFT_NS {
namespace {

using fftk::kSqrtHalfUlpLow;

template <class L>
ZUN_FFT_INLINE CCx<L> cxAdd(CCx<L> a, CCx<L> b) {
  return {L::add(a.re, b.re), L::add(a.im, b.im)};
}
template <class L>
ZUN_FFT_INLINE CCx<L> cxSub(CCx<L> a, CCx<L> b) {
  return {L::sub(a.re, b.re), L::sub(a.im, b.im)};
}
// a - i*b and a + i*b.
template <class L>
ZUN_FFT_INLINE CCx<L> cxSubI(CCx<L> a, CCx<L> b) {
  return {L::add(a.re, b.im), L::sub(a.im, b.re)};
}
template <class L>
ZUN_FFT_INLINE CCx<L> cxAddI(CCx<L> a, CCx<L> b) {
  return {L::sub(a.re, b.im), L::add(a.im, b.re)};
}
template <class L>
ZUN_FFT_INLINE CCx<L> cxScale(CCx<L> a, typename L::V k) {
  return {L::mul(a.re, k), L::mul(a.im, k)};
}

// x times the stored factor (wr, wi) = (cos, -sin); the inverse multiplies by its
// conjugate. wr: W cosines, wi: the W negated sines behind them.
template <class L, bool Inv>
ZUN_FFT_INLINE CCx<L> cxTwiddle(CCx<L> x, const double* w) {
  const typename L::V wr = L::load(w);
  const typename L::V wi = L::load(w + L::W);
  if constexpr (!Inv)
    return {L::sub(L::mul(x.re, wr), L::mul(x.im, wi)), L::add(L::mul(x.re, wi), L::mul(x.im, wr))};
  else
    return {L::add(L::mul(x.re, wr), L::mul(x.im, wi)), L::sub(L::mul(x.im, wr), L::mul(x.re, wi))};
}

// Radix 4 on a0..a3: t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = -i(a1 - a3);
// outputs t0 + t2, t1 + t3, t0 - t2, t1 - t3 (inverse: t3 = +i(a1 - a3)). C is any
// complex type with cxAdd, cxSub, cxSubI and cxAddI.
template <bool Inv, class C>
ZUN_FFT_INLINE void radix4(const C& a0, const C& a1, const C& a2, const C& a3, C* o, int stride) {
  const C t0 = cxAdd(a0, a2), t1 = cxSub(a0, a2), t2 = cxAdd(a1, a3), d = cxSub(a1, a3);
  o[0] = cxAdd(t0, t2);
  o[2 * stride] = cxSub(t0, t2);
  if constexpr (!Inv) {
    o[stride] = cxSubI(t1, d);
    o[3 * stride] = cxAddI(t1, d);
  } else {
    o[stride] = cxAddI(t1, d);
    o[3 * stride] = cxSubI(t1, d);
  }
}

// Radix 8 of the later passes, legs in residue order (already twiddled). Sc and Dc
// combine legs four apart; the even outputs are the radix 4 of S0..S3;
// T = (1 - i)(K(D1 - iD3)), U = (1 + i)(-K(D1 + iD3)); outputs 1, 5 = (D0 - iD2) +- T,
// 3, 7 = (D0 + iD2) +- U. The inverse conjugates every factor.
template <class L, bool Inv>
ZUN_FFT_INLINE void radix8(const CCx<L>* a, CCx<L>* o) {
  const typename L::V k = L::set1(kSqrtHalfUlpLow);
  const typename L::V mk = L::set1(-kSqrtHalfUlpLow);
  CCx<L> s[4], d[4];
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    s[c] = cxAdd(a[c], a[c + 4]);
    d[c] = cxSub(a[c], a[c + 4]);
  }
  radix4<Inv>(s[0], s[1], s[2], s[3], o, 2);
  const CCx<L> d1MinusID3 = cxSubI(d[1], d[3]);
  const CCx<L> d1PlusID3 = cxAddI(d[1], d[3]);
  const CCx<L> d0MinusID2 = cxSubI(d[0], d[2]);
  const CCx<L> d0PlusID2 = cxAddI(d[0], d[2]);
  if constexpr (!Inv) {
    const CCx<L> y = cxScale(d1MinusID3, k);
    const CCx<L> t = {L::add(y.re, y.im), L::sub(y.im, y.re)};  // (1 - i) y
    const CCx<L> v = cxScale(d1PlusID3, mk);
    const CCx<L> u = {L::sub(v.re, v.im), L::add(v.re, v.im)};  // (1 + i) v
    o[1] = cxAdd(d0MinusID2, t);
    o[5] = cxSub(d0MinusID2, t);
    o[3] = cxAdd(d0PlusID2, u);
    o[7] = cxSub(d0PlusID2, u);
  } else {
    const CCx<L> y = cxScale(d1PlusID3, k);
    const CCx<L> t = {L::sub(y.re, y.im), L::add(y.re, y.im)};  // (1 + i) y
    const CCx<L> v = cxScale(d1MinusID3, mk);
    const CCx<L> u = {L::add(v.re, v.im), L::sub(v.im, v.re)};  // (1 - i) v
    o[1] = cxAdd(d0PlusID2, t);
    o[5] = cxSub(d0PlusID2, t);
    o[3] = cxAdd(d0MinusID2, u);
    o[7] = cxSub(d0MinusID2, u);
  }
}

// Radix 8 of the first pass of variants 0 to 3 (and n = 8), inputs in natural order:
// radix 4 of the even and of the odd inputs; O1, O2, O3 turned by e^(-i pi/4), -i,
// e^(-3i pi/4); output k = Ek + Ok, k + 4 = Ek - Ok.
template <class L, bool Inv>
ZUN_FFT_INLINE void radix8Split(const CCx<L>* a, CCx<L>* o) {
  const typename L::V k = L::set1(kSqrtHalfUlpLow);
  CCx<L> e[4], od[4];
  radix4<Inv>(a[0], a[2], a[4], a[6], e, 1);
  radix4<Inv>(a[1], a[3], a[5], a[7], od, 1);
  const CCx<L> o1 = od[1], o2 = od[2], o3 = od[3];
  const typename L::V sum1 = L::mul(L::add(o1.re, o1.im), k);  // (x + y) K
  const typename L::V sum3 = L::mul(L::add(o3.re, o3.im), k);
  o[0] = cxAdd(e[0], od[0]);
  o[4] = cxSub(e[0], od[0]);
  if constexpr (!Inv) {
    const CCx<L> turned1 = {sum1, L::mul(L::sub(o1.im, o1.re), k)};  // ((x+y)K, (y-x)K)
    o[1] = cxAdd(e[1], turned1);
    o[5] = cxSub(e[1], turned1);
    o[2] = cxSubI(e[2], o2);  // + (y, -x)
    o[6] = cxAddI(e[2], o2);
    const typename L::V diff3 = L::mul(L::sub(o3.im, o3.re), k);  // (y - x) K
    o[3] = {L::add(e[3].re, diff3), L::sub(e[3].im, sum3)};       // + ((y-x)K, -(x+y)K)
    o[7] = {L::sub(e[3].re, diff3), L::add(e[3].im, sum3)};
  } else {
    const CCx<L> turned1 = {L::mul(L::sub(o1.re, o1.im), k), sum1};  // ((x-y)K, (x+y)K)
    o[1] = cxAdd(e[1], turned1);
    o[5] = cxSub(e[1], turned1);
    o[2] = cxAddI(e[2], o2);  // + (-y, x)
    o[6] = cxSubI(e[2], o2);
    const typename L::V diff3 = L::mul(L::sub(o3.re, o3.im), k);  // (x - y) K
    o[3] = {L::sub(e[3].re, sum3), L::add(e[3].im, diff3)};       // + (-(x+y)K, (x-y)K)
    o[7] = {L::add(e[3].re, sum3), L::sub(e[3].im, diff3)};
  }
}

// Radix 8 of the first pass of variant 4: legs four apart first. With
// P, Q = D0 +- K(D1 - D3) and U, V = D2 +- K(D1 + D3): outputs 1 = P - iU, 7 = P + iU,
// 3 = Q + iV, 5 = Q - iV (the inverse swaps the signs of i). C as for radix4, with
// cxScaleK (both parts times K).
template <bool Inv, class C>
ZUN_FFT_INLINE void radix8Apart(const C* a, C* o) {
  C s[4], d[4];
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c) {
    s[c] = cxAdd(a[c], a[c + 4]);
    d[c] = cxSub(a[c], a[c + 4]);
  }
  radix4<Inv>(s[0], s[1], s[2], s[3], o, 2);
  const C km = cxScaleK(cxSub(d[1], d[3]));
  const C kp = cxScaleK(cxAdd(d[1], d[3]));
  const C p = cxAdd(d[0], km), q = cxSub(d[0], km);
  const C u = cxAdd(d[2], kp), v = cxSub(d[2], kp);
  if constexpr (!Inv) {
    o[1] = cxSubI(p, u);
    o[7] = cxAddI(p, u);
    o[3] = cxAddI(q, v);
    o[5] = cxSubI(q, v);
  } else {
    o[1] = cxAddI(p, u);
    o[7] = cxSubI(p, u);
    o[3] = cxSubI(q, v);
    o[5] = cxAddI(q, v);
  }
}

// Position p of a butterfly holds residue rev(p): 0, 2, 1, 3 (radix 4) or
// 0, 4, 2, 6, 1, 5, 3, 7 (radix 8).
template <int R>
constexpr int fftResidue(int p) {
  return R == 4 ? ((p & 1) << 1 | (p >> 1)) : ((p & 1) << 2 | (p & 2) | (p >> 2));
}

// One twiddled pass of radix R over len elements of B (groups of R*s elements).
// Butterfly j of a group has its legs at elements p*s + j; position p holds residue
// rev(p), multiplied by factor c = rev(p) of entry j / W of the section tw. Output u
// goes to element u*s + j: back into B, or, for the last pass, interleaved into dst
// (which may be B: every leg is read before any output is written).
template <class L, int R, bool Inv, bool Last>
void fftPass(double* b, std::size_t len, std::size_t s, const double* tw, double* dst) {
  constexpr int w = L::W;
  constexpr std::size_t entryDoubles = 2 * w * (R - 1);
  const std::size_t leg = 2 * s;  // doubles between the legs of a butterfly
  for (std::size_t g = 0; g < len; g += R * s) {
    const double* in = b + 2 * g;
    double* out = (Last ? dst : b) + 2 * g;
    const double* t = tw;
    for (std::size_t j = 0; j < s; j += w, in += 2 * w, out += 2 * w, t += entryDoubles) {
      CCx<L> a[R];
#pragma GCC unroll 8
      for (int p = 0; p < R; ++p) {
        const double* x = in + static_cast<std::size_t>(p) * leg;
        const int c = fftResidue<R>(p);
        const CCx<L> v = {L::load(x), L::load(x + w)};
        a[c] = c == 0 ? v : cxTwiddle<L, Inv>(v, t + 2 * w * (c - 1));
      }
      CCx<L> o[R];
      if constexpr (R == 4)
        radix4<Inv>(a[0], a[1], a[2], a[3], o, 1);
      else
        radix8<L, Inv>(a, o);
#pragma GCC unroll 8
      for (int u = 0; u < R; ++u) {
        double* y = out + static_cast<std::size_t>(u) * leg;
        if constexpr (Last) {
          L::storeInterleaved(y, o[u].re, o[u].im);
        } else {
          L::store(y, o[u].re);
          L::store(y + w, o[u].im);
        }
      }
    }
  }
}

// Runs a pass of radix r (4 or 8) and returns the section of the next pass.
template <class L, bool Inv>
const double* fftRunPass(int r, bool last, double* b, std::size_t len, std::size_t s,
                         const double* tw, double* dst) {
  if (r == 4) {
    if (last)
      fftPass<L, 4, Inv, true>(b, len, s, tw, dst);
    else
      fftPass<L, 4, Inv, false>(b, len, s, tw, dst);
  } else {
    if (last)
      fftPass<L, 8, Inv, true>(b, len, s, tw, dst);
    else
      fftPass<L, 8, Inv, false>(b, len, s, tw, dst);
  }
  return tw + 2 * s * static_cast<std::size_t>(r - 1);
}

// Scalar lane: the same arithmetic one value at a time (bit-identical to the vectors).
struct CLaneScalar : CLaneOf<1> {
  static ZUN_FFT_INLINE void storeInterleaved(double* p, V re, V im) {
    p[0] = re;
    p[1] = im;
  }
};

}  // namespace
}  // namespace zun::ZUN_FFT_NS
