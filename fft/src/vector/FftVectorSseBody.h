// Scale, zero and copy of the 128-bit variants (0 to 3), compiled per variant by
// FftForEachVariant.h (no include guard on purpose). The scale and zero kernels are one code for
// all four; the copy kernel has one form for variants 0 and 1 (SSE2) and one for
// variants 2 and 3 (SSSE3, for the shifted loads). Every path writes exactly the
// requested bytes with the same values; the paths only differ in speed.

#if !ZUN_FFT_AVX

#include "FftCpu.h"
#include "vector/FftVector.h"
#include "vector/FftVectorCache.h"
#include "vector/FftVectorChecked.h"

#include <immintrin.h>

#include <cstring>

namespace zun::ZUN_FFT_NS {

namespace {

inline bool aligned16(const void* p) {
  return (reinterpret_cast<std::uintptr_t>(p) & 15) == 0;
}

// ---------------------------------------------------------------------------------------
// Scale

void scaleKernel(double* x, std::int32_t n, double s) {
  std::int32_t i = 0;
  if (n >= 5) {
    const __m128d f = _mm_set1_pd(s);
    const auto addr = reinterpret_cast<std::uintptr_t>(x);
    const bool unaligned8 = (addr & 7) != 0;
    if (!unaligned8 && (addr & 15) != 0) {
      vecScaleOne(x, s);
      i = 1;
    }
    const std::int32_t grouped = (n - i) & ~3;
    const bool prefetch = grouped > 131072;
    const std::int32_t end = i + grouped;
    for (; i < end; i += 4) {
      if (prefetch) _mm_prefetch(reinterpret_cast<const char*>(x + i + 4), _MM_HINT_NTA);
      __m128d a, b;
      if (unaligned8) {
        // Not even 8-byte aligned: unaligned 16-byte moves (same values).
        a = _mm_loadu_pd(x + i);
        b = _mm_loadu_pd(x + i + 2);
      } else {
        a = _mm_load_pd(x + i);
        b = _mm_load_pd(x + i + 2);
      }
      a = _mm_mul_pd(a, f);
      b = _mm_mul_pd(b, f);
      if (unaligned8) {
        _mm_storeu_pd(x + i, a);
        _mm_storeu_pd(x + i + 2, b);
      } else {
        _mm_store_pd(x + i, a);
        _mm_store_pd(x + i + 2, b);
      }
    }
  }
  for (; i < n; ++i) vecScaleOne(x + i, s);
}

// ---------------------------------------------------------------------------------------
// Zero

// Fewer than 16 bytes.
inline void zeroSmall(std::uint8_t* p, std::int32_t bytes) {
  const std::uint64_t z8 = 0;
  const std::uint32_t z4 = 0;
  if (bytes >= 8) {
    std::memcpy(p, &z8, 8);
    std::memcpy(p + bytes - 8, &z8, 8);
  } else if (bytes >= 4) {
    std::memcpy(p, &z4, 4);
    std::memcpy(p + bytes - 4, &z4, 4);
  } else {
    for (std::int32_t i = 0; i < bytes; ++i) p[i] = 0;
  }
}

void* zeroKernel(void* dst, std::int32_t bytes) {
  auto* p = static_cast<std::uint8_t*>(dst);
  if (bytes < 16) {
    zeroSmall(p, bytes);
    return dst;
  }
  // Single stores up to the first 16-byte boundary.
  auto mis = static_cast<std::int32_t>((16 - (reinterpret_cast<std::uintptr_t>(p) & 15)) & 15);
  if (mis & 1) {
    *p = 0;
    p += 1;
  }
  if (mis & 2) {
    const std::uint16_t z = 0;
    std::memcpy(p, &z, 2);
    p += 2;
  }
  if (mis & 4) {
    const std::uint32_t z = 0;
    std::memcpy(p, &z, 4);
    p += 4;
  }
  if (mis & 8) {
    const std::uint64_t z = 0;
    std::memcpy(p, &z, 8);
    p += 8;
  }
  std::int32_t left = bytes - mis;
  const __m128d z = _mm_setzero_pd();
  auto* d = reinterpret_cast<double*>(p);
  if (left >= 64) {
    bool stream = false;
    if (left > 524288) {
      const std::int64_t cache = vecSseCacheBytes();
      stream = cache > 0 && left >= cache;
    }
    if (stream) {
      for (; left >= 64; left -= 64, d += 8) {
        _mm_stream_pd(d, z);
        _mm_stream_pd(d + 2, z);
        _mm_stream_pd(d + 4, z);
        _mm_stream_pd(d + 6, z);
      }
      _mm_sfence();
    } else {
      for (; left >= 64; left -= 64, d += 8) {
        _mm_store_pd(d, z);
        _mm_store_pd(d + 2, z);
        _mm_store_pd(d + 4, z);
        _mm_store_pd(d + 6, z);
      }
    }
  }
  for (; left >= 16; left -= 16, d += 2) _mm_store_pd(d, z);
  zeroSmall(reinterpret_cast<std::uint8_t*>(d), left);
  return dst;
}

// ---------------------------------------------------------------------------------------
// Copy

// Variants 0 and 1, fewer than 64 bytes: 8-byte moves from the end, or bytes below 8.
inline void copySmallSse2(const std::uint8_t* s, std::uint8_t* d, std::int32_t bytes) {
  if (bytes < 8) {
    for (std::int32_t i = bytes - 1; i >= 0; --i) d[i] = s[i];
    return;
  }
  std::uint64_t v;
  std::memcpy(&v, s + bytes - 8, 8);
  std::memcpy(d + bytes - 8, &v, 8);
  std::int32_t at = bytes - 16;
  for (; at > 0; at -= 8) {
    std::memcpy(&v, s + at, 8);
    std::memcpy(d + at, &v, 8);
  }
  std::memcpy(&v, s, 8);
  std::memcpy(d, &v, 8);
}

// Variants 2 and 3, fewer than 64 bytes: forward moves by the bits of the count.
inline void copySmallSsse3(const std::uint8_t* s, std::uint8_t* d, std::int32_t bytes) {
  std::int32_t at = 0;
  if (bytes & 32) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)));
    at = 32;
  }
  if (bytes & 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)));
    at += 16;
  }
  if (bytes & 8) {
    std::memcpy(d + at, s + at, 8);
    at += 8;
  }
  if (bytes & 4) {
    std::memcpy(d + at, s + at, 4);
    at += 4;
  }
  for (std::int32_t i = bytes - 1; i >= at; --i) d[i] = s[i];
}

inline __m128i ld(const std::uint8_t* p) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
}
inline __m128i ldu(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void st(std::uint8_t* p, __m128i v) {
  _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}

// Streaming copy in blocks of 256 KB: the source block is touched line by line first so
// that it is in the cache, then copied with non-temporal stores (dst 16-byte aligned).
// Returns the bytes left (below 16) for a small copy.
std::int32_t copyStreaming(const std::uint8_t*& s, std::uint8_t*& d, std::int32_t left,
                           std::int32_t line) {
  constexpr std::int32_t block = 262144;
  volatile std::uint8_t sink = 0;
  while (left >= block) {
    for (std::int32_t i = 0; i < block; i += line) sink = s[i];
    for (std::int32_t i = 0; i < block; i += 16)
      _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), ldu(s + i));
    s += block;
    d += block;
    left -= block;
  }
  const std::int32_t last = left & ~15;
  for (std::int32_t i = last - 1; i >= 0; i -= line) sink = s[i];
  for (std::int32_t i = 0; i < last; i += 16)
    _mm_stream_si128(reinterpret_cast<__m128i*>(d + i), ldu(s + i));
  _mm_sfence();
  (void)sink;
  s += last;
  d += last;
  return left - last;
}

// Moves one unaligned 16-byte piece and brings dst to its next 16-byte boundary.
inline std::int32_t alignDst16(const std::uint8_t*& s, std::uint8_t*& d, std::int32_t left) {
  const auto mis =
      static_cast<std::int32_t>((16 - (reinterpret_cast<std::uintptr_t>(d) & 15)) & 15);
  if (mis == 0) return left;
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), ldu(s));
  s += mis;
  d += mis;
  return left - mis;
}

#if !ZUN_FFT_SSSE3
void* copyKernelSse2(const void* src, void* dst, std::int32_t bytes) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  if (bytes < 64) {
    copySmallSse2(s, d, bytes);
    return dst;
  }
  const bool dstWasAligned = aligned16(d);
  std::int32_t left = alignDst16(s, d, bytes);
  if (left >= 524288 && (dstWasAligned || !aligned16(s))) {
    const std::int64_t cache = vecSseCacheBytes();
    const std::int64_t threshold = cache / vecSseCoreCount() / 2;
    if (cache > 0 && left >= threshold) {
      left = copyStreaming(s, d, left, 128);
      copySmallSse2(s, d, left);
      return dst;
    }
  }
  const bool srcAligned = aligned16(s);
  for (; left >= 64; left -= 64, s += 64, d += 64) {
    if (srcAligned) {
      st(d, ld(s));
      st(d + 16, ld(s + 16));
      st(d + 32, ld(s + 32));
      st(d + 48, ld(s + 48));
    } else {
      st(d, ldu(s));
      st(d + 16, ldu(s + 16));
      st(d + 32, ldu(s + 32));
      st(d + 48, ldu(s + 48));
    }
  }
  if (srcAligned)
    for (; left >= 16; left -= 16, s += 16, d += 16) st(d, ld(s));
  copySmallSse2(s, d, left);
  return dst;
}
#endif  // !ZUN_FFT_SSSE3

#if ZUN_FFT_SSSE3
// 64-byte steps reading aligned 16-byte blocks and joining neighbours shifted by the
// source's offset within 16 bytes (4, 8 or 12).
template <int Shift>
std::int32_t copyShifted(const std::uint8_t*& s, std::uint8_t*& d, std::int32_t left) {
  const std::uint8_t* a = s - Shift;  // aligned
  __m128i prev = ld(a);
  for (; left >= 64 + 16; left -= 64, a += 64, d += 64) {
    const __m128i x1 = ld(a + 16), x2 = ld(a + 32), x3 = ld(a + 48), x4 = ld(a + 64);
    st(d, _mm_alignr_epi8(x1, prev, Shift));
    st(d + 16, _mm_alignr_epi8(x2, x1, Shift));
    st(d + 32, _mm_alignr_epi8(x3, x2, Shift));
    st(d + 48, _mm_alignr_epi8(x4, x3, Shift));
    prev = x4;
  }
  s = a + Shift;
  return left;
}

void* copyKernelSsse3(const void* src, void* dst, std::int32_t bytes) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  if (bytes < 64) {
    copySmallSsse3(s, d, bytes);
    return dst;
  }
  const bool dstWasAligned = aligned16(d);
  std::int32_t left = alignDst16(s, d, bytes);
  if (left >= 1048576 && (dstWasAligned || !aligned16(s))) {
    const std::int64_t cache = vecSseCacheBytes();
    if (cache > 0 && left >= cache / 2) {
      left = copyStreaming(s, d, left, 64);
      copySmallSsse3(s, d, left);
      return dst;
    }
  }
  const auto sa = reinterpret_cast<std::uintptr_t>(s);
  if ((sa & 15) == 0) {
    const auto dist = static_cast<std::int32_t>(sa & 4095) -
                      static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(d) & 4095);
    if ((dist > 0 && dist <= 160) || dist < -3936) {
      for (; left >= 64; left -= 64, s += 64, d += 64) {
        st(d, ld(s));
        st(d + 16, ld(s + 16));
        st(d + 32, ld(s + 32));
        st(d + 48, ld(s + 48));
      }
      copySmallSsse3(s, d, left);
      return dst;
    }
    // Backwards: the tail pieces given by the count's low bits first, from the end,
    // then 64-byte blocks downwards.
    std::int32_t end = left;
    if (left & 1) {
      end -= 1;
      d[end] = s[end];
    }
    if (left & 2) {
      end -= 2;
      std::memcpy(d + end, s + end, 2);
    }
    if (left & 4) {
      end -= 4;
      std::memcpy(d + end, s + end, 4);
    }
    if (left & 8) {
      end -= 8;
      std::memcpy(d + end, s + end, 8);
    }
    if (left & 16) {
      end -= 16;
      st(d + end, ld(s + end));
    }
    if (left & 32) {
      end -= 32;
      st(d + end + 16, ld(s + end + 16));
      st(d + end, ld(s + end));
    }
    for (end -= 64; end >= 0; end -= 64) {
      st(d + end + 48, ld(s + end + 48));
      st(d + end + 32, ld(s + end + 32));
      st(d + end + 16, ld(s + end + 16));
      st(d + end, ld(s + end));
    }
    return dst;
  }
  if ((sa & 3) == 0) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d), ldu(s));
    s += 16;
    d += 16;
    left -= 16;
    switch (reinterpret_cast<std::uintptr_t>(s) & 15) {
      case 4:
        left = copyShifted<4>(s, d, left);
        break;
      case 8:
        left = copyShifted<8>(s, d, left);
        break;
      default:
        left = copyShifted<12>(s, d, left);
        break;
    }
  } else {
    for (; left >= 64; left -= 64, s += 64, d += 64) {
      st(d, ldu(s));
      st(d + 16, ldu(s + 16));
      st(d + 32, ldu(s + 32));
      st(d + 48, ldu(s + 48));
    }
  }
  for (; left >= 64; left -= 64, s += 64, d += 64) {
    st(d, ldu(s));
    st(d + 16, ldu(s + 16));
    st(d + 32, ldu(s + 32));
    st(d + 48, ldu(s + 48));
  }
  copySmallSsse3(s, d, left);
  return dst;
}

#endif  // ZUN_FFT_SSSE3

}  // namespace

#define ZUN_FFT_VECTOR_SSE_MEMBERS(copyKernelImpl)                         \
  FftStatus vecScaleInPlace(double* x, std::int32_t n, double s) {         \
    return vecCheckedScale(x, n, s, zeroKernel, scaleKernel);              \
  }                                                                        \
  FftStatus vecZero(double* x, std::int32_t n) {                           \
    return vecCheckedZero(x, n, zeroKernel);                               \
  }                                                                        \
  FftStatus vecZeroBytes(void* p, std::int32_t bytes) {                    \
    return vecCheckedZeroBytes(p, bytes, zeroKernel);                      \
  }                                                                        \
  FftStatus vecCopyBytes(const void* src, void* dst, std::int32_t bytes) { \
    return vecCheckedCopy(src, dst, bytes, copyKernelImpl);                \
  }                                                                        \
  void vecScaleKernel(double* x, std::int32_t n, double s) {               \
    scaleKernel(x, n, s);                                                  \
  }                                                                        \
  void* vecZeroKernel(void* p, std::int32_t bytes) {                       \
    return zeroKernel(p, bytes);                                           \
  }                                                                        \
  void* vecCopyKernel(const void* src, void* dst, std::int32_t bytes) {    \
    return copyKernelImpl(src, dst, bytes);                                \
  }

#if ZUN_FFT_SSSE3
ZUN_FFT_VECTOR_SSE_MEMBERS(copyKernelSsse3)
#else
ZUN_FFT_VECTOR_SSE_MEMBERS(copyKernelSse2)
#endif

#undef ZUN_FFT_VECTOR_SSE_MEMBERS

}  // namespace zun::ZUN_FFT_NS

#endif  // !ZUN_FFT_AVX
