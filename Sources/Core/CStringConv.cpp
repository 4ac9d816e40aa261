// Cleaning, UTF-8 and platform-string conversions.

#include <cctype>
#include <cstdint>
#include <cstring>

#include "CArray.h"
#include "CFString.h"
#include "CString.h"
#include "CStringBytes.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

bool isBlank(uint32_t c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

constexpr uint32_t kReplacement = 0xFFFD;

// Decodes the form at b, of which at most available bytes may be read, into c and
// returns the bytes it takes (at least 1). Only shortest forms of scalar values decode;
// anything else gives U+FFFD for its longest start that could still have become a valid
// form, and the byte that broke it is left for the next form. A 0 byte never continues
// a form, so a terminated text is never read past its 0.
int decodeForm(const uint8_t* b, size_t available, uint32_t& c) {
  const uint32_t b0 = b[0];
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  int more;
  uint32_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    more = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    more = 2;
    if (b0 == 0xE0) low = 0xA0;   // below is overlong
    if (b0 == 0xED) high = 0x9F;  // above are the surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    more = 3;
    if (b0 == 0xF0) low = 0x90;   // below is overlong
    if (b0 == 0xF4) high = 0x8F;  // above is beyond U+10FFFF
  } else {
    c = kReplacement;  // a stray continuation byte, an overlong lead, or no lead at all
    return 1;
  }
  uint32_t value = b0 & (0x3Fu >> more);
  for (int k = 1; k <= more; ++k) {
    const uint32_t bk = static_cast<size_t>(k) < available ? b[k] : 0;
    if (bk < low || bk > high) {
      c = kReplacement;
      return k;
    }
    value = value << 6 | (bk & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  c = value;
  return more + 1;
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
  // Each byte gives at most one code point, so the count reserved above always holds them.
  while (pos < count && bytes[pos] != 0) {
    uint32_t c;
    pos += decodeForm(bytes + pos, static_cast<size_t>(count - pos), c);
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
  while (*b != 0) {
    uint32_t c;
    b += decodeForm(b, SIZE_MAX, c);
    if (i == m_length) {
      if (m_length > INT32_MAX / 4 - 64) break;
      resize(m_length + 32, true);
    }
    putCodePoint(i++, c);
  }
  resize(i, true);
}

void setUTF8KeepingBytes(CString& text, const uint8_t* bytes, int32_t count) {
  if (!bytes || count < 0) count = 0;
  int32_t end = 0;
  while (end < count && bytes[end] != 0) ++end;
  // A replacement that is not the encoded U+FFFD itself stands for malformed bytes.
  auto broken = [&](int32_t pos, int n, uint32_t c) {
    return c == kReplacement &&
           !(n == 3 && bytes[pos] == 0xEF && bytes[pos + 1] == 0xBF && bytes[pos + 2] == 0xBD);
  };
  // Well-formed text (the usual case) decodes as it always has.
  bool malformed = false;
  for (int32_t pos = 0; pos < end && !malformed;) {
    uint32_t c;
    const int n = decodeForm(bytes + pos, static_cast<size_t>(end - pos), c);
    malformed = broken(pos, n, c);
    pos += n;
  }
  if (!malformed) {
    text.setUTF8(bytes, end);
    return;
  }
  uint32_t* units =
      static_cast<uint32_t*>(CZunMemAllocator::alloc((static_cast<size_t>(end) + 1) * 4));
  int32_t i = 0;
  for (int32_t pos = 0; pos < end;) {
    uint32_t c;
    const int n = decodeForm(bytes + pos, static_cast<size_t>(end - pos), c);
    if (broken(pos, n, c)) {
      for (int k = 0; k < n; ++k) units[i++] = kKeptByteBase + bytes[pos + k];
    } else {
      units[i++] = c;
    }
    pos += n;
  }
  units[i] = 0;
  text = CString(units);
  CZunMemAllocator::free(units);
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
    if (c >= 0xD800 && c <= 0xDFFF) {
      staging[o++] = 0xFFFD;  // a kept byte or a lone surrogate shows as the replacement
    } else if (c < 0x10000) {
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
