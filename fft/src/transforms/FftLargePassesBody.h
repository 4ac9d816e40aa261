// Radix-4 and radix-8 column passes of the large transform, compiled per variant by
// FftForEachVariant.h (no include guard on purpose). A tile of groups x radix x cnt
// points is held split by lanes (W real parts, then W imaginary parts); butterfly j of
// group g has its legs at the points j + s cnt of the group, leg s carrying the residue
// rev(s), and its outputs go back to the legs in natural order. W butterflies run side by
// side. The factors come from the level twiddle table as forward values (cos, -sin); the
// inverse passes use their conjugates and turn every rotation the other way.
//
// Products are rounded before they are added (no fused multiply-add); the turns by
// e^(-i pi/4) multiply by the correctly rounded sqrt(1/2).

#include "transforms/FftLarge.h"
#include "kernels/FftConstants.h"

#include <cstddef>
#include <cstdint>

#include "dispatch/FftLanesBody.h"

namespace zun::ZUN_FFT_NS {
namespace {

constexpr int kLargeLanes = ZUN_FFT_AVX ? 4 : 2;
using CLargeLane = CLaneOf<kLargeLanes>;
using LV = CLargeLane::V;
using LCx = CCx<CLargeLane>;

ZUN_FFT_INLINE LV lload(const double* p) {
  LV v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
ZUN_FFT_INLINE void lstore(double* p, LV v) {
  __builtin_memcpy(p, &v, sizeof v);
}
ZUN_FFT_INLINE LCx lloadCx(const double* p) {
  return {lload(p), lload(p + kLargeLanes)};
}
ZUN_FFT_INLINE void lstoreCx(double* p, LCx v) {
  lstore(p, v.re);
  lstore(p + kLargeLanes, v.im);
}

ZUN_FFT_INLINE LCx ladd(LCx a, LCx b) {
  return {a.re + b.re, a.im + b.im};
}
ZUN_FFT_INLINE LCx lsub(LCx a, LCx b) {
  return {a.re - b.re, a.im - b.im};
}
// x times the factor f (forward) or its conjugate (inverse).
template <bool Inv>
ZUN_FFT_INLINE LCx lmul(LCx x, LCx f) {
  if constexpr (!Inv)
    return {x.re * f.re - x.im * f.im, x.re * f.im + x.im * f.re};
  else
    return {x.re * f.re + x.im * f.im, x.im * f.re - x.re * f.im};
}
// a - i b in the forward direction (a + i b in the inverse), and the other one.
template <bool Inv>
ZUN_FFT_INLINE LCx lsubTurn(LCx a, LCx b) {
  if constexpr (!Inv)
    return {a.re + b.im, a.im - b.re};
  else
    return {a.re - b.im, a.im + b.re};
}
template <bool Inv>
ZUN_FFT_INLINE LCx laddTurn(LCx a, LCx b) {
  return lsubTurn<!Inv>(a, b);
}
// z times e^(-i pi/4) (forward) or e^(+i pi/4) (inverse).
template <bool Inv>
ZUN_FFT_INLINE LCx lturn8(LCx z, LV h) {
  if constexpr (!Inv)
    return {(z.re + z.im) * h, (z.im - z.re) * h};
  else
    return {(z.re - z.im) * h, (z.re + z.im) * h};
}
// z times e^(-3i pi/4) (forward) or e^(+3i pi/4) (inverse).
template <bool Inv>
ZUN_FFT_INLINE LCx lturn38(LCx z, LV mh) {
  if constexpr (!Inv)
    return {(z.re - z.im) * mh, (z.re + z.im) * mh};
  else
    return {(z.re + z.im) * mh, (z.im - z.re) * mh};
}

// Doubles from point p of a lane-split buffer (p a multiple of the lane count).
constexpr std::size_t at(std::size_t p) {
  return 2 * p;
}

template <bool Inv>
void largeRadix4(double* data, std::int32_t cnt, std::int32_t groups, const double* tw) {
  if (groups < 1) return;
  const auto c = static_cast<std::size_t>(cnt);
  constexpr std::size_t w = kLargeLanes;
  if (groups > 1) {
    for (std::int32_t g = 0; g < groups; ++g) {
      double* base = data + at(static_cast<std::size_t>(g) * 4 * c);
      const double* t = tw;
      for (std::size_t j = 0; j < c; j += w, t += 6 * w) {
        double* p0 = base + at(j);
        double* p1 = p0 + at(c);
        double* p2 = p1 + at(c);
        double* p3 = p2 + at(c);
        const LCx l0 = lloadCx(p0);
        const LCx a = lmul<Inv>(lloadCx(p2), lloadCx(t));
        const LCx cc = lmul<Inv>(lloadCx(p1), lloadCx(t + 2 * w));
        const LCx e = lmul<Inv>(lloadCx(p3), lloadCx(t + 4 * w));
        const LCx s = ladd(l0, cc), d = lsub(l0, cc);
        const LCx ae = ladd(a, e), ad = lsub(a, e);
        lstoreCx(p0, ladd(s, ae));
        lstoreCx(p2, lsub(s, ae));
        lstoreCx(p1, lsubTurn<Inv>(d, ad));
        lstoreCx(p3, laddTurn<Inv>(d, ad));
      }
    }
    return;
  }
  // The tile's last pass: T and U stored for the first half only, the factor of
  // residue 3 folded in as T U; the second half turns them by e^(-i pi/4) and -i.
  const LV h = CLargeLane::set1(fftk::kSqrtHalf);
  const std::size_t half = c / 2;
  for (int second = 0; second < 2; ++second) {
    const double* t = tw;
    for (std::size_t j = 0; j < half; j += w, t += 4 * w) {
      LCx tf = lloadCx(t);
      LCx uf = lloadCx(t + 2 * w);
      if (second) {
        tf = {(tf.re + tf.im) * h, (tf.im - tf.re) * h};
        uf = {uf.im, CLargeLane::set1(0.0) - uf.re};
      }
      double* p0 = data + at(j + (second ? half : 0));
      double* p1 = p0 + at(c);
      double* p2 = p1 + at(c);
      double* p3 = p2 + at(c);
      const LCx l0 = lloadCx(p0), l2 = lloadCx(p2);
      const LCx y = lmul<Inv>(lloadCx(p3), uf);
      const LCx u = lmul<Inv>(ladd(l2, y), tf);
      const LCx v = lmul<Inv>(lsub(l2, y), tf);
      const LCx cc = lmul<Inv>(lloadCx(p1), uf);
      const LCx s = ladd(l0, cc), d = lsub(l0, cc);
      lstoreCx(p0, ladd(s, u));
      lstoreCx(p2, lsub(s, u));
      lstoreCx(p1, lsubTurn<Inv>(d, v));
      lstoreCx(p3, laddTurn<Inv>(d, v));
    }
  }
}

template <bool Inv>
void largeRadix8(double* data, std::int32_t cnt, std::int32_t groups, const double* tw) {
  if (groups < 1) return;
  const auto c = static_cast<std::size_t>(cnt);
  constexpr std::size_t w = kLargeLanes;
  const LV h = CLargeLane::set1(fftk::kSqrtHalf);
  const LV mh = CLargeLane::set1(-fftk::kSqrtHalf);
  for (std::int32_t g = 0; g < groups; ++g) {
    double* base = data + at(static_cast<std::size_t>(g) * 8 * c);
    const double* t = tw;
    for (std::size_t j = 0; j < c; j += w, t += 14 * w) {
      double* p = base + at(j);
      LCx z[8];
      z[0] = lloadCx(p);
#pragma GCC unroll 8
      for (int l = 1; l < 8; ++l) {
        const int leg = ((l & 1) << 2) | (l & 2) | (l >> 2);  // the leg carrying residue l
        z[l] = lmul<Inv>(lloadCx(p + at(static_cast<std::size_t>(leg) * c)),
                         lloadCx(t + 2 * w * static_cast<std::size_t>(l - 1)));
      }
      // Four-point transforms of the even and of the odd residues.
      LCx e[4], o[4];
#pragma GCC unroll 2
      for (int k = 0; k < 2; ++k) {
        const LCx* q = z + k;  // q[0], q[2], q[4], q[6]
        LCx* out = k == 0 ? e : o;
        const LCx s0 = ladd(q[0], q[4]), d0 = lsub(q[0], q[4]);
        const LCx s1 = ladd(q[2], q[6]), d1 = lsub(q[2], q[6]);
        out[0] = ladd(s0, s1);
        out[2] = lsub(s0, s1);
        out[1] = lsubTurn<Inv>(d0, d1);
        out[3] = laddTurn<Inv>(d0, d1);
      }
      const LCx r1 = lturn8<Inv>(o[1], h);
      const LCx r3 = lturn38<Inv>(o[3], mh);
      lstoreCx(p, ladd(e[0], o[0]));
      lstoreCx(p + at(4 * c), lsub(e[0], o[0]));
      lstoreCx(p + at(c), ladd(e[1], r1));
      lstoreCx(p + at(5 * c), lsub(e[1], r1));
      lstoreCx(p + at(2 * c), lsubTurn<Inv>(e[2], o[2]));
      lstoreCx(p + at(6 * c), laddTurn<Inv>(e[2], o[2]));
      lstoreCx(p + at(3 * c), ladd(e[3], r3));
      lstoreCx(p + at(7 * c), lsub(e[3], r3));
    }
  }
}

}  // namespace

void fftLargeRadix4Fwd(double* data, double*, std::int32_t cnt, std::int32_t groups,
                       const double* twiddles) {
  largeRadix4<false>(data, cnt, groups, twiddles);
}
void fftLargeRadix4Inv(double* data, double*, std::int32_t cnt, std::int32_t groups,
                       const double* twiddles) {
  largeRadix4<true>(data, cnt, groups, twiddles);
}
void fftLargeRadix8Fwd(double* data, double*, std::int32_t cnt, std::int32_t groups,
                       const double* twiddles) {
  largeRadix8<false>(data, cnt, groups, twiddles);
}
void fftLargeRadix8Inv(double* data, double*, std::int32_t cnt, std::int32_t groups,
                       const double* twiddles) {
  largeRadix8<true>(data, cnt, groups, twiddles);
}

}  // namespace zun::ZUN_FFT_NS
