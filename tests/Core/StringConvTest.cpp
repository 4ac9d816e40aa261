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
#include "TestText.h"

using namespace zun;
using zun::test::bytesOf;

namespace string_conv_test {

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
      // A minus sign makes a signed value: the magnitude must fit int32 like decimal text.
      {"-0x80000000", INT32_MIN, true},
      {"-#7FFFFFFF", -INT32_MAX, true},
      {"-0xFFFFFFFF", def, false},
      {"-0x80000001", def, false},
      {"-$100000000", def, false},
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

// Every decimal form the parser accepts gives the correctly rounded double: the C
// library's strtod (correctly rounded in glibc) is the reference, bit for bit.
TEST(StringNumbers, ParseDoubleIsCorrectlyRounded) {
  std::mt19937_64 random(20261213);
  auto digits = [&](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + random() % 10));
    return out;
  };
  auto pick = [&](int low, int high) {
    return low + static_cast<int>(random() % static_cast<uint64_t>(high - low + 1));
  };
  std::vector<std::string> texts = {
      "0.1", "0.2", "0.3", "1.1", "2.675", "9007199254740993", "4.9e-324",
      "2.4703282292062328e-324", "2.2250738585072011e-308", "2.2250738585072014e-308",
      "1.7976931348623157e308", "1.7976931348623158e308", "123456789012345678901234567890",
      "0." + std::string(299, '0') + "1", "1" + std::string(310, '0'),
      "0." + std::string(350, '0') + "7e300",
      // Significant digits far past the 17th still decide a halfway case.
      "9007199254740993" + std::string(330, '0') + "1e-330"};
  for (int i = 0; i < 40000; ++i) {
    switch (i % 8) {
      case 0:  // d.dd
        texts.push_back(digits(1) + "." + digits(2));
        break;
      case 1:  // d.ddde-dd
        texts.push_back(digits(1) + "." + digits(3) + "e-" + digits(2));
        break;
      case 2:  // d.ddde+dd, dEdd
        texts.push_back(digits(1) + "." + digits(3) + "e+" + digits(2));
        break;
      case 3:  // integers of up to 25 digits
        texts.push_back(digits(pick(1, 25)));
        break;
      case 4:  // .ddd and 0.000ddd
        texts.push_back("." + digits(pick(1, 6)));
        break;
      case 5:  // long mantissas with any exponent in range
        texts.push_back(digits(pick(1, 20)) + "." + digits(pick(1, 40)) + "e" +
                        std::to_string(pick(-340, 310)));
        break;
      case 6:  // subnormals and the edges of the range
        texts.push_back(digits(1) + "." + digits(pick(1, 17)) + "e-" +
                        std::to_string(pick(300, 330)));
        break;
      default:  // 17 significant digits, the round-trip form of a double
        texts.push_back(digits(1) + "." + digits(16) + "e" + std::to_string(pick(-300, 300)));
        break;
    }
  }
  int mismatches = 0;
  auto expectSame = [&](double got, double expected, const std::string& text) {
    if (std::memcmp(&got, &expected, sizeof got) != 0 && ++mismatches <= 10)
      ADD_FAILURE() << text << ": " << got << " (expected " << expected << ")";
  };
  for (const std::string& text : texts) {
    bool ok = false;
    const double expected = std::strtod(text.c_str(), nullptr);
    expectSame(CString::parseDouble(text.c_str(), &ok), expected, text);
    ASSERT_TRUE(ok) << text;
    // Negated, with a comma, and in the wide form: the same value.
    const std::string negative = "-" + text;
    expectSame(CString::parseDouble(negative.c_str()), -expected, negative);
    std::string comma = text;
    const size_t dot = comma.find('.');
    if (dot != std::string::npos) comma[dot] = ',';
    std::u32string w(comma.begin(), comma.end());
    expectSame(CString::parseDouble(reinterpret_cast<const uint32_t*>(w.c_str())), expected, comma);
  }
  EXPECT_EQ(mismatches, 0);
  // The exponent saturates: zero stays zero, anything else goes to infinity or zero.
  bool ok = false;
  EXPECT_EQ(CString::parseDouble("1e99999999999999999999", &ok), INFINITY);
  EXPECT_TRUE(ok);
  EXPECT_EQ(CString::parseDouble("-1e-99999999999999999999", &ok), 0.0);
  EXPECT_TRUE(std::signbit(CString::parseDouble("-1e-99999999999999999999")));
  EXPECT_TRUE(ok);
  EXPECT_EQ(CString::parseDouble("0e99999999999999999999", &ok), 0.0);
  EXPECT_TRUE(ok);
  // Leading or trailing zeros move the range's edges by their count.
  for (const char* edge : {"0.000001e314", "0.000001e400", "1000000e-330", "100000e-329",
                           "0.0000000000000000000001797693134862315708e330"}) {
    EXPECT_EQ(CString::parseDouble(edge, &ok), std::strtod(edge, nullptr)) << edge;
    EXPECT_TRUE(ok) << edge;
  }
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
      {{0x41, 0x00, 0x42}, U"A", false},
      {{0x41, 0xE2, 0x82, 0xAC, 0x42},
       U"A\u20AC"
       U"B",
       true},
      {{0xF0, 0x9F, 0x98, 0x80}, U"\U0001F600", true},
      {{}, U"", false},
      // The edges of each range of valid forms.
      {{0x7F, 0xC2, 0x80, 0xDF, 0xBF}, U"\u007F\u0080\u07FF", true},
      {{0xE0, 0xA0, 0x80, 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xEF, 0xBF, 0xBF},
       U"\u0800\uD7FF\uE000\uFFFF",
       true},
      {{0xF0, 0x90, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF}, U"\U00010000\U0010FFFF", true},
      // Malformed sequences: one U+FFFD for each maximal subpart of a valid form, and the
      // byte that broke a form starts the next one.
      {{0x41, 0xC3}, U"A\uFFFD", true},
      {{0x41, 0x80, 0x42}, U"A\uFFFDB", true},
      {{0xC3, 0x41}, U"\uFFFDA", true},
      {{0xE2, 0x28, 0xA1}, U"\uFFFD(\uFFFD", true},
      {{0xF8, 0xFF, 0x41}, U"\uFFFD\uFFFDA", true},
      {{0xC0, 0xAF}, U"\uFFFD\uFFFD", true},         // overlong '/'
      {{0xC0, 0x80, 0x41}, U"\uFFFD\uFFFDA", true},  // overlong 0 ends nothing
      {{0xC1, 0x81}, U"\uFFFD\uFFFD", true},
      {{0xE0, 0x9F, 0xBF}, U"\uFFFD\uFFFD\uFFFD", true},              // overlong three-byte form
      {{0xF0, 0x8F, 0xBF, 0xBF}, U"\uFFFD\uFFFD\uFFFD\uFFFD", true},  // overlong four-byte form
      {{0xED, 0xA0, 0x80, 0xED, 0xBF, 0xBF}, std::u32string(6, 0xFFFD), true},  // surrogates
      {{0xF4, 0x90, 0x80, 0x80}, std::u32string(4, 0xFFFD), true},              // above U+10FFFF
      {{0xF5, 0x80, 0x80, 0x80}, std::u32string(4, 0xFFFD), true},
      {{0xE2, 0x82, 0x41}, U"\uFFFDA", true},  // one U+FFFD for E2 82
      {{0xF0, 0x9F, 0x98, 0x41}, U"\uFFFDA", true},
      {{0xF0, 0x9F, 0x98}, U"\uFFFD", true},  // cut off by the end of the bytes
      {{0x61, 0xF1, 0x80, 0x80, 0xE1, 0x80, 0xC2, 0x62, 0x80, 0x63, 0x80, 0xBF, 0x64},
       U"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd",
       true},
      {{0xC3, 0xA9, 0xC3}, U"\u00E9\uFFFD", true},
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
  // A multi-byte form cut short by the terminator is malformed; nothing past the
  // terminator is read.
  CString t;
  t.setUTF8("ab\xE2\x82");
  EXPECT_EQ(codePoints(t), U"ab\uFFFD");
  t.setUTF8(static_cast<const char*>(nullptr));
  EXPECT_EQ(t.length(), 0);
  // A text longer than 32 code points grows past its first reservation.
  const std::string longText(100, 'z');
  t.setUTF8(longText.c_str());
  EXPECT_EQ(std::string(t.narrowData()), longText);
}

// Strictness against an independent decoder: wherever the C library's converter accepts
// the bytes the result is the same, and wherever it refuses them a U+FFFD shows it. Every
// one- and two-byte sequence, every three-byte sequence with a three-byte lead, and
// random four-byte sequences.
TEST(StringUtf8, SetUtf8AgreesWithTheCLibraryOnValidity) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  auto check = [&](const std::vector<uint8_t>& bytes) {
    std::vector<char32_t> out(bytes.size() + 1);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    size_t inLeft = bytes.size();
    char* o = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * 4;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool valid =
        iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    out.resize(out.size() - outLeft / 4);
    CString s;
    s.setUTF8(bytes.data(), static_cast<int32_t>(bytes.size()));
    const std::u32string got = codePoints(s);
    if (valid) {
      if (got != std::u32string(out.begin(), out.end())) {
        ADD_FAILURE() << "valid bytes decoded wrongly, lead " << int(bytes[0]);
        return false;
      }
    } else if (got.find(U'\uFFFD') == std::u32string::npos) {
      ADD_FAILURE() << "malformed bytes without U+FFFD, lead " << int(bytes[0]) << " "
                    << int(bytes[1]);
      return false;
    }
    return true;
  };
  bool ok = true;
  for (int a = 1; a < 256 && ok; ++a)
    for (int b = 1; b < 256 && ok; ++b) ok = check({uint8_t(a), uint8_t(b)});
  for (int a = 0xE0; a < 0xF0 && ok; ++a)
    for (int b = 0x70; b < 0xD0 && ok; ++b)
      for (int c = 0x70; c < 0xD0 && ok; ++c) ok = check({uint8_t(a), uint8_t(b), uint8_t(c)});
  std::mt19937 random(7);
  for (int i = 0; i < 200000 && ok; ++i) {
    const uint32_t r = random();
    ok = check({uint8_t(0xF0 + (r & 7)), uint8_t(0x70 + ((r >> 3) & 0x5F)),
                uint8_t(0x70 + ((r >> 10) & 0x5F)), uint8_t(0x70 + ((r >> 17) & 0x5F))});
  }
  iconv_close(cd);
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
  // A lone surrogate (a byte kept from malformed stored text) shows as U+FFFD.
  CFStringRef kept = wideOf(std::u32string{U'a', char32_t(0xDCFF), char32_t(0xD800)}).toCFString();
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(cfUnits(kept), (std::vector<UniChar>{'a', 0xFFFD, 0xFFFD}));
  CFRelease(kept);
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

}  // namespace string_conv_test
