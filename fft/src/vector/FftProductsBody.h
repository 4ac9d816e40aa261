// The spectrum products of one code variant, compiled per variant by FftForEachVariant.h
// (no include guard on purpose): the packed product on 128-bit vectors in every variant,
// the accumulate-first multiply-accumulate of the 128-bit variants here and the
// product-first one of the 256-bit variant in FftProductsAvxBody.h.

#include "FftStatus.h"
#include "dispatch/FftSimd.h"
#include "vector/FftVector.h"

#include <immintrin.h>

#include <cstdint>

namespace zun::ZUN_FFT_NS {
namespace {

// The add-subtract step (x0 - y0, x1 + y1), exactly: the SSE3 instruction where the
// variant may use it, else a sign flip and an addition, which gives the same bits.
struct Combine {
  static ZUN_FFT_INLINE __m128d addSub(__m128d x, __m128d y) {
#if ZUN_FFT_SSE3
    return _mm_addsub_pd(x, y);
#else
    return _mm_add_pd(x, _mm_xor_pd(y, _mm_set_pd(0.0, -0.0)));
#endif
  }
};

inline bool productsAligned16(const void* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
}

template <bool Aligned>
inline __m128d productsLoad(const double* p) {
  if constexpr (Aligned)
    return _mm_load_pd(p);
  else
    return _mm_loadu_pd(p);
}

template <bool Aligned>
inline void productsStore(double* p, __m128d v) {
  if constexpr (Aligned)
    _mm_store_pd(p, v);
  else
    _mm_storeu_pd(p, v);
}

// The complex product of the (re, im) vector va and the element at b, broadcast:
// (va.re*b.re - va.im*b.im, va.im*b.re + va.re*b.im), each product rounded.
template <class C>
inline __m128d productsMul(__m128d va, const double* b) {
  const __m128d br = fftBroadcastDouble(b);
  const __m128d bi = fftBroadcastDouble(b + 1);
  const __m128d swapped = _mm_shuffle_pd(va, va, 1);
  return C::addSub(_mm_mul_pd(va, br), _mm_mul_pd(swapped, bi));
}

// dst[k] = a[k] * b[k]; a is vector-loaded, b broadcast. All inputs of an element are
// read before it is written, so dst may coincide with a or b.
template <class C, bool AlignedA, bool AlignedDst>
void productsMulLoop(const double* a, const double* b, double* dst, std::uint32_t count) {
  std::uint32_t k = 0;
  for (; count - k >= 2; k += 2) {
    const std::size_t o = 2 * static_cast<std::size_t>(k);
    const __m128d r0 = productsMul<C>(productsLoad<AlignedA>(a + o), b + o);
    const __m128d r1 = productsMul<C>(productsLoad<AlignedA>(a + o + 2), b + o + 2);
    productsStore<AlignedDst>(dst + o, r0);
    productsStore<AlignedDst>(dst + o + 2, r1);
  }
  if (k < count) {
    const std::size_t o = 2 * static_cast<std::size_t>(k);
    productsStore<AlignedDst>(dst + o, productsMul<C>(productsLoad<AlignedA>(a + o), b + o));
  }
}

template <class C>
void productsMulKernel(const double* a, const double* b, double* dst, std::uint32_t count) {
  const bool alignedA = productsAligned16(a);
  const bool alignedDst = productsAligned16(dst);
  if (alignedA && alignedDst)
    productsMulLoop<C, true, true>(a, b, dst, count);
  else if (alignedA)
    productsMulLoop<C, true, false>(a, b, dst, count);
  else if (alignedDst)
    productsMulLoop<C, false, true>(a, b, dst, count);
  else
    productsMulLoop<C, false, false>(a, b, dst, count);
}

// acc[k] += a[k] * b[k], accumulate-first: re = (acc.re + a.re*b.re) - a.im*b.im,
// im = (acc.im + a.im*b.re) + a.re*b.im.
template <class C, bool AlignedA, bool AlignedAcc>
inline __m128d productsMulAccOne(const double* a, const double* b, const double* acc) {
  const __m128d va = productsLoad<AlignedA>(a);
  const __m128d br = fftBroadcastDouble(b);
  const __m128d bi = fftBroadcastDouble(b + 1);
  const __m128d swapped = _mm_shuffle_pd(va, va, 1);
  const __m128d first = _mm_add_pd(productsLoad<AlignedAcc>(acc), _mm_mul_pd(va, br));
  return C::addSub(first, _mm_mul_pd(swapped, bi));
}

template <class C, bool AlignedA, bool AlignedAcc>
void productsMulAccLoop(const double* a, const double* b, double* acc, std::int64_t count) {
  std::int64_t k = 0;
  for (; count - k >= 2; k += 2) {
    const std::size_t o = 2 * static_cast<std::size_t>(k);
    const __m128d r0 = productsMulAccOne<C, AlignedA, AlignedAcc>(a + o, b + o, acc + o);
    const __m128d r1 =
        productsMulAccOne<C, AlignedA, AlignedAcc>(a + o + 2, b + o + 2, acc + o + 2);
    productsStore<AlignedAcc>(acc + o, r0);
    productsStore<AlignedAcc>(acc + o + 2, r1);
  }
  if (k < count) {
    const std::size_t o = 2 * static_cast<std::size_t>(k);
    productsStore<AlignedAcc>(acc + o,
                              productsMulAccOne<C, AlignedA, AlignedAcc>(a + o, b + o, acc + o));
  }
}

template <class C>
void productsMulAccKernel(const double* a, const double* b, double* acc, std::int64_t count) {
  // b is read by broadcasts, so only a and acc choose the access width.
  const bool alignedA = productsAligned16(a);
  const bool alignedAcc = productsAligned16(acc);
  if (alignedA && alignedAcc)
    productsMulAccLoop<C, true, true>(a, b, acc, count);
  else if (alignedA)
    productsMulAccLoop<C, true, false>(a, b, acc, count);
  else if (alignedAcc)
    productsMulAccLoop<C, false, true>(a, b, acc, count);
  else
    productsMulAccLoop<C, false, false>(a, b, acc, count);
}

// The packed product: real DC (and Nyquist for even n), then the complex pairs.
template <class InPlace, class Kernel>
FftStatus productsMulPacked(const double* a, const double* b, double* dst, std::int32_t n,
                            InPlace inPlace, Kernel kernel) {
  if (b == dst) return inPlace(a, dst, n);
  if (a == dst) return inPlace(b, dst, n);
  if (a == nullptr || b == nullptr || dst == nullptr) return statusNullPointer;
  if (n < 1) return statusBadLength;
  fftStoreDouble(dst, fftLoadDouble(a) * fftLoadDouble(b));
  std::int32_t start = 1;
  if ((n & 1) == 0) {
    fftStoreDouble(dst + 1, fftLoadDouble(a + 1) * fftLoadDouble(b + 1));
    start = 2;
  }
  const auto pairs = static_cast<std::uint32_t>((n - start) / 2);
  if (pairs != 0) kernel(a + start, b + start, dst + start, pairs);
  return statusOk;
}

template <class Kernel>
FftStatus productsMulPackedInPlace(const double* src, double* dst, std::int32_t n, Kernel kernel) {
  if (src == nullptr || dst == nullptr) return statusNullPointer;
  if (n < 1) return statusBadLength;
  fftStoreDouble(dst, fftLoadDouble(dst) * fftLoadDouble(src));
  std::int32_t start = 1;
  if ((n & 1) == 0) {
    fftStoreDouble(dst + 1, fftLoadDouble(dst + 1) * fftLoadDouble(src + 1));
    start = 2;
  }
  const auto pairs = static_cast<std::uint32_t>((n - start) / 2);
  if (pairs != 0) kernel(src + start, dst + start, pairs);
  return statusOk;
}

// Multiply-accumulate with its checks: kernel(a, b, acc, n) unless a pointer is null or
// n is below 1.
template <class Kernel>
FftStatus productsMulAcc(const double* a, const double* b, double* acc, std::int32_t n,
                         Kernel kernel) {
  if (a == nullptr || b == nullptr || acc == nullptr) return statusNullPointer;
  if (n < 1) return statusBadLength;
  kernel(a, b, acc, n);
  return statusOk;
}

// The checks of vecMulAccPackedMany: every pointer present, n at least 1, count not negative.
inline FftStatus productsManyChecks(const double* a, const double* const* b, double* const* acc,
                                    const std::uint8_t* fresh, std::int32_t count,
                                    std::int32_t n) {
  if (a == nullptr || b == nullptr || acc == nullptr || fresh == nullptr) return statusNullPointer;
  for (std::int32_t j = 0; j < count; ++j)
    if (b[j] == nullptr || acc[j] == nullptr) return statusNullPointer;
  if (n < 1 || count < 0) return statusBadLength;
  return statusOk;
}

// The real DC (and Nyquist) values of one spectrum of vecMulAccPackedMany; returns where its
// complex pairs start.
inline std::int32_t productsManyEnds(const double* a, const double* b, double* acc, bool fresh,
                                     std::int32_t n) {
  const double dc = fftLoadDouble(a) * fftLoadDouble(b);
  fftStoreDouble(acc, fresh ? dc : fftLoadDouble(acc) + dc);
  if ((n & 1) != 0) return 1;
  const double nyquist = fftLoadDouble(a + 1) * fftLoadDouble(b + 1);
  fftStoreDouble(acc + 1, fresh ? nyquist : fftLoadDouble(acc + 1) + nyquist);
  return 2;
}

inline void productsMulNarrow(const double* a, const double* b, double* dst, std::int32_t count) {
  productsMulKernel<Combine>(a, b, dst, static_cast<std::uint32_t>(count));
}

// vecMulAccPackedMany over a variant's kernels: mul(a, b, dst, pairs) for a fresh
// accumulator's complex pairs, mulAcc(a, b, acc, pairs) for the others'.
template <class Mul, class MulAcc>
FftStatus productsMulAccMany(const double* a, const double* const* b, double* const* acc,
                             const std::uint8_t* fresh, std::int32_t count, std::int32_t n,
                             Mul mul, MulAcc mulAcc) {
  const FftStatus status = productsManyChecks(a, b, acc, fresh, count, n);
  if (status != statusOk) return status;
  for (std::int32_t j = 0; j < count; ++j) {
    const std::int32_t start = productsManyEnds(a, b[j], acc[j], fresh[j] != 0, n);
    const std::int32_t pairs = (n - start) / 2;
    if (pairs == 0) continue;
    if (fresh[j])
      mul(a + start, b[j] + start, acc[j] + start, pairs);
    else
      mulAcc(a + start, b[j] + start, acc[j] + start, pairs);
  }
  return statusOk;
}

}  // namespace

void vecMulComplexKernel(const double* a, const double* b, double* dst, std::uint32_t count) {
  productsMulKernel<Combine>(a, b, dst, count);
}
void vecMulComplexKernelInPlace(const double* src, double* dst, std::uint32_t count) {
  productsMulKernel<Combine>(src, dst, dst, count);
}
FftStatus vecMulPackedInPlace(const double* src, double* dst, std::int32_t n) {
  return productsMulPackedInPlace(src, dst, n, vecMulComplexKernelInPlace);
}
FftStatus vecMulPacked(const double* a, const double* b, double* dst, std::int32_t n) {
  return productsMulPacked(a, b, dst, n, vecMulPackedInPlace, vecMulComplexKernel);
}

#if !ZUN_FFT_AVX
void vecMulAccComplexKernel(const double* a, const double* b, double* acc, std::int64_t count) {
  productsMulAccKernel<Combine>(a, b, acc, count);
}
FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n) {
  return productsMulAcc(a, b, acc, n, vecMulAccComplexKernel);
}
// One spectrum after the other through the variant's kernels.
FftStatus vecMulAccPackedMany(const double* a, const double* const* b, double* const* acc,
                              const std::uint8_t* fresh, std::int32_t count, std::int32_t n) {
  return productsMulAccMany(a, b, acc, fresh, count, n, productsMulNarrow, vecMulAccComplexKernel);
}
#endif

}  // namespace zun::ZUN_FFT_NS

#if ZUN_FFT_AVX
#include "vector/FftProductsAvxBody.h"
#endif
