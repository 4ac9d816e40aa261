#pragma once

// The canvas blend rule: byte d moves toward s by ((s - d) * a + 16384) >> 15, clamped to
// 0..255, with a in 0..32767 (32768 stands for opaque and is stored, never blended). The
// SSSE3 form (16-bit multiply-high with rounding) gives the same bytes as the plain form;
// it is used only when the processor has it.

#include <cstddef>
#include <cstdint>

#include "CPixel32.h"

namespace zun {

inline uint8_t blendByte(int32_t d, int32_t s, int32_t a) {
  int32_t v = d + (((s - d) * a + 16384) >> 15);
  return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void blendPixel(CPixel32& d, const CPixel32& s, int32_t a) {
  d.red = blendByte(d.red, s.red, a);
  d.green = blendByte(d.green, s.green, a);
  d.blue = blendByte(d.blue, s.blue, a);
  d.alpha = blendByte(d.alpha, s.alpha, a);
}

class CPixelBlend {
public:
  static bool cpuHasSsse3();

  // dst[i] toward src[i] for n bytes.
  static void blendBytes(uint8_t* dst, const uint8_t* src, size_t n, int32_t a);
  static void blendBytesScalar(uint8_t* dst, const uint8_t* src, size_t n, int32_t a);
  static void blendBytesSsse3(uint8_t* dst, const uint8_t* src, size_t n, int32_t a);

  // n pixels toward one colour (all four bytes).
  static void blendToColor(CPixel32* dst, size_t n, CPixel32 color, int32_t a);
  static void blendToColorScalar(CPixel32* dst, size_t n, CPixel32 color, int32_t a);
  static void blendToColorSsse3(CPixel32* dst, size_t n, CPixel32 color, int32_t a);
};

}  // namespace zun
