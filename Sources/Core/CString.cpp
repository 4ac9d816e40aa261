#include "CString.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

// Text whose need (terminator included) is below this stays in the object.
constexpr int64_t kInlineLimit = 28;

void* poolAlloc(int64_t bytes) {
  // A length the 32-bit fields cannot describe is a caller error that would otherwise
  // corrupt memory; stop here instead.
  if (bytes < 0 || bytes > INT32_MAX) std::abort();
  return CZunMemAllocator::alloc(static_cast<size_t>(bytes));
}

int32_t signOf(int v) {
  return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

// constinit: usable by any other static initialiser, whatever the order of files.
static constinit const CString s_emptyString;

const CString& CString::empty() {
  return s_emptyString;
}

CString::CString(const char* s) : CString() {
  if (!s) return;
  const size_t n = std::strlen(s);
  if (n > static_cast<size_t>(INT32_MAX - 1)) std::abort();
  std::memcpy(resize(static_cast<int32_t>(n), false), s, n);
}

CString::CString(const CString& other) : CString() {
  m_wide = other.m_wide;
  const size_t unit = m_wide ? 4 : 1;
  std::memcpy(resize(other.m_length, false), other.m_data,
              unit * static_cast<size_t>(other.m_length));
}

CString::CString(const uint32_t* wide) : CString() {
  makeWide(0);
  if (!wide) return;
  size_t n = 0;
  while (wide[n]) ++n;
  if (n > static_cast<size_t>(INT32_MAX / 4 - 1)) std::abort();
  std::memcpy(resize(static_cast<int32_t>(n), false), wide, 4 * n);
}

CString::~CString() {
  if (m_data && m_data != m_inline) CZunMemAllocator::free(m_data);
}

bool CString::overlaps(const void* p) const {
  if (!p) return false;
  const char* c = static_cast<const char*>(p);
  const int64_t span = isInline() ? kInlineBytes : m_capacity;
  return c >= m_data && c < m_data + span;
}

void CString::setNarrowEmpty() {
  resize(0, false);
  m_data[0] = 0;
  m_wide = 0;
}

void* CString::resize(int32_t length, bool keep) {
  if (length < 0) length = 0;
  const int64_t unit = m_wide ? 4 : 1;
  const int64_t need = unit * (static_cast<int64_t>(length) + 1);
  if (isInline()) {
    if (need >= kInlineLimit) {
      char* block = static_cast<char*>(poolAlloc(need));
      if (keep) std::memcpy(block, m_data, static_cast<size_t>(unit * (m_length + 1)));
      m_data = block;
      m_capacity = static_cast<int32_t>(need);
    }
  } else if (need > m_capacity) {
    const int64_t cap = m_capacity;
    const int64_t newCap = m_wide ? need + ((cap / 4) & ~int64_t(3)) + 32 : need + cap / 4 + 8;
    if (newCap > INT32_MAX) std::abort();
    if (keep) {
      m_data = static_cast<char*>(CZunMemAllocator::realloc(m_data, static_cast<size_t>(newCap)));
    } else {
      CZunMemAllocator::free(m_data);
      m_data = static_cast<char*>(poolAlloc(newCap));
    }
    m_capacity = static_cast<int32_t>(newCap);
  }
  m_length = length;
  if (m_wide)
    wideUnits()[length] = 0;
  else
    m_data[length] = 0;
  return m_data;
}

void CString::makeWide(int32_t count) {
  if (m_wide) {
    wideUnits()[count] = 0;
    return;
  }
  const int64_t need = 4 * (static_cast<int64_t>(std::max(m_length, count)) + 1);
  if (isInline()) {
    if (need >= kInlineLimit) {
      char* block = static_cast<char*>(poolAlloc(need));
      std::memcpy(block, m_data, static_cast<size_t>(m_length) + 1);
      m_data = block;
      m_capacity = static_cast<int32_t>(need);
    }
  } else if (m_capacity < need) {
    if (need > INT32_MAX) std::abort();
    m_data = static_cast<char*>(CZunMemAllocator::realloc(m_data, static_cast<size_t>(need)));
    m_capacity = static_cast<int32_t>(need);
  }
  uint32_t* w = wideUnits();
  for (int32_t i = count - 1; i >= 0; --i) w[i] = static_cast<uint8_t>(m_data[i]);
  w[count] = 0;
  m_wide = 1;
}

CString& CString::assign(const CString& other) {
  if (&other == this) return *this;
  if (m_wide != other.m_wide) {
    if (other.m_wide) {
      resize(0, false);
      makeWide(0);
    } else {
      setNarrowEmpty();
    }
  }
  const size_t unit = m_wide ? 4 : 1;
  std::memcpy(resize(other.m_length, false), other.m_data,
              unit * static_cast<size_t>(other.m_length));
  return *this;
}

CString& CString::append(const CString& other) {
  if (&other == this) {
    const CString copy(other);
    return append(copy);
  }
  const int32_t oldLength = m_length;
  if (!m_wide && other.m_wide) makeWide(oldLength);
  if (static_cast<int64_t>(oldLength) + other.m_length > INT32_MAX - 1) std::abort();
  resize(oldLength + other.m_length, true);
  if (m_wide == other.m_wide) {
    const size_t unit = m_wide ? 4 : 1;
    std::memcpy(m_data + unit * static_cast<size_t>(oldLength), other.m_data,
                unit * static_cast<size_t>(other.m_length));
  } else {
    uint32_t* w = wideUnits() + oldLength;
    for (int32_t i = 0; i < other.m_length; ++i) w[i] = static_cast<uint8_t>(other.m_data[i]);
  }
  return *this;
}

void CString::appendBytes(const char* bytes, int32_t count) {
  if (count <= 0) return;
  if (overlaps(bytes)) {
    // The bytes live in this string's own buffer, which the resize may move.
    CString copy;
    std::memcpy(copy.resize(count, false), bytes, static_cast<size_t>(count));
    append(copy);
    return;
  }
  const int32_t oldLength = m_length;
  if (static_cast<int64_t>(oldLength) + count > INT32_MAX - 1) std::abort();
  resize(oldLength + count, true);
  if (m_wide) {
    uint32_t* w = wideUnits() + oldLength;
    for (int32_t i = 0; i < count; ++i) w[i] = static_cast<uint8_t>(bytes[i]);
  } else {
    std::memcpy(m_data + oldLength, bytes, static_cast<size_t>(count));
  }
}

void CString::appendCodePoint(uint32_t c) {
  if (!m_wide && c > 255) makeWide(m_length);
  const int32_t oldLength = m_length;
  resize(oldLength + 1, true);
  if (m_wide)
    wideUnits()[oldLength] = c;
  else
    m_data[oldLength] = static_cast<char>(c);
}

CString& CString::appendChar(char c) {
  const int32_t oldLength = m_length;
  resize(oldLength + 1, true);
  if (m_wide)
    wideUnits()[oldLength] = static_cast<uint8_t>(c);
  else
    m_data[oldLength] = c;
  return *this;
}

CString CString::concat(const CString& a, const char* b) {
  CString result(a);
  if (b) {
    const size_t n = std::strlen(b);
    if (n > static_cast<size_t>(INT32_MAX - 1)) std::abort();
    result.appendBytes(b, static_cast<int32_t>(n));
  }
  return result;
}

CString CString::concat(const CString& a, const CString& b) {
  CString result(a);
  result.append(b);
  return result;
}

void CString::replace(int32_t position, int32_t count, const CString& replacement) {
  if (&replacement == this) {
    const CString copy(replacement);
    replace(position, count, copy);
    return;
  }
  if (position < 0) position = 0;
  if (count < 0) count = 0;
  const int64_t tailStart = static_cast<int64_t>(position) + count;
  const CString tail =
      tailStart < m_length ? substring(static_cast<int32_t>(tailStart), -1) : CString();
  if (m_length > position) resize(position, true);
  append(replacement);
  append(tail);
}

void CString::replace(int32_t position, int32_t count, const char* replacement) {
  // Held as a string first: the bytes may point into this string.
  replace(position, count, CString(replacement));
}

void CString::replaceAll(const CString& pattern, const CString& replacement) {
  if (&pattern == this || &replacement == this) {
    const CString p(pattern), r(replacement);
    replaceAll(p, r);
    return;
  }
  int32_t p = find(pattern, 0);
  while (p != -1) {
    replace(p, pattern.m_length, replacement);
    const int64_t next = static_cast<int64_t>(p) + replacement.m_length;
    if (next >= m_length) break;
    p = find(pattern, static_cast<int32_t>(next));
  }
}

void CString::replaceAll(const char* pattern, const char* replacement) {
  replaceAll(CString(pattern), CString(replacement));
}

CString CString::copyAsNarrow(const CString& other) {
  CString result(other);
  if (result.m_wide) {
    const uint32_t* w = result.wideUnits();
    for (int32_t i = 0; i <= result.m_length; ++i)
      result.m_data[i] = static_cast<char>(w[i] & 0xFF);
    result.m_wide = 0;
  }
  return result;
}

CString CString::substring(int32_t start, int32_t count) const {
  CString result;
  start = std::clamp(start, 0, m_length);
  if (count == -1 || count > m_length - start) count = m_length - start;
  if (count < 1) return result;
  if (m_wide) result.makeWide(0);
  const size_t unit = m_wide ? 4 : 1;
  std::memcpy(result.resize(count, false), m_data + unit * static_cast<size_t>(start),
              unit * static_cast<size_t>(count));
  return result;
}

void CString::split(CStringList& out, uint32_t separator, bool skipEmpty, bool clearFirst) const {
  if (clearFirst) {
    // This string may be one of out's own elements; clearing would destroy it.
    const CString self(*this);
    out.clear();
    self.split(out, separator, skipEmpty, false);
    return;
  }
  int32_t pos = 0;
  for (;;) {
    int32_t found = -1;
    if (m_wide || separator <= 255) {
      for (int32_t i = pos; i < m_length; ++i) {
        if (at(i) == separator) {
          found = i;
          break;
        }
      }
    }
    if (found >= 0) {
      if (found > pos)
        out.add(substring(pos, found - pos));
      else if (!skipEmpty)
        out.add(empty());
      pos = found + 1;
      continue;
    }
    if (pos < m_length)
      out.add(substring(pos, -1));
    else if (pos >= 1 && !skipEmpty)
      out.add(empty());
    return;
  }
}

int32_t CString::compare(const CString& a, const CString& b) {
  // Over the lengths, never up to a terminator: an embedded 0 is a code point like any
  // other, and the shorter of two texts that agree so far comes first.
  const int32_t n = std::min(a.m_length, b.m_length);
  if (!a.m_wide && !b.m_wide) {
    const int order = std::memcmp(a.m_data, b.m_data, static_cast<size_t>(n));
    if (order != 0) return signOf(order);
  } else if (a.m_wide && b.m_wide) {
    const uint32_t* x = a.wideData();
    const uint32_t* y = b.wideData();
    for (int32_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  } else {
    for (int32_t i = 0; i < n; ++i) {
      const uint32_t x = a.at(i), y = b.at(i);
      if (x != y) return x < y ? -1 : 1;
    }
  }
  return a.m_length < b.m_length ? -1 : (a.m_length > b.m_length ? 1 : 0);
}

int32_t CString::find(const CString& needle, int32_t start) const {
  if (start < 0) start = 0;
  if (needle.m_length == 0 || start >= m_length || needle.m_length > m_length - start) return -1;
  if (!m_wide && !needle.m_wide) {
    const void* hit = memmem(m_data + start, static_cast<size_t>(m_length - start), needle.m_data,
                             static_cast<size_t>(needle.m_length));
    return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - m_data) : -1;
  }
  if (m_wide && needle.m_wide) {
    const uint32_t* begin = wideData() + start;
    const uint32_t* end = wideData() + m_length;
    const uint32_t* hit =
        std::search(begin, end, needle.wideData(), needle.wideData() + needle.m_length);
    return hit == end ? -1 : static_cast<int32_t>(hit - wideData());
  }
  for (int32_t p = start; p <= m_length - needle.m_length; ++p) {
    int32_t k = 0;
    while (k < needle.m_length && at(p + k) == needle.at(k)) ++k;
    if (k == needle.m_length) return p;
  }
  return -1;
}

int32_t CString::findLast(const CString& needle, int32_t start) const {
  const int32_t n = needle.m_length;
  if (n == 0 || n > m_length) return -1;
  const int32_t last = m_length - n;
  if (start < 0 || start > last) start = last;
  for (int32_t p = start; p >= 0; --p) {
    int32_t k = 0;
    while (k < n && at(p + k) == needle.at(k)) ++k;
    if (k == n) return p;
  }
  return -1;
}

void splitNamePrefix(const CString& name, CString& prefix, CString& rest) {
  if (&name == &prefix || &name == &rest) {
    const CString copy(name);
    splitNamePrefix(copy, prefix, rest);
    return;
  }
  int32_t colon = -1;
  for (int32_t i = 0; i < name.length(); ++i) {
    if (name.at(i) == ':') {
      colon = i;
      break;
    }
  }
  if (colon < 0) {
    prefix.resize(0, false);
    rest.assign(name);
    return;
  }
  prefix.assign(name.substring(0, colon));
  rest.assign(name.substring(colon + 1, -1));
}

}  // namespace zun
