#pragma once

// The framework's one string type. Text is stored either narrow (8-bit units, each a
// code point 0..255) or wide (32-bit code points); comparison and search work on code
// points, so the same text stored in either width compares equal. Short text lives in
// the object itself, longer text in a pool block.

#include <cstdint>

#include "CArray.h"

// Platform string handle (see Platform/CFString.h).
typedef const struct CFStringImpl* CFStringRef;

namespace zun {

class CByteBuffer;
class CStringList;

class CString {
public:
  // Bytes of the inline buffer: 26 narrow units or 5 wide code points plus terminator.
  static constexpr int kInlineBytes = 27;

  constexpr CString() : m_data(m_inline), m_capacity(0), m_length(0), m_inline{}, m_wide(0) {}
  CString(const char* s);
  CString(const CString& other);
  // Wide string from a zero-terminated array of 32-bit code points.
  explicit CString(const uint32_t* wide);
  ~CString();

  CString& operator=(const CString& other) { return assign(other); }

  // --- Inspection --------------------------------------------------------------
  int32_t length() const { return m_length; }
  bool isEmpty() const { return m_length == 0; }
  bool isWide() const { return m_wide != 0; }
  // True while the text lives in the object's own buffer.
  bool isInline() const { return m_data == m_inline; }
  // Bytes asked of the pool for the current block; meaningful only when !isInline().
  int32_t capacity() const { return m_capacity; }
  // Raw units; use the accessor that matches isWide().
  const char* narrowData() const { return m_data; }
  const uint32_t* wideData() const { return reinterpret_cast<const uint32_t*>(m_data); }
  // Code point at index i (0 <= i <= length; index length gives the terminator 0).
  uint32_t at(int32_t i) const {
    return m_wide ? reinterpret_cast<const uint32_t*>(m_data)[i]
                  : static_cast<uint32_t>(static_cast<uint8_t>(m_data[i]));
  }

  // --- Storage -----------------------------------------------------------------
  // Sets the length (width unchanged) and writes the terminator; returns the units for
  // the caller to fill. With keep the units before min(old, new) length survive.
  void* resize(int32_t length, bool keep);
  // Converts in place to wide: widens the first count units, writes the terminator at
  // index count. The length field is left as it is.
  void makeWide(int32_t count);

  // --- Editing -----------------------------------------------------------------
  // The argument may be this string itself.
  CString& assign(const CString& other);
  CString& append(const CString& other);
  CString& appendChar(char c);
  static CString concat(const CString& a, const char* b);
  static CString concat(const CString& a, const CString& b);
  void replace(int32_t position, int32_t count, const CString& replacement);
  void replace(int32_t position, int32_t count, const char* replacement);
  void replaceAll(const CString& pattern, const CString& replacement);
  void replaceAll(const char* pattern, const char* replacement);
  // Narrow copy: each code point keeps its low 8 bits.
  static CString copyAsNarrow(const CString& other);

  // --- Pieces and comparison -----------------------------------------------------
  // count -1 means to the end of the text.
  CString substring(int32_t start, int32_t count) const;
  // Appends the pieces between separators to out.
  void split(CStringList& out, uint32_t separator, bool skipEmpty, bool clearFirst) const;
  // Negative, zero or positive; by code point over the lengths (an embedded 0 counts),
  // case-sensitive.
  static int32_t compare(const CString& a, const CString& b);
  // Index of the first occurrence at or after start, -1 when none.
  int32_t find(const CString& needle, int32_t start) const;
  // Index of the last occurrence that begins at or before start; a start of -1, or one
  // that would let the needle run past the end, means length - needle length. -1 when
  // the needle is empty or does not occur.
  int32_t findLast(const CString& needle, int32_t start = -1) const;

  // --- Numbers -------------------------------------------------------------------
  static CString fromInt(int32_t value, int32_t minLength = 0, int32_t radix = 10);
  static CString fromInt64(int64_t value, int32_t minLength = 0, int32_t radix = 10);
  // The number the whole text spells, or def. ok (when given) tells whether it was a
  // number that fits in 32 bits.
  int32_t toInt(int32_t def, bool* ok = nullptr) const;
  static double parseDouble(const char* text, bool* ok = nullptr);
  static double parseDouble(const uint32_t* text, bool* ok = nullptr);
  // r / 10^decimals as narrow text with exactly that many decimals (see CStringValues.cpp).
  static void fromFixed(CString& out, int64_t r, int32_t decimals);
  // "0"/"false" false, "1"/"true" true, else a number (true when |n| >= 0.5), else def.
  bool toBool(bool def, bool* ok = nullptr) const;
  static void fromInt16(CString& out, int16_t value, int32_t minLength, int32_t radix);
  // Whether c stands for a minus in a number (see CStringNumbers.cpp): every dash and
  // minus sign, as text copied from documents or typed on other layouts gives it.
  static bool isDashMinus(uint32_t c);

  // --- Cleaning --------------------------------------------------------------------
  CString trim() const;
  CString toLower() const;

  // --- Encodings -------------------------------------------------------------------
  // UTF-8 bytes followed by one 0 byte (counted in the buffer's size).
  CByteBuffer toUTF8() const;
  // Decodes at most count bytes (or up to the terminating 0); a 0 byte ends the text.
  // Each malformed sequence (a stray or missing continuation byte, an overlong form, a
  // surrogate, a value above U+10FFFF, a form cut short) becomes one U+FFFD for its
  // longest valid start, and the byte after it starts the next form.
  void setUTF8(const uint8_t* bytes, int32_t count);
  void setUTF8(const char* text);
  // A new platform string the caller releases with CFRelease. Narrow text goes over as
  // Latin-1, wide text as UTF-16 with surrogate pairs above the basic plane.
  CFStringRef toCFString() const;

  // --- Matching --------------------------------------------------------------------
  // Whether the text from index start to its end matches the wildcard mask
  // ('*' any run, '?' one unit; everything else exact).
  bool matchMask(const char* mask, int32_t start = 0) const;
  bool matchMask(const uint32_t* mask, int32_t start = 0) const;

  // --- Formatting --------------------------------------------------------------------
  // Fills "%1".."%9" from args (not owned); "%%" gives one percent sign.
  static CString format(const CString& pattern, const CArray<const CString*>& args);

  // The process-wide empty string.
  static const CString& empty();

private:
  uint32_t* wideUnits() { return reinterpret_cast<uint32_t*>(m_data); }
  void appendBytes(const char* bytes, int32_t count);
  void appendCodePoint(uint32_t c);
  void setNarrowEmpty();
  bool overlaps(const void* p) const;
  // Stores code point c at index i (within the current length), widening the text first
  // when c does not fit a narrow unit.
  void putCodePoint(int32_t i, uint32_t c);

  char* m_data;
  int32_t m_capacity;
  int32_t m_length;
  alignas(4) char m_inline[kInlineBytes];
  uint8_t m_wide;
};

inline bool operator==(const CString& a, const CString& b) {
  return CString::compare(a, b) == 0;
}
inline bool operator!=(const CString& a, const CString& b) {
  return CString::compare(a, b) != 0;
}
inline CString operator+(const CString& a, const CString& b) {
  return CString::concat(a, b);
}
inline CString operator+(const CString& a, const char* b) {
  return CString::concat(a, b);
}

// Splits a name at its first ':' into prefix and rest; without ':' the prefix is empty.
void splitNamePrefix(const CString& name, CString& prefix, CString& rest);

}  // namespace zun
