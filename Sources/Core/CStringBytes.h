#pragma once

// Text read from stored bytes that must be written back byte for byte (names in banks,
// presets and lists): a malformed byte is kept as a code point of its own instead of
// becoming U+FFFD.

#include <cstdint>

#include "CString.h"

namespace zun {

// The first code point of the kept bytes: byte b (0x80..0xFF) of a malformed form is held
// as kKeptByteBase + b, a lone surrogate that well-formed UTF-8 never decodes to.
constexpr uint32_t kKeptByteBase = 0xDC00;

inline bool isKeptByte(uint32_t c) {
  return c >= kKeptByteBase + 0x80 && c <= kKeptByteBase + 0xFF;
}

// As CString::setUTF8 (bytes, count), except that each byte of a malformed form becomes
// kKeptByteBase + the byte, so the stream writers give back the very bytes.
void setUTF8KeepingBytes(CString& text, const uint8_t* bytes, int32_t count);

}  // namespace zun
