// Small text forms of values: fixed-point decimals, booleans and 16-bit integers.

#include <cmath>

#include "CString.h"

namespace zun {

void CString::fromFixed(CString& out, int64_t r, int32_t decimals) {
  if (decimals < 0) decimals = 0;
  // The magnitude as unsigned so that INT64_MIN has a positive form too.
  const bool negative = r < 0;
  uint64_t magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(r) : static_cast<uint64_t>(r);
  char digits[96];
  int32_t n = 0;
  // At least decimals + 1 digits: the fraction and one integer digit.
  while (magnitude != 0 || n < decimals + 1) {
    if (n >= static_cast<int32_t>(sizeof digits)) break;
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  char text[128];
  int32_t length = 0;
  if (negative) text[length++] = '-';
  for (int32_t i = n - 1; i >= 0; --i) {
    if (i == decimals - 1) text[length++] = '.';
    text[length++] = digits[i];
  }
  text[length] = 0;
  out = CString(text);
}

namespace {

// Exact equality with an ASCII word, code point by code point, in either width.
bool isWord(const CString& s, const char* word) {
  int32_t i = 0;
  for (; word[i]; ++i)
    if (i >= s.length() || s.at(i) != static_cast<uint8_t>(word[i])) return false;
  return i == s.length();
}

}  // namespace

bool CString::toBool(bool def, bool* ok) const {
  if (ok) *ok = true;
  if (isWord(*this, "0") || isWord(*this, "false")) return false;
  if (isWord(*this, "1") || isWord(*this, "true")) return true;
  bool isNumber = false;
  const double value =
      isWide() ? parseDouble(wideData(), &isNumber) : parseDouble(narrowData(), &isNumber);
  if (isNumber) return value >= 0.5 || value <= -0.5;
  if (ok) *ok = false;
  return def;
}

void CString::fromInt16(CString& out, int16_t value, int32_t minLength, int32_t radix) {
  if (radix < 2 || radix > 36) radix = 10;
  int32_t magnitude = value < 0 ? -int32_t{value} : value;
  char digits[24];
  int32_t n = 0;
  do {
    const int32_t d = magnitude % radix;
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'A' + d - 10);
    magnitude /= radix;
  } while (magnitude != 0 && n < 20);
  if (minLength > 20) minLength = 20;
  while (n < minLength) digits[n++] = '0';
  char text[24];
  int32_t length = 0;
  if (value < 0) text[length++] = '-';
  while (n > 0) text[length++] = digits[--n];
  text[length] = 0;
  out = CString(text);
}

}  // namespace zun
