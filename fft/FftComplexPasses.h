#pragma once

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
// Everything has internal linkage so that each unit keeps its own copy for its target.

#include <cstddef>
#include <cstdint>

namespace zun {
namespace {

// 0.7071067811865475: one unit in the last place below the correctly rounded sqrt(1/2).
constexpr double fftK = 0.7071067811865475;

template <class L>
struct CCx {
    typename L::V r, i;
};

template <class L>
inline CCx<L> cxAdd(CCx<L> a, CCx<L> b) { return {L::add(a.r, b.r), L::add(a.i, b.i)}; }
template <class L>
inline CCx<L> cxSub(CCx<L> a, CCx<L> b) { return {L::sub(a.r, b.r), L::sub(a.i, b.i)}; }
// a - i*b and a + i*b.
template <class L>
inline CCx<L> cxSubI(CCx<L> a, CCx<L> b) { return {L::add(a.r, b.i), L::sub(a.i, b.r)}; }
template <class L>
inline CCx<L> cxAddI(CCx<L> a, CCx<L> b) { return {L::sub(a.r, b.i), L::add(a.i, b.r)}; }
template <class L>
inline CCx<L> cxScale(CCx<L> a, typename L::V k) { return {L::mul(a.r, k), L::mul(a.i, k)}; }

// x times the stored factor (wr, wi) = (cos, -sin); the inverse multiplies by its
// conjugate. wr: W cosines, wi: the W negated sines behind them.
template <class L, bool Inv>
inline CCx<L> cxTwiddle(CCx<L> x, const double* w)
{
    const typename L::V wr = L::load(w);
    const typename L::V wi = L::load(w + L::W);
    if constexpr (!Inv)
        return {L::sub(L::mul(x.r, wr), L::mul(x.i, wi)), L::add(L::mul(x.r, wi), L::mul(x.i, wr))};
    else
        return {L::add(L::mul(x.r, wr), L::mul(x.i, wi)), L::sub(L::mul(x.i, wr), L::mul(x.r, wi))};
}

// Radix 4 on a0..a3: t0 = a0 + a2, t1 = a0 - a2, t2 = a1 + a3, t3 = -i(a1 - a3);
// outputs t0 + t2, t1 + t3, t0 - t2, t1 - t3 (inverse: t3 = +i(a1 - a3)).
template <class L, bool Inv>
inline void radix4(const CCx<L>& a0, const CCx<L>& a1, const CCx<L>& a2, const CCx<L>& a3, CCx<L>* o, int stride)
{
    const CCx<L> t0 = cxAdd(a0, a2), t1 = cxSub(a0, a2), t2 = cxAdd(a1, a3), d = cxSub(a1, a3);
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
inline void radix8(const CCx<L>* a, CCx<L>* o)
{
    const typename L::V k = L::set1(fftK);
    const typename L::V mk = L::set1(-fftK);
    CCx<L> s[4], d[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = cxAdd(a[c], a[c + 4]);
        d[c] = cxSub(a[c], a[c + 4]);
    }
    radix4<L, Inv>(s[0], s[1], s[2], s[3], o, 2);
    const CCx<L> d1MinusID3 = cxSubI(d[1], d[3]);
    const CCx<L> d1PlusID3 = cxAddI(d[1], d[3]);
    const CCx<L> d0MinusID2 = cxSubI(d[0], d[2]);
    const CCx<L> d0PlusID2 = cxAddI(d[0], d[2]);
    if constexpr (!Inv) {
        const CCx<L> y = cxScale(d1MinusID3, k);
        const CCx<L> t = {L::add(y.r, y.i), L::sub(y.i, y.r)}; // (1 - i) y
        const CCx<L> v = cxScale(d1PlusID3, mk);
        const CCx<L> u = {L::sub(v.r, v.i), L::add(v.r, v.i)}; // (1 + i) v
        o[1] = cxAdd(d0MinusID2, t);
        o[5] = cxSub(d0MinusID2, t);
        o[3] = cxAdd(d0PlusID2, u);
        o[7] = cxSub(d0PlusID2, u);
    } else {
        const CCx<L> y = cxScale(d1PlusID3, k);
        const CCx<L> t = {L::sub(y.r, y.i), L::add(y.r, y.i)}; // (1 + i) y
        const CCx<L> v = cxScale(d1MinusID3, mk);
        const CCx<L> u = {L::add(v.r, v.i), L::sub(v.i, v.r)}; // (1 - i) v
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
inline void radix8Split(const CCx<L>* a, CCx<L>* o)
{
    const typename L::V k = L::set1(fftK);
    CCx<L> e[4], od[4];
    radix4<L, Inv>(a[0], a[2], a[4], a[6], e, 1);
    radix4<L, Inv>(a[1], a[3], a[5], a[7], od, 1);
    const CCx<L> o1 = od[1], o2 = od[2], o3 = od[3];
    const typename L::V sum1 = L::mul(L::add(o1.r, o1.i), k);  // (x + y) K
    const typename L::V sum3 = L::mul(L::add(o3.r, o3.i), k);
    o[0] = cxAdd(e[0], od[0]);
    o[4] = cxSub(e[0], od[0]);
    if constexpr (!Inv) {
        const CCx<L> turned1 = {sum1, L::mul(L::sub(o1.i, o1.r), k)};           // ((x+y)K, (y-x)K)
        o[1] = cxAdd(e[1], turned1);
        o[5] = cxSub(e[1], turned1);
        o[2] = cxSubI(e[2], o2);                                                 // + (y, -x)
        o[6] = cxAddI(e[2], o2);
        const typename L::V diff3 = L::mul(L::sub(o3.i, o3.r), k);              // (y - x) K
        o[3] = {L::add(e[3].r, diff3), L::sub(e[3].i, sum3)};                    // + ((y-x)K, -(x+y)K)
        o[7] = {L::sub(e[3].r, diff3), L::add(e[3].i, sum3)};
    } else {
        const CCx<L> turned1 = {L::mul(L::sub(o1.r, o1.i), k), sum1};           // ((x-y)K, (x+y)K)
        o[1] = cxAdd(e[1], turned1);
        o[5] = cxSub(e[1], turned1);
        o[2] = cxAddI(e[2], o2);                                                 // + (-y, x)
        o[6] = cxSubI(e[2], o2);
        const typename L::V diff3 = L::mul(L::sub(o3.r, o3.i), k);              // (x - y) K
        o[3] = {L::sub(e[3].r, sum3), L::add(e[3].i, diff3)};                    // + (-(x+y)K, (x-y)K)
        o[7] = {L::add(e[3].r, sum3), L::sub(e[3].i, diff3)};
    }
}

// Radix 8 of the first pass of variant 4: legs four apart first. With
// P, Q = D0 +- K(D1 - D3) and U, V = D2 +- K(D1 + D3): outputs 1 = P - iU, 7 = P + iU,
// 3 = Q + iV, 5 = Q - iV (the inverse swaps the signs of i).
template <class L, bool Inv>
inline void radix8Apart(const CCx<L>* a, CCx<L>* o)
{
    const typename L::V k = L::set1(fftK);
    CCx<L> s[4], d[4];
    for (int c = 0; c < 4; ++c) {
        s[c] = cxAdd(a[c], a[c + 4]);
        d[c] = cxSub(a[c], a[c + 4]);
    }
    radix4<L, Inv>(s[0], s[1], s[2], s[3], o, 2);
    const CCx<L> km = cxScale(cxSub(d[1], d[3]), k);
    const CCx<L> kp = cxScale(cxAdd(d[1], d[3]), k);
    const CCx<L> p = cxAdd(d[0], km), q = cxSub(d[0], km);
    const CCx<L> u = cxAdd(d[2], kp), v = cxSub(d[2], kp);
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

// One twiddled pass of radix R over len elements of B (groups of R*s elements).
// Butterfly j of a group has its legs at elements p*s + j; position p holds residue
// rev(p), multiplied by factor c = rev(p) of entry j / W of the section tw. Output u
// goes to element u*s + j: back into B, or, for the last pass, interleaved into dst.
template <class L, int R, bool Inv, bool Last>
void fftPass(double* b, std::size_t len, std::size_t s, const double* tw, double* dst)
{
    constexpr int w = L::W;
    constexpr int residue4[4] = {0, 2, 1, 3};
    constexpr int residue8[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const std::size_t entryDoubles = 2 * w * (R - 1);
    for (std::size_t g = 0; g < len; g += R * s) {
        for (std::size_t j = 0; j < s; j += w) {
            const double* t = tw + (j / w) * entryDoubles;
            CCx<L> a[R];
            for (int p = 0; p < R; ++p) {
                const std::size_t e = g + static_cast<std::size_t>(p) * s + j;
                const CCx<L> x = {L::load(b + 2 * e), L::load(b + 2 * e + w)};
                const int c = R == 4 ? residue4[p] : residue8[p];
                a[c] = c == 0 ? x : cxTwiddle<L, Inv>(x, t + 2 * w * (c - 1));
            }
            CCx<L> o[R];
            if constexpr (R == 4)
                radix4<L, Inv>(a[0], a[1], a[2], a[3], o, 1);
            else
                radix8<L, Inv>(a, o);
            for (int u = 0; u < R; ++u) {
                const std::size_t e = g + static_cast<std::size_t>(u) * s + j;
                if constexpr (Last) {
                    L::storeInterleaved(dst + 2 * e, o[u].r, o[u].i);
                } else {
                    L::store(b + 2 * e, o[u].r);
                    L::store(b + 2 * e + w, o[u].i);
                }
            }
        }
    }
}

// Runs a pass of radix r (4 or 8) and returns the section of the next pass.
template <class L, bool Inv>
const double* fftRunPass(int r, bool last, double* b, std::size_t len, std::size_t s, const double* tw,
                         double* dst)
{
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
struct CLaneScalar {
    using V = double;
    static constexpr int W = 1;
    static V add(V a, V b) { return a + b; }
    static V sub(V a, V b) { return a - b; }
    static V mul(V a, V b) { return a * b; }
    static V set1(double v) { return v; }
    static V load(const double* p) { return *p; }
    static void store(double* p, V v) { *p = v; }
    static void storeInterleaved(double* p, V re, V im)
    {
        p[0] = re;
        p[1] = im;
    }
};

} // namespace
} // namespace zun
