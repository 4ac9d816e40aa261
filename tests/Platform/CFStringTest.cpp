// The platform string stand-in: creation from bytes in each encoding, reading back,
// conversion with and without a loss byte, and reference counting.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CFString.h"

namespace {

std::vector<UniChar> unitsOf(CFStringRef s) {
  std::vector<UniChar> out(static_cast<size_t>(CFStringGetLength(s)));
  if (!out.empty())
    CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(out.size())), out.data());
  return out;
}

CFStringRef fromBytes(const std::string& bytes, CFStringEncoding encoding) {
  return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                 static_cast<CFIndex>(bytes.size()), encoding, false);
}

}  // namespace

TEST(CFString, CreateFromBytesPerEncoding) {
  struct Case {
    std::string bytes;
    CFStringEncoding encoding;
    bool valid;
    std::vector<UniChar> units;
  };
  const Case cases[] = {
      {"abc", kCFStringEncodingASCII, true, {'a', 'b', 'c'}},
      {"a\xE9", kCFStringEncodingASCII, false, {}},
      {"a\xE9\xFF", kCFStringEncodingISOLatin1, true, {'a', 0xE9, 0xFF}},
      {"\xC3\xA9\xF0\x9F\x98\x80", kCFStringEncodingUTF8, true, {0xE9, 0xD83D, 0xDE00}},
      {"\xC3", kCFStringEncodingUTF8, false, {}},
      {"\xC0\x80", kCFStringEncodingUTF8, false, {}},      // overlong
      {"\xED\xA0\x80", kCFStringEncodingUTF8, false, {}},  // encoded surrogate
      {std::string("\x41\x00\x3D\xD8", 4), kCFStringEncodingUTF16, true, {0x41, 0xD83D}},
      {"abc", kCFStringEncodingUTF16, false, {}},  // odd byte count
      {"", kCFStringEncodingASCII, true, {}},
      {"x", 0x7777, false, {}},
  };
  for (const Case& c : cases) {
    CFStringRef s = fromBytes(c.bytes, c.encoding);
    EXPECT_EQ(s != nullptr, c.valid) << c.bytes;
    if (!s) continue;
    EXPECT_EQ(unitsOf(s), c.units) << c.bytes;
    CFRelease(s);
  }
}

TEST(CFString, CharactersAndCStringPtr) {
  const UniChar chars[] = {'h', 'i', 0x20AC};
  CFStringRef s = CFStringCreateWithCharacters(kCFAllocatorDefault, chars, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(CFStringGetLength(s), 3);
  UniChar two[2] = {0, 0};
  CFStringGetCharacters(s, CFRangeMake(1, 2), two);
  EXPECT_EQ(two[0], 'i');
  EXPECT_EQ(two[1], 0x20AC);
  EXPECT_EQ(CFStringGetCStringPtr(s, kCFStringEncodingASCII), nullptr);  // not pure ASCII
  CFRelease(s);

  CFStringRef ascii =
      CFStringCreateWithCString(kCFAllocatorDefault, "plain", kCFStringEncodingASCII);
  ASSERT_NE(ascii, nullptr);
  ASSERT_NE(CFStringGetCStringPtr(ascii, kCFStringEncodingASCII), nullptr);
  EXPECT_STREQ(CFStringGetCStringPtr(ascii, kCFStringEncodingASCII), "plain");
  EXPECT_EQ(CFStringGetCStringPtr(ascii, kCFStringEncodingUTF16), nullptr);
  CFRelease(ascii);
}

TEST(CFString, GetBytesStopsOrSubstitutes) {
  const UniChar chars[] = {'a', 0xE9, 0xD83D, 0xDE00, 'z'};
  CFStringRef s = CFStringCreateWithCharacters(kCFAllocatorDefault, chars, 5);
  ASSERT_NE(s, nullptr);
  UInt8 buf[32];
  CFIndex used = -1;
  // Without a loss byte ASCII stops at the first unit it cannot carry.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingASCII, 0, false, buf,
                             sizeof buf, &used),
            1);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingASCII, '_', false, buf,
                             sizeof buf, &used),
            5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(used)), "a___z");
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingISOLatin1, 0, false, buf,
                             sizeof buf, &used),
            2);
  // UTF-8 carries the pair as one four-byte form; measuring needs no buffer.
  EXPECT_EQ(
      CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, 0, false, nullptr, 0, &used),
      5);
  EXPECT_EQ(used, 1 + 2 + 4 + 1);
  // A buffer too small stops before the form that does not fit.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(0, 5), kCFStringEncodingUTF8, 0, false, buf, 4, &used),
            2);
  EXPECT_EQ(used, 3);
  // A range outside the string converts nothing.
  EXPECT_EQ(CFStringGetBytes(s, CFRangeMake(3, 5), kCFStringEncodingUTF16, 0, false, buf,
                             sizeof buf, &used),
            0);
  EXPECT_EQ(used, 0);

  char text[16];
  EXPECT_FALSE(CFStringGetCString(s, text, sizeof text, kCFStringEncodingASCII));
  EXPECT_TRUE(CFStringGetCString(s, text, sizeof text, kCFStringEncodingUTF8));
  EXPECT_STREQ(text, "a\xC3\xA9\xF0\x9F\x98\x80z");
  EXPECT_FALSE(CFStringGetCString(s, text, 5, kCFStringEncodingUTF8));
  CFRelease(s);
}

TEST(CFString, RetainAndRelease) {
  CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, "x", kCFStringEncodingUTF8);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  EXPECT_EQ(CFRetain(s), s);
  EXPECT_EQ(CFGetRetainCount(s), 2);
  CFRelease(s);
  EXPECT_EQ(CFGetRetainCount(s), 1);
  CFRelease(s);  // the last release frees it (the sanitizer build checks for leaks)
  CFRelease(nullptr);
  EXPECT_EQ(CFRetain(nullptr), nullptr);
}
