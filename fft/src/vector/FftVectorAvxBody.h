// Scale, zero, fill and copy of the 256-bit variant (AVX), compiled per variant by
// FftForEachVariant.h (no include guard on purpose). Every path writes exactly the requested
// bytes with the same values; the paths only differ in speed.

#if ZUN_FFT_AVX

#include "FftCpu.h"
#include "vector/FftVector.h"
#include "vector/FftVectorChecked.h"

#include <immintrin.h>

#include <cstring>

namespace zun::ZUN_FFT_NS {

namespace {

inline std::uintptr_t addr(const void* p) {
  return reinterpret_cast<std::uintptr_t>(p);
}

// Writes `bytes` (below 256) of a 32-byte pattern forward: one piece per set bit of the
// count, 128 and 64 as 32-byte stores. `unit` is the smallest piece the pattern allows.
inline void storeSmall(std::uint8_t* p, std::int32_t bytes, __m256i pattern) {
  for (int piece = 128; piece >= 1; piece >>= 1) {
    if ((bytes & piece) == 0) continue;
    if (piece >= 32) {
      for (int k = 0; k < piece; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + k), pattern);
    } else if (piece == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(pattern));
    } else {
      std::uint8_t tmp[32];
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(tmp), pattern);
      std::memcpy(p, tmp, static_cast<std::size_t>(piece));
    }
    p += piece;
  }
}

// The regular fill of `bytes` with a 32-byte pattern whose period divides 32 and whose
// phase does not depend on the address (zero, or a 32-bit word at 4-byte alignment).
void fillRegular(std::uint8_t* p, std::int32_t bytes, __m256i pattern) {
  if (bytes < 256) {
    storeSmall(p, bytes, pattern);
    return;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), pattern);
  const auto step = static_cast<std::int32_t>(32 - (addr(p) & 31));
  p += step;
  std::int32_t left = bytes - step;
  if (left < 32768) {
    for (; left >= 256; left -= 256, p += 256)
      for (int k = 0; k < 256; k += 32)
        _mm256_store_si256(reinterpret_cast<__m256i*>(p + k), pattern);
    storeSmall(p, left, pattern);
    return;
  }
  if (left & 63) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + left - 64), pattern);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + left - 32), pattern);
  }
  const __m128i half = _mm256_castsi256_si128(pattern);
  for (std::int32_t at = (left & ~63) - 64; at >= 0; at -= 64)
    for (int k = 48; k >= 0; k -= 16) _mm_store_si128(reinterpret_cast<__m128i*>(p + at + k), half);
}

void scaleKernel(double* x, std::int32_t n, double s) {
  std::int32_t i = 0;
  if (n >= 16 && (addr(x) & 7) == 0) {
    for (; i < n && (addr(x + i) & 31) != 0; ++i) vecScaleOne(x + i, s);
    const __m256d f = _mm256_set1_pd(s);
    for (; n - i >= 16; i += 16) {
      _mm256_store_pd(x + i, _mm256_mul_pd(_mm256_load_pd(x + i), f));
      _mm256_store_pd(x + i + 4, _mm256_mul_pd(_mm256_load_pd(x + i + 4), f));
      _mm256_store_pd(x + i + 8, _mm256_mul_pd(_mm256_load_pd(x + i + 8), f));
      _mm256_store_pd(x + i + 12, _mm256_mul_pd(_mm256_load_pd(x + i + 12), f));
    }
  }
  for (; i < n; ++i) vecScaleOne(x + i, s);
}

// Copies below 32768 bytes by vector moves, larger ones by string moves.
void* copyAny(const void* src, void* dst, std::int32_t bytes) {
  return bytes < 32768 ? vecCopyKernel(src, dst, bytes) : vecCopyKernelStrings(src, dst, bytes);
}

// Copy helpers.
inline void copySmall(const std::uint8_t* s, std::uint8_t* d, std::int32_t bytes) {
  std::int32_t at = 0;
  for (int piece = 128; piece >= 1; piece >>= 1) {
    if ((bytes & piece) == 0) continue;
    if (piece >= 32) {
      for (int k = 0; k < piece; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + at + k),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + at + k)));
    } else {
      std::memcpy(d + at, s + at, static_cast<std::size_t>(piece));
    }
    at += piece;
  }
}

}  // namespace

// Zeroing goes through the streaming kernel, which hands blocks of 2 MB and less (and any
// block when the largest cache is unknown or larger) to vecZeroKernel.
FftStatus vecScaleInPlace(double* x, std::int32_t n, double s) {
  return vecCheckedScale(x, n, s, vecZeroKernelStreaming, scaleKernel);
}

FftStatus vecZero(double* x, std::int32_t n) {
  return vecCheckedZero(x, n, vecZeroKernelStreaming);
}

FftStatus vecZeroBytes(void* p, std::int32_t bytes) {
  return vecCheckedZeroBytes(p, bytes, vecZeroKernelStreaming);
}

FftStatus vecCopyBytes(const void* src, void* dst, std::int32_t bytes) {
  return vecCheckedCopy(src, dst, bytes, copyAny);
}

void* vecZeroKernel(void* p, std::int32_t bytes) {
  fillRegular(static_cast<std::uint8_t*>(p), bytes, _mm256_setzero_si256());
  return p;
}

void* vecZeroKernelStreaming(void* dst, std::int32_t bytes) {
  std::int32_t cache = 0;
  const FftStatus status = cpuGetLargestCacheSize(&cache);
  if (bytes <= 2097152 || status != statusOk || cache <= 0 || bytes <= cache)
    return vecZeroKernel(dst, bytes);
  auto* p = static_cast<std::uint8_t*>(dst);
  const __m256i z = _mm256_setzero_si256();
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), z);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 32), z);
  const auto step = static_cast<std::int32_t>(64 - (addr(p) & 63));
  p += step;
  std::int32_t left = bytes - step;
  for (; left >= 64; left -= 64, p += 64) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), z);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p + 32), z);
  }
  if (left & 32) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(p), z);
    p += 32;
  }
  if (left & 16) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), _mm_setzero_si128());
    p += 16;
  }
  for (int piece = 8; piece >= 1; piece >>= 1)
    if (left & piece) {
      std::memset(p, 0, static_cast<std::size_t>(piece));
      p += piece;
    }
  _mm_sfence();
  return dst;
}

std::uint32_t* vecFill32Kernel(std::uint32_t value, std::uint32_t* dst, std::int32_t count) {
  if ((addr(dst) & 3) != 0) {
    for (std::int32_t i = 0; i < count; ++i)
      std::memcpy(reinterpret_cast<std::uint8_t*>(dst) + 4 * static_cast<std::size_t>(i), &value,
                  4);
    return dst;
  }
  // 4-byte aligned words: every 32-byte boundary falls on a word boundary, so the pattern
  // keeps its phase across the aligned stores.
  fillRegular(reinterpret_cast<std::uint8_t*>(dst), count * 4,
              _mm256_set1_epi32(static_cast<int>(value)));
  return dst;
}

void* vecCopyKernel(const void* src, void* dst, std::int32_t bytes) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  if (bytes < 256) {
    copySmall(s, d, bytes);
    return dst;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
  const auto step = static_cast<std::int32_t>(32 - (addr(d) & 31));
  s += step;
  d += step;
  std::int32_t left = bytes - step;
  if (left >= 16384) {
    if (left & 63) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + left - 64),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + left - 64)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + left - 32),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + left - 32)));
    }
    for (std::int32_t at = (left & ~63) - 64; at >= 0; at -= 64)
      for (int k = 48; k >= 0; k -= 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(d + at + k),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at + k)));
    return dst;
  }
  const auto sa = addr(s);
  if ((sa & 15) == 0) {
    const bool aligned32 = (sa & 31) == 0;
    for (; left >= 256; left -= 256, s += 256, d += 256)
      for (int k = 0; k < 256; k += 32) {
        const __m256i v = aligned32 ? _mm256_load_si256(reinterpret_cast<const __m256i*>(s + k))
                                    : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
        _mm256_store_si256(reinterpret_cast<__m256i*>(d + k), v);
      }
  } else {
    for (; left >= 64; left -= 64, s += 64, d += 64)
      for (int k = 0; k < 64; k += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(d + k),
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k)));
  }
  copySmall(s, d, left);
  return dst;
}

namespace {

// String moves in units of Unit bytes; the direction flag is saved, cleared and restored.
template <int Unit>
inline void stringMove(const std::uint8_t*& s, std::uint8_t*& d, std::size_t count) {
  const void* si = s;
  void* di = d;
  if constexpr (Unit == 8)
    __asm__ volatile("pushfq\n\tcld\n\trep movsq\n\tpopfq"
                     : "+S"(si), "+D"(di), "+c"(count)
                     :
                     : "memory");
  else if constexpr (Unit == 4)
    __asm__ volatile("pushfq\n\tcld\n\trep movsl\n\tpopfq"
                     : "+S"(si), "+D"(di), "+c"(count)
                     :
                     : "memory");
  else if constexpr (Unit == 2)
    __asm__ volatile("pushfq\n\tcld\n\trep movsw\n\tpopfq"
                     : "+S"(si), "+D"(di), "+c"(count)
                     :
                     : "memory");
  else
    __asm__ volatile("pushfq\n\tcld\n\trep movsb\n\tpopfq"
                     : "+S"(si), "+D"(di), "+c"(count)
                     :
                     : "memory");
  s = static_cast<const std::uint8_t*>(si);
  d = static_cast<std::uint8_t*>(di);
}

// One plain move of `piece` bytes.
inline void movePiece(const std::uint8_t*& s, std::uint8_t*& d, std::size_t piece) {
  std::memcpy(d, s, piece);
  s += piece;
  d += piece;
}

template <int Unit>
void copyInUnits(const std::uint8_t* s, std::uint8_t* d, std::size_t bytes) {
  constexpr std::size_t unit = Unit;
  // Align dst to the unit with smaller moves, move whole units, then the tail.
  for (std::size_t piece = 1; piece < unit; piece <<= 1)
    if ((addr(d) & piece) != 0 && bytes >= piece) {
      movePiece(s, d, piece);
      bytes -= piece;
    }
  stringMove<Unit>(s, d, bytes / unit);
  bytes %= unit;
  for (std::size_t piece = unit / 2; piece >= 1; piece >>= 1)
    if ((bytes & piece) != 0) movePiece(s, d, piece);
}

}  // namespace

void* vecCopyKernelStrings(const void* src, void* dst, std::int32_t bytes) {
  auto* s = static_cast<const std::uint8_t*>(src);
  auto* d = static_cast<std::uint8_t*>(dst);
  const auto diff = addr(s) ^ addr(d);
  const auto n = static_cast<std::size_t>(bytes);
  if ((diff & 7) == 0)
    copyInUnits<8>(s, d, n);
  else if ((diff & 3) == 0)
    copyInUnits<4>(s, d, n);
  else if ((diff & 1) == 0)
    copyInUnits<2>(s, d, n);
  else
    copyInUnits<1>(s, d, n);
  return dst;
}

}  // namespace zun::ZUN_FFT_NS

#endif  // ZUN_FFT_AVX
