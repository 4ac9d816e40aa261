#pragma once

// The real transforms of one code variant, written once over a recombination lane type
// R and compiled by each unit for its own instruction set (FftReal.cpp: variants 0 to
// 3 with two-lane SSE2 vectors; FftRealAvx.cpp: variant 4 with four-lane AVX vectors).
// Each lane does exactly the scalar arithmetic, so every variant gives the same bits.
//
// R is a lane type (CLaneOf<W>: V, W, set1) with loadBins (W front bins k .. k+W-1 and
// W back bins m .. m-W+1 as a CBinGroup<W>), storeBins (the same bins back) and
// loadTable (x and y of W bins from W/2 table groups [x(k), x(k+1), y(k), y(k+1)]).
//
// A unit defines CVariantMembers<index> for its variants (their kernels, complex
// transforms, scaling and recombination lane) before it instantiates the entry points
// with ZUN_FFT_REAL_VARIANT. Everything has internal linkage.

#include "FftAlloc.h"
#include "setup/FftSpecSizes.h"
#include "transforms/FftComplex.h"
#include "kernels/FftKernels.h"
#include "transforms/FftReal.h"
#include "dispatch/FftLanes.h"
#include "vector/FftVector.h"

#include <cstdint>

namespace zun {
namespace {

// Real and imaginary parts of W front bins k .. k+W-1 and of W back bins m .. m-W+1,
// one bin a lane, in that order.
template <int W>
struct CBinGroup {
  typename CVecOf<W>::Type ar, ai, br, bi;
};

// Twiddle of the two-level form: coarse pair times fine pair.
template <class R>
ZUN_FFT_INLINE void twoLevelTwiddle(typename R::V cr, typename R::V ci, const double* fine,
                                    typename R::V& wr, typename R::V& wi) {
  typename R::V fr, fi;
  R::loadTable(fine, fr, fi);
  wr = cr * fr - ci * fi;
  wi = fi * cr + fr * ci;
}

// The forward recombination of the W bins from k and their partners, in place.
template <class R>
struct CPostForward {
  using V = typename R::V;
  double* data;
  std::int32_t half;

  // Small form: t0 = 0.5 cos, t1 = 0.5 - 0.5 sin.
  ZUN_FFT_INLINE void small(std::int32_t k, const double* t) const {
    double* front = data + 2 * k;
    double* back = data + 2 * (half - k);
    const CBinGroup<R::W> g = R::loadBins(front, back);
    V t0, t1;
    R::loadTable(t, t0, t1);
    const V dr = g.ar - g.br;
    const V di = g.ai + g.bi;
    const V p = t0 * di + t1 * dr;
    const V q = t1 * di - t0 * dr;
    R::storeBins(front, back, g.br + p, q - g.bi, g.ar - p, q - g.ai);
  }

  // Two-level form: the inputs halved first.
  ZUN_FFT_INLINE void twoLevel(std::int32_t k, V wr, V wi) const {
    double* front = data + 2 * k;
    double* back = data + 2 * (half - k);
    const CBinGroup<R::W> g = R::loadBins(front, back);
    const V h5 = R::set1(0.5);
    const V ar = g.ar * h5, ai = g.ai * h5;
    const V br = g.br * h5, bi = g.bi * h5;
    const V dr = ar - br, di = ai + bi;
    const V sr = ar + br, si = ai - bi;
    const V gg = di * wi - dr * wr;
    const V h = di * wr + dr * wi;
    R::storeBins(front, back, sr + h, gg + si, sr - h, gg - si);
  }
};

// The inverse recombination of the W bins from k and their partners, src to dst.
template <class R>
struct CPreInverse {
  using V = typename R::V;
  const double* src;
  double* dst;
  std::int32_t half;

  // Small form: T0 = cos, T1 = -sin.
  ZUN_FFT_INLINE void small(std::int32_t k, const double* t) const {
    const CBinGroup<R::W> g = R::loadBins(src + 2 * k, src + 2 * (half - k));
    V t0, t1;
    R::loadTable(t, t0, t1);
    const V dr = g.ar - g.br, di = g.ai + g.bi;
    const V sr = g.ar + g.br, si = g.ai - g.bi;
    const V u = t1 * dr - t0 * di;
    const V v = t0 * dr + t1 * di;
    R::storeBins(dst + 2 * k, dst + 2 * (half - k), sr + u, v + si, sr - u, v - si);
  }

  ZUN_FFT_INLINE void twoLevel(std::int32_t k, V wr, V wi) const {
    const CBinGroup<R::W> g = R::loadBins(src + 2 * k, src + 2 * (half - k));
    const V dr = g.ar - g.br, di = g.ai + g.bi;
    const V sr = g.ar + g.br, si = g.ai - g.bi;
    const V u = dr * wi - di * wr;
    const V v = dr * wr + di * wi;
    R::storeBins(dst + 2 * k, dst + 2 * (half - k), sr + u, v + si, sr - u, v - si);
  }
};

// Walks bins 1 .. N/4 with their partners (half = N/2 >= 8). Small form: four front
// bins per step (one four-lane group or two two-lane groups, each read and then
// written), consuming two table groups. Two-level form: blocks of 512 front bins with
// one coarse pair each, W bins per step, the fine table read from its start again in
// every block.
template <class R, class Op>
ZUN_FFT_INLINE void recombine(const Op& op, std::int32_t half, const double* table, bool twoLevel) {
  using V = typename R::V;
  constexpr int w = R::W;
  const std::int32_t quarter = half / 2;
  if (!twoLevel) {
    for (std::int32_t k = 1; k < quarter; k += 4, table += 8) {
#pragma GCC unroll 2
      for (int h = 0; h < 4; h += w) op.small(k + h, table + 2 * h);
    }
    return;
  }
  const double* coarse = table + 1024;
  for (std::int32_t block = 0; block * 512 < quarter; ++block) {
    const V cr = R::set1(coarse[2 * block]);
    const V ci = R::set1(coarse[2 * block + 1]);
    const double* fine = table;
    for (std::int32_t i = 1; i < 512; i += w, fine += 2 * w) {
      V wr, wi;
      twoLevelTwiddle<R>(cr, ci, fine, wr, wi);
      op.twoLevel(block * 512 + i, wr, wi);
    }
  }
}

template <class R>
ZUN_FFT_INLINE void postForward(double* data, std::int32_t half, const double* table,
                                bool twoLevel) {
  recombine<R>(CPostForward<R>{data, half}, half, table, twoLevel);
}

template <class R>
ZUN_FFT_INLINE void preInverse(const double* src, double* dst, std::int32_t half,
                               const double* table, bool twoLevel) {
  recombine<R>(CPreInverse<R>{src, dst, half}, half, table, twoLevel);
}

template <int V>
struct CVariantMembers;

// What variant `index` calls of its own namespace `ns`, and its recombination lane.
#define ZUN_FFT_VARIANT_MEMBERS(ns, index, recomb)                                           \
  template <>                                                                                \
  struct CVariantMembers<index> {                                                            \
    using Recomb = recomb;                                                                   \
    static const CFftKernelTables& kernels() { return ns::fftKernelTables; }                 \
    static void complexForward(const double* s, double* d, std::int32_t n, const double* tw, \
                               const std::uint32_t* br, double* w) {                         \
      ns::fftComplexForward(s, d, n, tw, br, w);                                             \
    }                                                                                        \
    static void complexInverse(const double* s, double* d, std::int32_t n, const double* tw, \
                               const std::uint32_t* br, double* w) {                         \
      ns::fftComplexInverse(s, d, n, tw, br, w);                                             \
    }                                                                                        \
    static void scale(double* x, std::int32_t n, double s) { ns::vecScaleInPlace(x, n, s); } \
  };

// Checks shared by both directions. A record that passed fftInitSpec in this variant
// always has the tables its band reads; one built by another variant or for another
// order, one that claims an order this variant cannot serve, or one that lacks a table,
// is refused rather than followed.
template <int V>
ZUN_FFT_INLINE FftStatus checkSpec(const double* src, double* dst, const CFFTSpec* spec,
                                   EFftBand& band) {
  if (!spec) return statusNullPointer;
  if (spec->id != fftSpecId) return statusBadSpec;
  if (!src || !dst) return statusNullPointer;
  if (spec->order < 0 || spec->order > fftMaxOrder) return statusBadSpec;
  if (spec->builtFor != fftSpecBuiltFor(V, spec->order)) return statusBadSpec;
  band = fftBandOf(V, spec->order);
  switch (band) {
    case EFftBand::realKernel:
      return statusOk;
    case EFftBand::complexKernel:
      return spec->recombFwdTable && spec->recombInvTable ? statusOk : statusBadSpec;
    case EFftBand::complexFft:
      return spec->recombFwdTable && spec->recombInvTable && spec->twiddleTable &&
                     spec->bitRevTable && spec->workBytes > 0
                 ? statusOk
                 : statusBadSpec;
    case EFftBand::large:
      break;
  }
  return statusBadSpec;  // the large engine is not built
}

ZUN_FFT_INLINE bool isDoubleAligned(const double* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & (sizeof(double) - 1)) == 0;
}

// The caller's buffer from its next 64-byte boundary, or a private one.
ZUN_FFT_INLINE double* takeWork(std::uint8_t* work, std::int32_t workBytes, void*& owned) {
  owned = nullptr;
  if (work) {
    const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(work);
    return reinterpret_cast<double*>(work + (((a + 63) & ~std::uintptr_t(63)) - a));
  }
  owned = fftAllocWorkBuffer(workBytes);
  return static_cast<double*>(owned);
}

// The half-size complex transform of a direction, scaled when the direction asks.
template <int V, bool Inv>
ZUN_FFT_INLINE void halfTransform(EFftBand band, bool scaled, const double* src, double* dst,
                                  std::int32_t half, const CFFTSpec* spec, double* work) {
  using M = CVariantMembers<V>;
  const CFftKernelTables& kt = M::kernels();
  const std::int32_t slot = spec->order - 1;
  if (band == EFftBand::complexKernel) {
    if (scaled)
      (Inv ? kt.cplxInvScaled : kt.cplxFwdScaled)[slot](src, dst, spec->scale);
    else
      (Inv ? kt.cplxInv : kt.cplxFwd)[slot](src, dst);
    return;
  }
  if constexpr (Inv)
    M::complexInverse(src, dst, half, spec->twiddleTable, spec->bitRevTable, work);
  else
    M::complexForward(src, dst, half, spec->twiddleTable, spec->bitRevTable, work);
  if (scaled) M::scale(dst, 2 * half, spec->scale);
}

// Forward: half-size transform, DC and Nyquist, recombination. Inverse: DC and
// Nyquist read first, recombination, half-size transform in place.
template <int V, bool Inv>
ZUN_FFT_INLINE FftStatus realTransform(const double* src, double* dst, const CFFTSpec* spec,
                                       std::uint8_t* work) {
  using R = typename CVariantMembers<V>::Recomb;
  EFftBand band = EFftBand::realKernel;
  const FftStatus st = checkSpec<V>(src, dst, spec, band);
  if (st != statusOk) return st;
  const std::int32_t order = spec->order;
  const bool scaled = (Inv ? spec->invScaleFlag : spec->fwdScaleFlag) != 0;
  if (band == EFftBand::realKernel) {
    // The fixed-size kernels read and write plain doubles: data off its natural
    // alignment goes through an aligned copy (at most 32 values), so any byte address
    // is accepted as everywhere else in the library.
    const CFftKernelTables& kt = CVariantMembers<V>::kernels();
    const auto run = [&](const double* s, double* d) {
      if (scaled)
        (Inv ? kt.realInvScaled : kt.realFwdScaled)[order](s, d, spec->scale);
      else
        (Inv ? kt.realInv : kt.realFwd)[order](s, d);
    };
    if (isDoubleAligned(src) && isDoubleAligned(dst)) {
      run(src, dst);
    } else {
      alignas(64) double staged[32];
      const std::size_t bytes = sizeof(double) << order;
      __builtin_memcpy(staged, src, bytes);
      run(staged, staged);
      __builtin_memcpy(dst, staged, bytes);
    }
    return statusOk;
  }
  const std::int32_t half = std::int32_t(1) << (order - 1);
  const bool twoLevel = order >= fftTwoLevelRecombOrder(V);
  void* owned = nullptr;
  double* w = nullptr;
  if (band == EFftBand::complexFft) {
    // Taken before anything is written, so a failure leaves dst untouched.
    w = takeWork(work, spec->workBytes, owned);
    if (!w) return statusNoMemory;
  }
  if constexpr (!Inv) {
    halfTransform<V, false>(band, scaled, src, dst, half, spec, w);
    const double a = fftLoadDouble(dst), b = fftLoadDouble(dst + 1);
    fftStoreDouble(dst, a + b);
    fftStoreDouble(dst + 1, a - b);
    postForward<R>(dst, half, spec->recombFwdTable, twoLevel);
  } else {
    const double a = fftLoadDouble(src), b = fftLoadDouble(src + 1);
    preInverse<R>(src, dst, half, spec->recombInvTable, twoLevel);
    fftStoreDouble(dst, a + b);
    fftStoreDouble(dst + 1, a - b);
    halfTransform<V, true>(band, scaled, dst, dst, half, spec, w);
  }
  if (owned) fftFreeWorkBuffer(owned);
  return statusOk;
}

}  // namespace
}  // namespace zun

#define ZUN_FFT_REAL_VARIANT(ns, index, attrs)                                                  \
  namespace zun::ns {                                                                           \
  attrs FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec,          \
                                 std::uint8_t* work) {                                          \
    return realTransform<index, false>(src, dst, spec, work);                                   \
  }                                                                                             \
  attrs FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec,          \
                                 std::uint8_t* work) {                                          \
    return realTransform<index, true>(src, dst, spec, work);                                    \
  }                                                                                             \
  attrs void fftRealPostForward(double* data, std::int32_t half, const double* table) {         \
    postForward<CVariantMembers<index>::Recomb>(                                                \
        data, half, table, 2 * half >= (std::int32_t(1) << fftTwoLevelRecombOrder(index)));     \
  }                                                                                             \
  attrs void fftRealPreInverse(const double* src, double* dst, std::int32_t half,               \
                               const double* table) {                                           \
    preInverse<CVariantMembers<index>::Recomb>(                                                 \
        src, dst, half, table, 2 * half >= (std::int32_t(1) << fftTwoLevelRecombOrder(index))); \
  }                                                                                             \
  }
