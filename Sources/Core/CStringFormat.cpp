// Placeholder filling of messages: "%1".."%9" take the argument strings, "%%" is one
// percent sign; any other "%x" disappears together with x.

#include "CString.h"

namespace zun {

CString CString::format(const CString& pattern, const CArray<const CString*>& args) {
  CString result;
  for (int32_t i = 0; i < pattern.length(); ++i) {
    const uint32_t c = pattern.at(i);
    if (c == 0) break;  // the text ends at its first NUL
    if (c != '%') {
      result.appendCodePoint(c);
      continue;
    }
    const uint32_t d = pattern.at(i + 1);
    if (d == 0) break;  // a lone '%' at the end is dropped
    ++i;
    if (d == '%') {
      result.appendCodePoint('%');
    } else if (d >= '1' && d <= '9') {
      const int32_t index = static_cast<int32_t>(d - '1');
      if (index < args.count() && args[index]) result.append(*args[index]);
    }
  }
  return result;
}

}  // namespace zun
