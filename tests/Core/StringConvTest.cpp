// Numbers, cleaning, UTF-8, platform strings and wildcard masks of CString.

#include <gtest/gtest.h>

#include <fnmatch.h>
#include <iconv.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CArray.h"
#include "CFString.h"
#include "CString.h"

using namespace zun;

namespace {

CString wide(const char32_t* text) {
  return CString(reinterpret_cast<const uint32_t*>(text));
}

CString wideOf(const std::u32string& text) {
  return CString(reinterpret_cast<const uint32_t*>(text.c_str()));
}

std::u32string codePoints(const CString& s) {
  std::u32string out;
  for (int32_t i = 0; i < s.length(); ++i) out.push_back(static_cast<char32_t>(s.at(i)));
  return out;
}

std::vector<uint8_t> bytesOf(const CByteBuffer& b) {
  return std::vector<uint8_t>(b.data(), b.data() + b.size());
}

// UTF-8 of code points by the C library's converter, as an independent reference.
std::vector<uint8_t> iconvUtf8(const std::u32string& text) {
  iconv_t cd = iconv_open("UTF-8", "UTF-32LE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::vector<uint8_t> out(text.size() * 4 + 4);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t inLeft = text.size() * 4;
  char* o = reinterpret_cast<char*>(out.data());
  size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::vector<UniChar> cfUnits(CFStringRef s) {
  std::vector<UniChar> out(static_cast<size_t>(CFStringGetLength(s)));
  if (!out.empty())
    CFStringGetCharacters(s, CFRangeMake(0, static_cast<CFIndex>(out.size())), out.data());
  return out;
}

// Code points back from UTF-16, pairing surrogates.
std::u32string fromUtf16(const std::vector<UniChar>& units) {
  std::u32string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      out.push_back(u);
    }
  }
  return out;
}

}  // namespace

TEST(StringNumbers, FromIntTable) {
  struct Case {
    int64_t value;
    int32_t minLength, radix;
    std::string expected;
  };
  const Case cases[] = {
      {5, 3, 10, "005"},
      {-5, 3, 10, "-05"},
      {255, 0, 16, "FF"},
      {0, 0, 10, "0"},
      {0, 3, 10, "000"},
      {-2147483648LL, 0, 10, "-2147483648"},
      {7, 200, 10, std::string(128, '0') + "7"},
      {35, 0, 36, "Z"},
      {-10, 0, 2, "-1010"},
  };
  for (const Case& c : cases) {
    const CString s = CString::fromInt(static_cast<int32_t>(c.value), c.minLength, c.radix);
    EXPECT_EQ(std::string(s.narrowData()), c.expected);
    EXPECT_FALSE(s.isWide());
    EXPECT_EQ(s.isInline(), c.expected.size() <= 26);
    EXPECT_EQ(std::string(CString::fromInt64(c.value, c.minLength, c.radix).narrowData()),
              c.expected);
  }
  EXPECT_STREQ(CString::fromInt64(INT64_MIN).narrowData(), "-9223372036854775808");
  EXPECT_STREQ(CString::fromInt64(INT64_MAX).narrowData(), "9223372036854775807");
  EXPECT_STREQ(CString::fromInt(12, 0, 99).narrowData(), "12");  // bad radix falls back to decimal
}

TEST(StringNumbers, ToIntTable) {
  struct Case {
    const char* text;
    int32_t value;
    bool ok;
  };
  const int32_t def = -777;
  const Case cases[] = {
      {"42", 42, true},
      {"-0x1F", -31, true},
      {"#ff", 255, true},
      {"$10", 16, true},
      {"007", 7, true},
      {"0", 0, true},
      {"-0", 0, true},
      {"0X", def, false},
      {"+5", def, false},
      {" 5", def, false},
      {"12a", def, false},
      {"", def, false},
      {"-", def, false},
      {"#", def, false},
      {"0x1g", def, false},
      {"2147483647", 2147483647, true},
      {"-2147483648", INT32_MIN, true},
      // Overflow is reported, never wrapped into a wrong number.
      {"2147483648", def, false},
      {"-2147483649", def, false},
      {"4294967297", def, false},
      {"99999999999999999999999", def, false},
      // Hexadecimal is a 32-bit pattern (colours): all 32 bits are allowed.
      {"#FFFFFFFF", -1, true},
      {"0x80000000", INT32_MIN, true},
      {"#100000000", def, false},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    EXPECT_EQ(CString(c.text).toInt(def, &ok), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(CString(c.text).toInt(def), c.value) << c.text;  // the flag is optional
  }
  bool ok = false;
  EXPECT_EQ(wide(U"-12").toInt(0, &ok), -12);
  EXPECT_TRUE(ok);
  EXPECT_EQ(wide(U"1\u0661").toInt(3, &ok), 3);  // a non-ASCII digit is not a digit
  EXPECT_FALSE(ok);
}

TEST(StringNumbers, ParseDoubleTable) {
  struct Case {
    const char* text;
    double value;
    bool ok;
  };
  const Case cases[] = {
      {"1,5", 1.5, true},        {".5", 0.5, true},        {"-2.5e3", -2500, true},
      {"1e-3", 0.001, true},     {"5.", 5, false},         {"1.e5", 1, false},
      {"e5", 0, false},          {"1e", 1, false},         {"1e+", 1, false},
      {"1.5x", 1, false},        {"", 0, false},           {"+7", 7, true},
      {"-", 0, false},           {"1.5e2", 150, true},     {"2E+2", 200, true},
      {" 1", 0, false},          {"12", 12, true},         {"0.25", 0.25, true},
      {"1.5e", 1.5, false},      {"3.25E-1", 0.325, true}, {"0e400", 0, true},
      {"1e400", INFINITY, true},
  };
  for (const Case& c : cases) {
    bool ok = !c.ok;
    const double v = CString::parseDouble(c.text, &ok);
    if (std::isinf(c.value))
      EXPECT_TRUE(std::isinf(v)) << c.text;
    else
      EXPECT_NEAR(v, c.value, 1e-12 * std::max(1.0, std::fabs(c.value))) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
    // The wide instance reads the same text the same way.
    std::u32string w;
    for (const char* p = c.text; *p; ++p) w.push_back(static_cast<unsigned char>(*p));
    bool wok = !c.ok;
    const double wv = CString::parseDouble(reinterpret_cast<const uint32_t*>(w.c_str()), &wok);
    EXPECT_TRUE(wv == v || (std::isnan(wv) && std::isnan(v))) << c.text;
    EXPECT_EQ(wok, c.ok) << c.text;
  }
  bool ok = false;
  const double negZero = CString::parseDouble("-0", &ok);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(std::signbit(negZero));
  EXPECT_EQ(CString::parseDouble("1", nullptr), 1.0);
  // A very long fraction neither overflows into NaN nor loses its value.
  const std::string longFraction = "0." + std::string(400, '3');
  const double third = CString::parseDouble(longFraction.c_str(), &ok);
  EXPECT_TRUE(ok);
  EXPECT_NEAR(third, 1.0 / 3.0, 1e-15);
}

TEST(StringClean, TrimLowerAndPrefix) {
  EXPECT_STREQ(CString("  a b\t\r\n").trim().narrowData(), "a b");
  const CString blank = CString("   ").trim();
  EXPECT_EQ(blank.length(), 0);
  EXPECT_FALSE(blank.isWide());
  EXPECT_EQ(wide(U"   ").trim().isWide(), false);
  EXPECT_EQ(codePoints(wide(U" \u0100x\f ").trim()), U"\u0100x\f");  // form feed is not whitespace

  EXPECT_STREQ(CString("AbC-Z\xC0").toLower().narrowData(), "abc-z\xC0");
  const CString w = wide(U"ABC\u0100").toLower();
  EXPECT_TRUE(w.isWide());
  EXPECT_EQ(codePoints(w), U"abc\u0100");

  struct Case {
    const char *name, *prefix, *rest;
  };
  const Case cases[] = {
      {"a:b:c", "a", "b:c"}, {"abc", "", "abc"}, {":x", "", "x"}, {"x:", "x", ""}};
  for (const Case& c : cases) {
    CString prefix("old"), rest;
    splitNamePrefix(CString(c.name), prefix, rest);
    EXPECT_STREQ(prefix.narrowData(), c.prefix) << c.name;
    EXPECT_STREQ(rest.narrowData(), c.rest) << c.name;
  }
  CString prefix = wide(U"\u0100"), rest;
  splitNamePrefix(CString("abc"), prefix, rest);
  EXPECT_EQ(prefix.length(), 0);
  EXPECT_TRUE(prefix.isWide());  // its width is left as it was
}

TEST(StringUtf8, ToUtf8Table) {
  struct Case {
    CString text;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {CString(""), {0}},
      {CString("\xE9"), {0xC3, 0xA9, 0}},
      {wide(U"\u20AC"), {0xE2, 0x82, 0xAC, 0}},
      {wide(U"\U0001F600"), {0xF0, 0x9F, 0x98, 0x80, 0}},
      {wideOf(std::u32string{0xD800}), {0}},
      {wideOf(std::u32string{'a', 0x110000, 'b'}), {'a', 'b', 0}},
      {CString("abc"), {'a', 'b', 'c', 0}},
  };
  for (const Case& c : cases) {
    const CByteBuffer b = c.text.toUTF8();
    EXPECT_EQ(bytesOf(b), c.bytes);
  }
}

TEST(StringUtf8, ToUtf8MatchesIndependentEncoder) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> plane(0, 3);
  for (int round = 0; round < 200; ++round) {
    std::u32string text;
    const int n = static_cast<int>(rng() % 120);
    for (int i = 0; i < n; ++i) {
      char32_t c;
      switch (plane(rng)) {
        case 0:
          c = 1 + rng() % 0x7F;
          break;
        case 1:
          c = 0x80 + rng() % 0x780;
          break;
        case 2:
          c = 0x800 + rng() % 0xF800;
          break;
        default:
          c = 0x10000 + rng() % 0x100000;
          break;
      }
      if (c >= 0xD800 && c <= 0xDFFF) c = 0xE000;
      text.push_back(c);
    }
    std::vector<uint8_t> expected = iconvUtf8(text);
    expected.push_back(0);
    const CString s = wideOf(text);
    EXPECT_EQ(bytesOf(s.toUTF8()), expected);
    // And back again.
    CString back;
    back.setUTF8(expected.data(), static_cast<int32_t>(expected.size() - 1));
    EXPECT_EQ(codePoints(back), text);
    CString backTerminated;
    backTerminated.setUTF8(reinterpret_cast<const char*>(expected.data()));
    EXPECT_EQ(codePoints(backTerminated), text);
  }
  // Narrow bytes 128..255 become two-byte forms and come back narrow.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  const CByteBuffer utf8 = CString(all.c_str()).toUTF8();
  CString back;
  back.setUTF8(reinterpret_cast<const char*>(utf8.data()));
  EXPECT_FALSE(back.isWide());
  EXPECT_EQ(std::string(back.narrowData(), back.length()), all);
}

TEST(StringUtf8, SetUtf8Table) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::u32string text;
    bool wide;
  };
  const Case cases[] = {
      {{0xC3, 0xA9}, U"\u00E9", false},
      {{0xE2, 0x82, 0xAC}, U"\u20AC", true},
      {{0x41, 0xC3}, U"A", false},
      {{0x41, 0x80, 0x42}, U"AB", false},
      {{0x41, 0x00, 0x42}, U"A", false},
      {{0x41, 0xE2, 0x82, 0xAC, 0x42},
       U"A\u20AC"
       U"B",
       true},
      {{0xF8, 0xFF, 0x41}, U"A", false},
      {{0xC0, 0x80, 0x41}, U"", false},  // overlong form of 0 ends the text
      {{0xC1, 0x81}, U"A", false},       // overlong forms decode as they come
      {{0xF0, 0x9F, 0x98, 0x80}, U"\U0001F600", true},
      {{}, U"", false},
  };
  for (const Case& c : cases) {
    CString s = wide(U"previous");
    s.setUTF8(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
    EXPECT_EQ(codePoints(s), c.text);
    EXPECT_EQ(s.isWide(), c.wide);
    EXPECT_EQ(s.at(s.length()), 0u);
    // The terminated form reads the same up to the first zero byte.
    std::vector<uint8_t> terminated = c.bytes;
    terminated.push_back(0);
    CString t;
    t.setUTF8(reinterpret_cast<const char*>(terminated.data()));
    EXPECT_EQ(codePoints(t), c.text);
  }
  // A multi-byte form cut short by the terminator ends the text without reading past it.
  CString t;
  t.setUTF8("ab\xE2\x82");
  EXPECT_EQ(codePoints(t), U"ab");
  t.setUTF8(static_cast<const char*>(nullptr));
  EXPECT_EQ(t.length(), 0);
  // A text longer than 32 code points grows past its first reservation.
  const std::string longText(100, 'z');
  t.setUTF8(longText.c_str());
  EXPECT_EQ(std::string(t.narrowData()), longText);
}

TEST(StringPlatform, ToCFStringKeepsEveryCharacter) {
  // Narrow bytes 128..255 are the code points of their values.
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  CFStringRef narrow = CString(all.c_str()).toCFString();
  ASSERT_NE(narrow, nullptr);
  const std::vector<UniChar> units = cfUnits(narrow);
  ASSERT_EQ(units.size(), 255u);
  for (int c = 1; c < 256; ++c) EXPECT_EQ(units[static_cast<size_t>(c - 1)], c);
  CFRelease(narrow);

  // Outside the basic plane: a surrogate pair, never the low 16 bits alone.
  for (const std::u32string& text :
       {std::u32string(U"a\U0001F600b"), std::u32string(U"\u20AC\U0010FFFF"),
        std::u32string(U"xyz"), std::u32string(40, U'\U00020000')}) {
    CFStringRef s = wideOf(text).toCFString();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(fromUtf16(cfUnits(s)), text);
    CFRelease(s);
  }
  CFStringRef empty = CString().toCFString();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(CFStringGetLength(empty), 0);
  CFRelease(empty);
}

TEST(StringMatch, MaskTable) {
  struct Case {
    const char *text, *mask;
    bool match;
  };
  const Case cases[] = {
      {"a.txt", "*.txt", true}, {".txt", "*.txt", true},
      {"abc", "a?c", true},     {"ac", "a?c", false},
      {"a", "a*", true},        {"", "*?", false},
      {"", "", true},           {"a", "", false},
      {"abcbc", "a*c", true},   {"abc", "A*", false},
      {"abc", "*", true},       {"", "*", true},
      {"abcd", "a*b*d", true},  {"abd", "a*?d", true},
      {"ad", "a*?d", false},    {"aXbXc", "a*b*c*", true},
      {"abc", "ab", false},     {"ab", "abc", false},
      {"aaab", "*a*b", true},   {"x.tx", "*.txt", false},
  };
  for (const Case& c : cases) {
    const CString narrowText(c.text);
    CString wideText(c.text);
    wideText.makeWide(wideText.length());
    std::u32string wideMask;
    for (const char* p = c.mask; *p; ++p) wideMask.push_back(static_cast<unsigned char>(*p));
    const uint32_t* wm = reinterpret_cast<const uint32_t*>(wideMask.c_str());
    // All four width combinations behave alike.
    EXPECT_EQ(narrowText.matchMask(c.mask, 0), c.match) << c.text << " ~ " << c.mask;
    EXPECT_EQ(narrowText.matchMask(wm, 0), c.match) << c.text << " ~ " << c.mask;
    EXPECT_EQ(wideText.matchMask(c.mask, 0), c.match) << c.text << " ~ " << c.mask;
    EXPECT_EQ(wideText.matchMask(wm, 0), c.match) << c.text << " ~ " << c.mask;
  }
  EXPECT_TRUE(CString("xxabc").matchMask("a*", 2));
  EXPECT_TRUE(wide(U"\u0100.txt").matchMask("?.txt"));
}

TEST(StringMatch, AgreesWithFnmatch) {
  std::mt19937 rng(3);
  const char textAlphabet[] = "ab.";
  const char maskAlphabet[] = "ab.*?";
  for (int round = 0; round < 20000; ++round) {
    std::string text, mask;
    for (unsigned i = rng() % 9; i > 0; --i) text.push_back(textAlphabet[rng() % 3]);
    for (unsigned i = rng() % 7; i > 0; --i) mask.push_back(maskAlphabet[rng() % 5]);
    const bool expected = fnmatch(mask.c_str(), text.c_str(), FNM_NOESCAPE) == 0;
    EXPECT_EQ(CString(text.c_str()).matchMask(mask.c_str()), expected) << text << " ~ " << mask;
  }
  // Many stars against a long text that fails at the end finish quickly.
  const std::string text(5000, 'a');
  std::string mask;
  for (int i = 0; i < 200; ++i) mask += "*a";
  mask += "*b";
  EXPECT_FALSE(CString(text.c_str()).matchMask(mask.c_str()));
}

TEST(StringFormat, Placeholders) {
  const CString one("ONE"), two("TWO"), wideArg = wide(U"\u0141");
  CArray<const CString*> args;
  args.add(&one);
  args.add(&two);
  args.add(&wideArg);
  struct Case {
    const char *pattern, *expected;
  };
  const Case cases[] = {
      {"a %1 b %2", "a ONE b TWO"},
      {"100%%", "100%"},
      {"%0x", "x"},
      {"%qx", "x"},
      {"% x", "x"},
      {"end%", "end"},
      {"%4|", "|"},
      {"%2%1", "TWOONE"},
      {"", ""},
      {"%%1", "%1"},
  };
  for (const Case& c : cases) {
    const CString out = CString::format(CString(c.pattern), args);
    EXPECT_STREQ(out.narrowData(), c.expected) << c.pattern;
    EXPECT_FALSE(out.isWide());
  }
  const CString widened = CString::format(CString("<%3>"), args);
  EXPECT_TRUE(widened.isWide());
  EXPECT_EQ(codePoints(widened), U"<\u0141>");
  const CString widePattern = CString::format(wide(U"\u20AC%1"), args);
  EXPECT_EQ(codePoints(widePattern),
            U"\u20AC"
            U"ONE");
}
