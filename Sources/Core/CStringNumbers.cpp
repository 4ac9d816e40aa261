// Numbers to and from text.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "CString.h"

namespace zun {

namespace {

CString formatInteger(bool negative, uint64_t magnitude, int32_t minLength, int32_t radix) {
  // A radix outside 2..36 would divide by zero or loop forever; it falls back to decimal.
  if (radix < 2 || radix > 36) radix = 10;
  char buffer[130];
  int pos = 130;
  int digits = 0;
  do {
    const int digit = static_cast<int>(magnitude % static_cast<uint64_t>(radix));
    magnitude /= static_cast<uint64_t>(radix);
    buffer[--pos] = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
    ++digits;
  } while (magnitude != 0);
  int wanted = minLength > 129 ? 129 : minLength;
  if (negative) --wanted;
  while (digits < wanted) {
    buffer[--pos] = '0';
    ++digits;
  }
  if (negative) buffer[--pos] = '-';
  CString result;
  const int32_t length = 130 - pos;
  char* out = static_cast<char*>(result.resize(length, false));
  for (int32_t i = 0; i < length; ++i) out[i] = buffer[pos + i];
  return result;
}

int hexValue(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

bool isDigit(uint32_t c) {
  return c >= '0' && c <= '9';
}

template <typename Unit>
uint32_t unitAt(const Unit* p) {
  return static_cast<uint32_t>(static_cast<typename std::make_unsigned<Unit>::type>(*p));
}

// Digits beyond this many are not gathered into the fraction's whole number: they could
// not change the double, and gathering them would overflow to inf and give inf * 0.
constexpr int kMaxFractionDigits = 300;
// The exponent saturates here instead of overflowing its 32-bit integer.
constexpr int32_t kMaxExponent = 100000;

template <typename Unit>
double parseDoubleImpl(const Unit* text, bool* ok) {
  bool valid = false;
  double value = 0.0;
  bool negative = false;
  const Unit* p = text;
  if (p) {
    if (unitAt(p) == '-') {
      negative = true;
      ++p;
    } else if (unitAt(p) == '+') {
      ++p;
    }
    int intDigits = 0;
    while (isDigit(unitAt(p))) {
      value = value * 10.0 + static_cast<double>(unitAt(p) - '0');
      ++intDigits;
      ++p;
    }
    bool separator = false;
    int fractionDigits = 0;
    double fraction = 0.0;
    if (unitAt(p) == '.' || unitAt(p) == ',') {
      separator = true;
      ++p;
      while (isDigit(unitAt(p))) {
        if (fractionDigits < kMaxFractionDigits) {
          fraction = fraction * 10.0 + static_cast<double>(unitAt(p) - '0');
          ++fractionDigits;
        }
        ++p;
      }
    }
    const uint32_t c = unitAt(p);
    if ((c == 'e' || c == 'E') && ((intDigits > 0 && !separator) || fractionDigits > 0)) {
      if (fractionDigits > 0) value += fraction * exp10(-static_cast<double>(fractionDigits));
      ++p;
      bool negativeExponent = false;
      if (unitAt(p) == '-') {
        negativeExponent = true;
        ++p;
      } else if (unitAt(p) == '+') {
        ++p;
      }
      int32_t exponent = 0;
      int exponentDigits = 0;
      while (isDigit(unitAt(p))) {
        if (exponent < kMaxExponent)
          exponent = exponent * 10 + static_cast<int32_t>(unitAt(p) - '0');
        ++exponentDigits;
        ++p;
      }
      // Zero stays zero for any exponent (0 * inf would be NaN).
      if (exponent != 0 && value != 0.0)
        value *= exp10(negativeExponent ? -static_cast<double>(exponent)
                                        : static_cast<double>(exponent));
      valid = exponentDigits > 0 && unitAt(p) == 0;
    } else if (separator) {
      if (c == 0) {
        if (fractionDigits > 0) value += fraction * exp10(-static_cast<double>(fractionDigits));
        valid = fractionDigits > 0;
      }
    } else {
      valid = intDigits > 0 && c == 0;
    }
  }
  if (ok) *ok = valid;
  return negative ? -value : value;
}

}  // namespace

CString CString::fromInt(int32_t value, int32_t minLength, int32_t radix) {
  const uint64_t magnitude = value < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(value))
                                       : static_cast<uint64_t>(value);
  return formatInteger(value < 0, magnitude, minLength, radix);
}

CString CString::fromInt64(int64_t value, int32_t minLength, int32_t radix) {
  const uint64_t magnitude =
      value < 0 ? 0u - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return formatInteger(value < 0, magnitude, minLength, radix);
}

int32_t CString::toInt(int32_t def, bool* ok) const {
  int32_t i = 0;
  bool negative = false;
  if (at(0) == '-') {
    negative = true;
    i = 1;
  }
  bool hex = false;
  if (at(i) == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X')) {
    hex = true;
    i += 2;
  } else if (at(i) == '#' || at(i) == '$') {
    hex = true;
    i += 1;
  }
  // Decimal text must fit int32 (the minus sign included); hexadecimal text is a 32-bit
  // pattern (colours are written as #AARRGGBB), so it may use all 32 bits.
  const uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
  bool valid = i < m_length;
  uint64_t magnitude = 0;
  for (; valid && i < m_length; ++i) {
    const uint32_t c = at(i);
    const int digit = hex ? hexValue(c) : (isDigit(c) ? static_cast<int>(c - '0') : -1);
    if (digit < 0) {
      valid = false;
      break;
    }
    magnitude = magnitude * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    if (magnitude > limit) valid = false;
  }
  if (ok) *ok = valid;
  if (!valid) return def;
  const uint32_t bits = static_cast<uint32_t>(magnitude);
  return static_cast<int32_t>(negative ? 0u - bits : bits);
}

double CString::parseDouble(const char* text, bool* ok) {
  return parseDoubleImpl(text, ok);
}

double CString::parseDouble(const uint32_t* text, bool* ok) {
  return parseDoubleImpl(text, ok);
}

}  // namespace zun
