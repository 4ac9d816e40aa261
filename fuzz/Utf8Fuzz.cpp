// Text read from files and messages: UTF-8 decoding (counted and terminated), encoding
// back, the number parsers, splitting and wildcard matching on arbitrary bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "CArray.h"
#include "CString.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

using namespace zun;

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// Code points of s that UTF-8 can carry, up to the first zero.
std::vector<uint32_t> carried(const CString& s) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < s.length(); ++i) {
    const uint32_t c = s.at(i);
    if (c == 0) break;
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  CString counted;
  counted.setUTF8(data, static_cast<int32_t>(size));
  check(counted.at(counted.length()) == 0);
  check(counted.length() <= static_cast<int32_t>(size));

  // The terminated form reads the same bytes up to the first zero.
  std::vector<char> terminated(data, data + size);
  terminated.push_back(0);
  CString text;
  text.setUTF8(terminated.data());
  check(text.at(text.length()) == 0);

  // Encoding and decoding again keeps every code point UTF-8 can carry.
  const CByteBuffer utf8 = counted.toUTF8();
  check(utf8.size() >= 1 && utf8.data()[utf8.size() - 1] == 0);
  CString again;
  again.setUTF8(utf8.data(), static_cast<int32_t>(utf8.size() - 1));
  check(carried(again) == carried(counted));

  // Decoding yields only scalar values: U+FFFD stands for whatever was malformed.
  for (int32_t i = 0; i < counted.length(); ++i) {
    const uint32_t c = counted.at(i);
    check(c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
  }
  // Well-formed text encodes back to the very bytes it came from.
  const size_t untilZero = std::find(data, data + size, 0) - data;
  bool replaced = false;
  for (int32_t i = 0; i < counted.length(); ++i) replaced = replaced || counted.at(i) == 0xFFFD;
  if (!replaced)
    check(utf8.size() - 1 == untilZero && std::memcmp(utf8.data(), data, untilZero) == 0);

  bool ok = false;
  (void)counted.toInt(0, &ok);
  (void)text.toInt(0, &ok);
  // An accepted number is the correctly rounded value the C library reads from the same
  // digits (with '.' for a ',' separator).
  const double parsed = CString::parseDouble(terminated.data(), &ok);
  if (ok) {
    std::vector<char> dotted(terminated);
    for (char& c : dotted)
      if (c == ',') c = '.';
    const double reference = std::strtod(dotted.data(), nullptr);
    check(std::memcmp(&parsed, &reference, sizeof parsed) == 0);
  }
  if (text.isWide()) (void)CString::parseDouble(text.wideData(), &ok);

  CStringList pieces;
  counted.split(pieces, ',', false, true);
  int64_t total = 0;
  for (int32_t i = 0; i < pieces.count(); ++i) total += pieces.at(i).length() + 1;
  check(counted.length() == 0 ? pieces.count() == 0 : total == counted.length() + 1);

  // The first half as a mask over the second half, in both widths.
  const size_t half = size / 2;
  std::vector<char> mask(data, data + half);
  mask.push_back(0);
  CString subject;
  subject.setUTF8(data + half, static_cast<int32_t>(size - half));
  const bool narrowMatch = subject.matchMask(mask.data());
  CString wideMask(mask.data());
  wideMask.makeWide(wideMask.length());
  check(subject.matchMask(wideMask.wideData()) == narrowMatch);

  CArray<const CString*> args;
  args.add(&subject);
  (void)CString::format(counted, args);
  (void)text.trim();
  (void)text.toLower();
  return 0;
}
