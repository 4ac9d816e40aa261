// The real transforms of one code variant, compiled per variant by FftForEachVariant.h
// (no include guard on purpose): one body over a recombination lane type R, two lanes in
// the 128-bit variants and four in the 256-bit one. Each lane does exactly the scalar
// arithmetic, so every variant gives the same bits.
//
// R is a lane type (CLaneOf<W>: V, W, set1) with loadBins (W front bins k .. k+W-1 and
// W back bins m .. m-W+1 as a CBinGroup<W>), storeBins (the same bins back) and
// loadTable (x and y of W bins from W/2 table groups [x(k), x(k+1), y(k), y(k+1)]).
// The body calls its own variant's kernels, complex transforms and scaling.

#include "FftAlloc.h"
#include "setup/FftSpecSizes.h"
#include "transforms/FftComplex.h"
#include "kernels/FftKernels.h"
#include "transforms/FftReal.h"
#include "vector/FftVector.h"

#include <cstdint>
#include <immintrin.h>

#include "dispatch/FftLanesBody.h"

namespace zun::ZUN_FFT_NS {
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

#if ZUN_FFT_AVX
// Four lanes: bins k .. k+3 and m .. m-3, read as 16-byte halves and written as whole
// vectors; two table groups give x(k .. k+3) and y(k .. k+3).
struct CRecomb : CLaneOf<4> {
  static ZUN_FFT_INLINE V halves(const double* lo, const double* hi) {
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(lo)), _mm_loadu_pd(hi), 1);
  }
  static ZUN_FFT_INLINE CBinGroup<W> loadBins(const double* front, const double* back) {
    const __m256d a0 = halves(front, front + 4);      // k, k+2
    const __m256d a1 = halves(front + 2, front + 6);  // k+1, k+3
    const __m256d b0 = halves(back, back - 4);        // m, m-2
    const __m256d b1 = halves(back - 2, back - 6);    // m-1, m-3
    return {_mm256_unpacklo_pd(a0, a1), _mm256_unpackhi_pd(a0, a1), _mm256_unpacklo_pd(b0, b1),
            _mm256_unpackhi_pd(b0, b1)};
  }
  static ZUN_FFT_INLINE void storeBins(double* front, double* back, V kr, V ki, V mr, V mi) {
    const __m256d k0 = _mm256_unpacklo_pd(kr, ki),
                  k1 = _mm256_unpackhi_pd(kr, ki);  // k, k+2 | k+1, k+3
    const __m256d m0 = _mm256_unpacklo_pd(mr, mi),
                  m1 = _mm256_unpackhi_pd(mr, mi);  // m, m-2 | m-1, m-3
    _mm256_storeu_pd(front, _mm256_permute2f128_pd(k0, k1, 0x20));
    _mm256_storeu_pd(front + 4, _mm256_permute2f128_pd(k0, k1, 0x31));
    _mm256_storeu_pd(back - 2, _mm256_permute2f128_pd(m1, m0, 0x20));
    _mm256_storeu_pd(back - 6, _mm256_permute2f128_pd(m1, m0, 0x31));
  }
  static ZUN_FFT_INLINE void loadTable(const double* t, V& x, V& y) {
    x = halves(t, t + 4);
    y = halves(t + 2, t + 6);
  }
};

#else
// Two lanes: bins k, k+1 and m, m-1; a table group [x(k), x(k+1), y(k), y(k+1)].
struct CRecomb : CLaneOf<2> {
  static ZUN_FFT_INLINE CBinGroup<W> loadBins(const double* front, const double* back) {
    const __m128d a0 = _mm_loadu_pd(front);
    const __m128d a1 = _mm_loadu_pd(front + 2);
    const __m128d b0 = _mm_loadu_pd(back);
    const __m128d b1 = _mm_loadu_pd(back - 2);
    return {_mm_unpacklo_pd(a0, a1), _mm_unpackhi_pd(a0, a1), _mm_unpacklo_pd(b0, b1),
            _mm_unpackhi_pd(b0, b1)};
  }
  static ZUN_FFT_INLINE void storeBins(double* front, double* back, V kr, V ki, V mr, V mi) {
    _mm_storeu_pd(front, _mm_unpacklo_pd(kr, ki));
    _mm_storeu_pd(front + 2, _mm_unpackhi_pd(kr, ki));
    _mm_storeu_pd(back, _mm_unpacklo_pd(mr, mi));
    _mm_storeu_pd(back - 2, _mm_unpackhi_pd(mr, mi));
  }
  static ZUN_FFT_INLINE void loadTable(const double* t, V& x, V& y) {
    x = _mm_loadu_pd(t);
    y = _mm_loadu_pd(t + 2);
  }
};

#endif

// Checks shared by both directions. A record that passed fftInitSpec in this variant
// always has the tables its band reads; one built by another variant or for another
// order, one that claims an order this variant cannot serve, or one that lacks a table,
// is refused rather than followed.
ZUN_FFT_INLINE FftStatus checkSpec(const double* src, double* dst, const CFFTSpec* spec,
                                   EFftBand& band) {
  if (!spec) return statusNullPointer;
  if (spec->id != fftSpecId) return statusBadSpec;
  if (!src || !dst) return statusNullPointer;
  if (spec->order < 0 || spec->order > fftMaxOrder) return statusBadSpec;
  if (spec->builtFor != fftSpecBuiltFor(ZUN_FFT_INDEX, spec->order)) return statusBadSpec;
  band = fftBandOf(ZUN_FFT_INDEX, spec->order);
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
      return spec->recombFwdTable && spec->recombInvTable && spec->twiddleTable &&
                     spec->bitRevTable && spec->levelTwiddles[0] && spec->workBytes > 0
                 ? statusOk
                 : statusBadSpec;
  }
  return statusBadSpec;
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
template <bool Inv>
ZUN_FFT_INLINE void halfTransform(EFftBand band, bool scaled, const double* src, double* dst,
                                  std::int32_t half, const CFFTSpec* spec, double* work) {
  const CFftKernelTables& kt = fftKernelTables;
  const std::int32_t slot = spec->order - 1;
  if (band == EFftBand::complexKernel) {
    if (scaled)
      (Inv ? kt.cplxInvScaled : kt.cplxFwdScaled)[slot](src, dst, spec->scale);
    else
      (Inv ? kt.cplxInv : kt.cplxFwd)[slot](src, dst);
    return;
  }
  if (band == EFftBand::large) {
    // The large engine applies the scale itself, row by row.
    if constexpr (Inv)
      fftLargeInverse(spec, src, dst, spec->order - 1, work);
    else
      fftLargeForward(spec, src, dst, spec->order - 1, work);
    return;
  }
  if constexpr (Inv)
    fftComplexInverse(src, dst, half, spec->twiddleTable, spec->bitRevTable, work);
  else
    fftComplexForward(src, dst, half, spec->twiddleTable, spec->bitRevTable, work);
  if (scaled) vecScaleInPlace(dst, 2 * half, spec->scale);
}

// Forward: half-size transform, DC and Nyquist, recombination. Inverse: DC and
// Nyquist read first, recombination, half-size transform in place.
template <bool Inv>
ZUN_FFT_INLINE FftStatus realTransform(const double* src, double* dst, const CFFTSpec* spec,
                                       std::uint8_t* work) {
  using R = CRecomb;
  EFftBand band = EFftBand::realKernel;
  const FftStatus st = checkSpec(src, dst, spec, band);
  if (st != statusOk) return st;
  const std::int32_t order = spec->order;
  const bool scaled = (Inv ? spec->invScaleFlag : spec->fwdScaleFlag) != 0;
  if (band == EFftBand::realKernel) {
    // The fixed-size kernels read and write plain doubles: data off its natural
    // alignment goes through an aligned copy (at most 32 values), so any byte address
    // is accepted as everywhere else in the library.
    const CFftKernelTables& kt = fftKernelTables;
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
  const bool twoLevel = order >= fftTwoLevelRecombOrder(ZUN_FFT_INDEX);
  void* owned = nullptr;
  double* w = nullptr;
  if (band == EFftBand::complexFft || band == EFftBand::large) {
    // Taken before anything is written, so a failure leaves dst untouched.
    w = takeWork(work, spec->workBytes, owned);
    if (!w) return statusNoMemory;
  }
  if constexpr (!Inv) {
    halfTransform<false>(band, scaled, src, dst, half, spec, w);
    const double a = fftLoadDouble(dst), b = fftLoadDouble(dst + 1);
    fftStoreDouble(dst, a + b);
    fftStoreDouble(dst + 1, a - b);
    postForward<R>(dst, half, spec->recombFwdTable, twoLevel);
  } else {
    const double a = fftLoadDouble(src), b = fftLoadDouble(src + 1);
    preInverse<R>(src, dst, half, spec->recombInvTable, twoLevel);
    fftStoreDouble(dst, a + b);
    fftStoreDouble(dst + 1, a - b);
    halfTransform<true>(band, scaled, dst, dst, half, spec, w);
  }
  if (owned) fftFreeWorkBuffer(owned);
  return statusOk;
}

}  // namespace

FftStatus fftForwardReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work) {
  return realTransform<false>(src, dst, spec, work);
}
FftStatus fftInverseReal(const double* src, double* dst, const CFFTSpec* spec, std::uint8_t* work) {
  return realTransform<true>(src, dst, spec, work);
}
void fftRealPostForward(double* data, std::int32_t half, const double* table) {
  postForward<CRecomb>(data, half, table,
                       2 * half >= (std::int32_t(1) << fftTwoLevelRecombOrder(ZUN_FFT_INDEX)));
}
void fftRealPreInverse(const double* src, double* dst, std::int32_t half, const double* table) {
  preInverse<CRecomb>(src, dst, half, table,
                      2 * half >= (std::int32_t(1) << fftTwoLevelRecombOrder(ZUN_FFT_INDEX)));
}

}  // namespace zun::ZUN_FFT_NS
