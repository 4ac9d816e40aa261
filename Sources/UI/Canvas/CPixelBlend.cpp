#include "CPixelBlend.h"

#include "SimdLevel.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZUN_BLEND_X86 1
#endif

namespace zun {

bool CPixelBlend::cpuHasSsse3() {
#ifdef ZUN_BLEND_X86
  return simdLevel() >= ESimd::ssse3;
#else
  return false;
#endif
}

void CPixelBlend::blendBytesScalar(uint8_t* dst, const uint8_t* src, size_t n, int32_t a) {
  for (size_t i = 0; i < n; ++i) dst[i] = blendByte(dst[i], src[i], a);
}

void CPixelBlend::blendToColorScalar(CPixel32* dst, size_t n, CPixel32 color, int32_t a) {
  for (size_t i = 0; i < n; ++i) blendPixel(dst[i], color, a);
}

#ifdef ZUN_BLEND_X86
namespace {

// 16 bytes of d toward 16 bytes of s.
__attribute__((target("ssse3"))) inline __m128i blend16(__m128i d, __m128i s, __m128i a) {
  const __m128i zero = _mm_setzero_si128();
  __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
  __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
  __m128i rl = _mm_add_epi16(dl, _mm_mulhrs_epi16(_mm_sub_epi16(sl, dl), a));
  __m128i rh = _mm_add_epi16(dh, _mm_mulhrs_epi16(_mm_sub_epi16(sh, dh), a));
  return _mm_packus_epi16(rl, rh);
}

}  // namespace

__attribute__((target("ssse3"))) void CPixelBlend::blendBytesSsse3(uint8_t* dst, const uint8_t* src,
                                                                   size_t n, int32_t a) {
  const __m128i av = _mm_set1_epi16(int16_t(a));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend16(d, s, av));
  }
  blendBytesScalar(dst + i, src + i, n - i, a);
}

__attribute__((target("ssse3"))) void CPixelBlend::blendToColorSsse3(CPixel32* dst, size_t n,
                                                                     CPixel32 color, int32_t a) {
  uint32_t word;
  std::memcpy(&word, &color, 4);
  const __m128i av = _mm_set1_epi16(int16_t(a));
  const __m128i s = _mm_set1_epi32(int32_t(word));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), blend16(d, s, av));
  }
  blendToColorScalar(dst + i, n - i, color, a);
}
#else
void CPixelBlend::blendBytesSsse3(uint8_t* dst, const uint8_t* src, size_t n, int32_t a) {
  blendBytesScalar(dst, src, n, a);
}
void CPixelBlend::blendToColorSsse3(CPixel32* dst, size_t n, CPixel32 color, int32_t a) {
  blendToColorScalar(dst, n, color, a);
}
#endif

void CPixelBlend::blendBytes(uint8_t* dst, const uint8_t* src, size_t n, int32_t a) {
  if (cpuHasSsse3())
    blendBytesSsse3(dst, src, n, a);
  else
    blendBytesScalar(dst, src, n, a);
}

void CPixelBlend::blendToColor(CPixel32* dst, size_t n, CPixel32 color, int32_t a) {
  if (cpuHasSsse3())
    blendToColorSsse3(dst, n, color, a);
  else
    blendToColorScalar(dst, n, color, a);
}

}  // namespace zun
