// Wildcard masks: '*' matches any run of units (also none), '?' exactly one unit, any
// other unit itself (case-sensitive, compared as code points).

#include <type_traits>

#include "CString.h"

namespace zun {

namespace {

template <typename Unit>
uint32_t maskUnit(const Unit* mask, int32_t k) {
  return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(mask[k]));
}

// Iterative with one resume point (the last '*'): the same matches as trying every
// split recursively, without deep recursion or exponential time on masks such as
// "*a*a*a*a*b".
template <typename Unit>
bool matchImpl(const CString& text, int32_t start, const Unit* mask) {
  if (!mask) return false;
  const int32_t length = text.length();
  int32_t i = start < 0 ? 0 : start;
  if (i > length) return false;
  int32_t m = 0;
  int32_t starMask = -1;  // mask index just after the last '*' seen
  int32_t starText = 0;   // text index that '*' run currently ends at
  for (;;) {
    const uint32_t u = maskUnit(mask, m);
    if (u == '*') {
      while (maskUnit(mask, m) == '*') ++m;
      if (maskUnit(mask, m) == 0) return true;
      starMask = m;
      starText = i;
      continue;
    }
    if (u == 0 && i == length) return true;
    if (u != 0 && i < length && (u == '?' || u == text.at(i))) {
      ++i;
      ++m;
      continue;
    }
    // Mismatch: let the last '*' swallow one more unit, or fail.
    if (starMask < 0 || starText >= length) return false;
    ++starText;
    i = starText;
    m = starMask;
  }
}

}  // namespace

bool CString::matchMask(const char* mask, int32_t start) const {
  return matchImpl(*this, start, mask);
}

bool CString::matchMask(const uint32_t* mask, int32_t start) const {
  return matchImpl(*this, start, mask);
}

}  // namespace zun
