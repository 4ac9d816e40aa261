#include "CNumberFormat.h"

#include <cstdio>
#include <cstring>

namespace zun {

namespace {

constexpr int32_t kMaxFormatLength = 64;
// Width and precision stay small: a format cannot ask for more than the buffer.
constexpr int32_t kMaxDigits = 3;

bool isDigit(uint32_t c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool CNumberFormat::isValid(const CString& format) {
  if (format.length() > kMaxFormatLength) return false;
  int32_t conversions = 0;
  for (int32_t i = 0; i < format.length(); ++i) {
    const uint32_t c = format.at(i);
    if (c == 0 || c > 0x7F) return false;
    if (c != '%') continue;
    ++i;
    if (i < format.length() && format.at(i) == '%') continue;
    while (i < format.length() && std::strchr("-+ #0", char(format.at(i))) && format.at(i)) ++i;
    int32_t digits = 0;
    while (i < format.length() && isDigit(format.at(i))) ++i, ++digits;
    if (digits > kMaxDigits) return false;
    if (i < format.length() && format.at(i) == '.') {
      ++i;
      digits = 0;
      while (i < format.length() && isDigit(format.at(i))) ++i, ++digits;
      if (digits > kMaxDigits) return false;
    }
    if (i >= format.length() || !std::strchr("feEgG", char(format.at(i))) || !format.at(i))
      return false;
    ++conversions;
  }
  return conversions == 1;
}

CString CNumberFormat::print(const CString& format, double value, int32_t bytes) {
  char out[256];
  if (bytes > int32_t(sizeof out)) bytes = int32_t(sizeof out);
  if (bytes < 1) return CString();
  const CString narrow = CString::copyAsNarrow(format);
  // isValid checked the format: one double conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(out, size_t(bytes), narrow.narrowData(), value);
#pragma GCC diagnostic pop
  return CString(out);
}

}  // namespace zun
