// Cleaning, UTF-8 and platform-string conversions.

#include <cctype>
#include <cstring>

#include "CArray.h"
#include "CFString.h"
#include "CString.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

bool isBlank(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Number of bytes of a UTF-8 form from its lead byte; 0 for a byte that starts nothing.
int formLength(uint32_t b0) {
  if (b0 < 0x80) return 1;
  if ((b0 & 0xE0) == 0xC0) return 2;
  if ((b0 & 0xF0) == 0xE0) return 3;
  if ((b0 & 0xF8) == 0xF0) return 4;
  return 0;
}

uint32_t decodeForm(const uint8_t* b, int length) {
  switch (length) {
    case 1:
      return b[0];
    case 2:
      return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    case 3:
      return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
    default:
      return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
  }
}

}  // namespace

CString CString::trim() const {
  int32_t first = 0;
  while (first < m_length && isBlank(at(first))) ++first;
  if (first == m_length) return CString();
  int32_t last = m_length - 1;
  while (last > first && isBlank(at(last))) --last;
  return substring(first, last - first + 1);
}

CString CString::toLower() const {
  CString result;
  if (m_wide) result.makeWide(0);
  result.resize(m_length, false);
  if (m_wide) {
    uint32_t* out = result.wideUnits();
    const uint32_t* in = wideData();
    // tolower is defined only for byte values; larger code points stay as they are.
    for (int32_t i = 0; i < m_length; ++i)
      out[i] = in[i] <= 255 ? static_cast<uint32_t>(std::tolower(static_cast<int>(in[i]))) : in[i];
  } else {
    // Bytes above 127 stay unchanged.
    for (int32_t i = 0; i < m_length; ++i) {
      const unsigned char c = static_cast<unsigned char>(m_data[i]);
      result.m_data[i] = c < 128 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    }
  }
  return result;
}

CByteBuffer CString::toUTF8() const {
  CByteBuffer buffer;
  buffer.resize(static_cast<uint32_t>(m_length));
  uint32_t size = static_cast<uint32_t>(m_length);
  uint32_t o = 0;
  auto reserve = [&](uint32_t k) {
    if (size >= o + k) return;
    while (size < o + k) size = size + size * 10 / 16 + 1;
    buffer.setCapacity(size);
  };
  for (int32_t i = 0; i <= m_length; ++i) {
    const uint32_t c = at(i);
    uint8_t form[4];
    uint32_t k = 0;
    if (i == m_length) {
      // Terminator: the final size is exactly o + 1.
      if (size != o + 1) buffer.setCapacity(o + 1);
      buffer.data()[o] = 0;
      break;
    }
    if (c < 0x80) {
      form[k++] = static_cast<uint8_t>(c);
    } else if (c < 0x800) {
      form[k++] = static_cast<uint8_t>(0xC0 | (c >> 6));
      form[k++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates cannot be carried
      form[k++] = static_cast<uint8_t>(0xE0 | (c >> 12));
      form[k++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      form[k++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
      form[k++] = static_cast<uint8_t>(0xF0 | (c >> 18));
      form[k++] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
      form[k++] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
      form[k++] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    } else {
      continue;  // beyond Unicode
    }
    reserve(k);
    std::memcpy(buffer.data() + o, form, k);
    o += k;
  }
  return buffer;
}

void CString::putCodePoint(int32_t i, uint32_t c) {
  if (!m_wide && c > 255) makeWide(i);
  if (m_wide)
    wideUnits()[i] = c;
  else
    m_data[i] = static_cast<char>(c);
}

void CString::setUTF8(const uint8_t* bytes, int32_t count) {
  if (!bytes || count < 0) count = 0;
  if (count > 0 && overlaps(bytes)) {
    // The bytes are this string's own text, which the decoding overwrites.
    uint8_t* copy = static_cast<uint8_t*>(CZunMemAllocator::alloc(static_cast<size_t>(count)));
    std::memcpy(copy, bytes, static_cast<size_t>(count));
    setUTF8(copy, count);
    CZunMemAllocator::free(copy);
    return;
  }
  setNarrowEmpty();
  resize(count, false);  // count bytes never hold more code points
  int32_t i = 0;
  int32_t pos = 0;
  while (pos < count) {
    const int n = formLength(bytes[pos]);
    if (n == 0) {
      ++pos;  // stray continuation byte or 0xF8..0xFF
      continue;
    }
    if (n > count - pos) break;  // cut-off form ends the text
    const uint32_t c = decodeForm(bytes + pos, n);
    if (c == 0) break;
    pos += n;
    if (i == m_length) resize(m_length + 32, true);
    putCodePoint(i++, c);
  }
  resize(i, true);
}

void CString::setUTF8(const char* text) {
  if (text && overlaps(text)) {
    const size_t n = std::strlen(text);
    uint8_t* copy = static_cast<uint8_t*>(CZunMemAllocator::alloc(n + 1));
    std::memcpy(copy, text, n + 1);
    setUTF8(reinterpret_cast<const char*>(copy));
    CZunMemAllocator::free(copy);
    return;
  }
  setNarrowEmpty();
  if (!text) return;
  const uint8_t* b = reinterpret_cast<const uint8_t*>(text);
  int32_t i = 0;
  for (;;) {
    const uint32_t b0 = *b;
    if (b0 == 0) break;
    const int n = formLength(b0);
    if (n == 0) {
      ++b;
      continue;
    }
    // Never read past the terminating zero: a form cut short by it ends the text.
    int have = 1;
    while (have < n && b[have] != 0) ++have;
    if (have < n) break;
    const uint32_t c = decodeForm(b, n);
    if (c == 0) break;
    b += n;
    if (i == m_length) {
      if (m_length > INT32_MAX / 4 - 64) break;
      resize(m_length + 32, true);
    }
    putCodePoint(i++, c);
  }
  resize(i, true);
}

CFStringRef CString::toCFString() const {
  if (!m_wide) {
    // Each narrow byte is the code point of its value: Latin-1 carries all 256 of them.
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(m_data),
                                   m_length, kCFStringEncodingISOLatin1, false);
  }
  const uint32_t* w = wideData();
  int64_t units = 0;
  for (int32_t i = 0; i < m_length; ++i) units += (w[i] >= 0x10000 && w[i] <= 0x10FFFF) ? 2 : 1;
  UniChar stackBuffer[32] = {};
  UniChar* staging =
      units <= 32 ? stackBuffer
                  : static_cast<UniChar*>(CZunMemAllocator::alloc(static_cast<size_t>(units) * 2));
  int64_t o = 0;
  for (int32_t i = 0; i < m_length; ++i) {
    const uint32_t c = w[i];
    if (c < 0x10000) {
      staging[o++] = static_cast<UniChar>(c);
    } else if (c <= 0x10FFFF) {
      // Outside the basic plane: a surrogate pair, never the low 16 bits alone.
      staging[o++] = static_cast<UniChar>(0xD800 + ((c - 0x10000) >> 10));
      staging[o++] = static_cast<UniChar>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      staging[o++] = 0xFFFD;  // no character has this value
    }
  }
  CFStringRef result =
      CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(staging),
                              static_cast<CFIndex>(units * 2), kCFStringEncodingUTF16, false);
  if (staging != stackBuffer) CZunMemAllocator::free(staging);
  return result;
}

}  // namespace zun
