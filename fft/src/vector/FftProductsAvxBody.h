// The multiply-accumulate of the 256-bit variant (AVX, never fused multiply-add): two
// complex values per 256-bit vector, rounded product-first. Part of FftProductsBody.h's
// copy for that variant; no include guard on purpose.

namespace zun::ZUN_FFT_NS {

namespace {

// The products of two complex values, p = (a.re*b.re - a.im*b.im, a.im*b.re + a.re*b.im),
// from va = a, swapped = va with re and im exchanged, and vb = b.
inline __m256d productTwo(__m256d va, __m256d swapped, __m256d vb) {
  const __m256d br = _mm256_movedup_pd(vb);
  const __m256d bi = _mm256_permute_pd(vb, 0xF);
  return _mm256_addsub_pd(_mm256_mul_pd(va, br), _mm256_mul_pd(swapped, bi));
}

// acc += a * b for two complex values: acc + p. All accesses unaligned.
inline void mulAccTwo(const double* a, const double* b, double* acc) {
  const __m256d va = _mm256_loadu_pd(a);
  const __m256d p = productTwo(va, _mm256_permute_pd(va, 0x5), _mm256_loadu_pd(b));
  _mm256_storeu_pd(acc, _mm256_add_pd(_mm256_loadu_pd(acc), p));
}

inline void mulAccOne(const double* a, const double* b, double* acc) {
  const __m128d va = _mm_loadu_pd(a);
  const __m128d br = fftBroadcastDouble(b);
  const __m128d bi = fftBroadcastDouble(b + 1);
  const __m128d swapped = _mm_shuffle_pd(va, va, 1);
  const __m128d p = _mm_addsub_pd(_mm_mul_pd(va, br), _mm_mul_pd(swapped, bi));
  _mm_storeu_pd(acc, _mm_add_pd(_mm_loadu_pd(acc), p));
}

// Up to three elements: two at once, then one.
inline void mulAccFew(const double*& a, const double*& b, double*& acc, std::int32_t count) {
  if (count >= 2) {
    mulAccTwo(a, b, acc);
    a += 4;
    b += 4;
    acc += 4;
    count -= 2;
  }
  if (count == 1) {
    mulAccOne(a, b, acc);
    a += 2;
    b += 2;
    acc += 2;
  }
}

}  // namespace

void vecMulAccComplexKernel(const double* a, const double* b, double* acc, std::int32_t count,
                            std::int32_t prefetchA, std::int32_t prefetchB,
                            std::int32_t prefetchAcc) {
  // Head: bring acc to a 64-byte boundary (when it is 16-byte aligned).
  const auto k = static_cast<std::int32_t>((reinterpret_cast<std::uintptr_t>(acc) >> 4) & 3);
  if (k != 0) {
    const std::int32_t head = 4 - k < count ? 4 - k : count;
    mulAccFew(a, b, acc, head);
    count -= head;
  }
  if (prefetchA == 0 && prefetchAcc == 0) {
    for (; count >= 8; count -= 8, a += 16, b += 16, acc += 16) {
      mulAccTwo(a, b, acc);
      mulAccTwo(a + 4, b + 4, acc + 4);
      mulAccTwo(a + 8, b + 8, acc + 8);
      mulAccTwo(a + 12, b + 12, acc + 12);
    }
    if (count >= 4) {
      mulAccTwo(a, b, acc);
      mulAccTwo(a + 4, b + 4, acc + 4);
      a += 8;
      b += 8;
      acc += 8;
      count -= 4;
    }
  } else {
    for (; count >= 4; count -= 4, a += 8, b += 8, acc += 8) {
      _mm_prefetch(reinterpret_cast<const char*>(a) + prefetchA, _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(b) + prefetchB, _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(acc) + prefetchAcc, _MM_HINT_T0);
      mulAccTwo(a, b, acc);
      mulAccTwo(a + 4, b + 4, acc + 4);
    }
  }
  mulAccFew(a, b, acc, count);
}

void vecMulAccComplexPrefetch(const double* a, const double* b, double* acc, std::int32_t count) {
  // Working set of 16 bytes per element in each of the three arrays.
  const std::int64_t workingSet = 48 * static_cast<std::int64_t>(count);
  const std::int32_t distance = workingSet > 32768 ? 256 : 0;
  vecMulAccComplexKernel(a, b, acc, count, distance, distance, distance);
}

FftStatus vecMulAccComplex(const double* a, const double* b, double* acc, std::int32_t n) {
  return productsMulAcc(a, b, acc, n, vecMulAccComplexPrefetch);
}

namespace {

// dst = a * b over count complex values in 256-bit steps: vecMulPacked's 128-bit arithmetic,
// lane for lane.
void productsMulWide(const double* a, const double* b, double* dst, std::int32_t count) {
  std::int32_t k = 0;
  for (; count - k >= 2; k += 2, a += 4, b += 4, dst += 4) {
    const __m256d va = _mm256_loadu_pd(a);
    _mm256_storeu_pd(dst, productTwo(va, _mm256_permute_pd(va, 0x5), _mm256_loadu_pd(b)));
  }
  if (k < count) _mm_storeu_pd(dst, productsMul<Combine>(_mm_loadu_pd(a), b));
}

void productsMulAccNear(const double* a, const double* b, double* acc, std::int32_t count) {
  vecMulAccComplexKernel(a, b, acc, count, 0, 0, 0);
}

}  // namespace

// One spectrum after the other, each in 256-bit steps: a fresh accumulator takes the
// product, another adds it (as vecMulAccComplex, without prefetching: a convolver's spectra
// are small).
FftStatus vecMulAccPackedMany(const double* a, const double* const* b, double* const* acc,
                              const std::uint8_t* fresh, std::int32_t count, std::int32_t n) {
  return productsMulAccMany(a, b, acc, fresh, count, n, productsMulWide, productsMulAccNear);
}

}  // namespace zun::ZUN_FFT_NS
