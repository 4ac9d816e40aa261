#pragma once

// UTF-8 encoding shared by the text writers: one code unit or code point into at most
// four bytes. The 8-bit form maps every byte to one or two bytes; the 32-bit form gives a
// byte kept from malformed input (CStringBytes.h) back as that byte and drops other
// surrogates and values above 0x10FFFF.

#include <cstdint>

#include "CStringBytes.h"

namespace zun::streams_detail {

inline int encodeByte(uint8_t b, uint8_t* out) {
  if (b < 0x80) {
    out[0] = b;
    return 1;
  }
  out[0] = static_cast<uint8_t>(0xC0 | (b >> 6));
  out[1] = static_cast<uint8_t>(0x80 | (b & 0x3F));
  return 2;
}

inline int encodeCodePoint(uint32_t c, uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    if (isKeptByte(c)) {
      out[0] = static_cast<uint8_t>(c - kKeptByteBase);
      return 1;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return 0;
    out[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  if (c <= 0x10FFFF) {
    out[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 4;
  }
  return 0;
}

inline uint32_t loadU32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline uint16_t loadU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void storeU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace zun::streams_detail
