// Numbers to and from text.

#include <charconv>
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

// Significant digits kept for the conversion. A double's rounding is decided within the
// first 768 significant digits; past the kept ones only whether any digit is nonzero
// counts, which one sticky digit carries.
constexpr int kKeptDigits = 800;
// The exponent saturates here instead of overflowing its 32-bit integer.
constexpr int32_t kMaxExponent = 100000;

// The decimal number digits * 10^exponent as an exact decimal ready for a correctly
// rounded conversion.
struct DecimalDigits {
  char text[kKeptDigits + 16];
  int count = 0;
  int64_t exponent = 0;
  bool sticky = false;

  void add(uint32_t digit, bool fraction) {
    if (count == 0 && digit == '0') {
      if (fraction) --exponent;  // a leading zero only scales
      return;
    }
    if (count < kKeptDigits) {
      text[count++] = static_cast<char>(digit);
      if (fraction) --exponent;
    } else {
      if (!fraction) ++exponent;
      if (digit != '0') sticky = true;
    }
  }

  // The correctly rounded magnitude; out of range gives infinity or zero.
  double value() {
    if (count == 0) return 0.0;
    if (sticky) {
      text[count++] = '1';
      --exponent;
    }
    // Far beyond the range the result is infinity or zero whatever the digits say.
    const int64_t scale = exponent < -400000 ? -400000 : (exponent > 400000 ? 400000 : exponent);
    int length = count;
    text[length++] = 'e';
    const auto written = std::to_chars(text + length, text + sizeof text, scale);
    double result = 0.0;
    const auto parsed = std::from_chars(text, written.ptr, result);
    if (parsed.ec == std::errc::result_out_of_range)
      result = count + scale > 0 ? HUGE_VAL : 0.0;  // the number is at least 10^(count-1+scale)
    return result;
  }
};

template <typename Unit>
double parseDoubleImpl(const Unit* text, bool* ok) {
  bool valid = false;
  bool negative = false;
  DecimalDigits number;
  const Unit* p = text;
  if (p) {
    if (unitAt(p) == '-') {
      negative = true;
      ++p;
    } else if (unitAt(p) == '+') {
      ++p;
    }
    const Unit* intStart = p;
    int64_t intDigits = 0;
    while (isDigit(unitAt(p))) {
      ++intDigits;
      ++p;
    }
    bool separator = false;
    const Unit* fractionStart = p;
    int64_t fractionDigits = 0;
    if (unitAt(p) == '.' || unitAt(p) == ',') {
      separator = true;
      ++p;
      fractionStart = p;
      while (isDigit(unitAt(p))) {
        ++fractionDigits;
        ++p;
      }
    }
    const uint32_t c = unitAt(p);
    // What text counts: with an exponent the whole mantissa; a fraction only when the text
    // ends after it; otherwise the whole part alone.
    const bool withExponent =
        (c == 'e' || c == 'E') && ((intDigits > 0 && !separator) || fractionDigits > 0);
    const bool withFraction = withExponent || (separator && c == 0);
    for (int64_t i = 0; i < intDigits; ++i) number.add(unitAt(intStart + i), false);
    if (withFraction)
      for (int64_t i = 0; i < fractionDigits; ++i) number.add(unitAt(fractionStart + i), true);
    if (withExponent) {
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
      number.exponent += negativeExponent ? -int64_t{exponent} : int64_t{exponent};
      valid = exponentDigits > 0 && unitAt(p) == 0;
    } else if (separator) {
      valid = c == 0 && fractionDigits > 0;
    } else {
      valid = intDigits > 0 && c == 0;
    }
  }
  const double value = number.value();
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
  // pattern (colours are written as #AARRGGBB), so it may use all 32 bits. A minus sign
  // makes a signed value, whose magnitude must fit int32 in either base.
  const uint64_t limit = negative ? 0x80000000ull : (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull);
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

// The signs that stand for a minus in text copied from documents or typed on other
// layouts: every dash (the hyphens, the figure, en, em and longer dashes, the swung, wave
// and wavy dashes and the dashes of other scripts), the minus signs (the mathematical,
// superscript, subscript, modifier-letter and heavy ones) and the small and full-width
// hyphen-minus. In a number nothing else can be meant by them, and dropping one would turn
// the number's sign.
bool CString::isDashMinus(uint32_t c) {
  switch (c) {
    case 0x02D7: case 0x058A: case 0x05BE: case 0x1400: case 0x1806: case 0x2010: case 0x2011:
    case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2053: case 0x207B: case 0x208B:
    case 0x2212: case 0x2796: case 0x2E17: case 0x2E1A: case 0x2E3A: case 0x2E3B: case 0x2E40:
    case 0x2E5D: case 0x301C: case 0x3030: case 0x30A0: case 0xFE31: case 0xFE32: case 0xFE58:
    case 0xFE63: case 0xFF0D:
      return true;
    default:
      return false;
  }
}

}  // namespace zun
