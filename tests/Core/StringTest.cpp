// Storage, editing, comparison and search of CString.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CString.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

using namespace zun;

namespace string_test {

CString wide(const char32_t* text) {
  return CString(reinterpret_cast<const uint32_t*>(text));
}

// The code points of a string, read independently of its width.
std::u32string codePoints(const CString& s) {
  std::u32string out;
  for (int32_t i = 0; i < s.length(); ++i) out.push_back(static_cast<char32_t>(s.at(i)));
  return out;
}

std::u32string u32(const char* s) {
  std::u32string out;
  for (; *s; ++s) out.push_back(static_cast<unsigned char>(*s));
  return out;
}

void expectTerminated(const CString& s) {
  EXPECT_EQ(s.at(s.length()), 0u);
}

std::vector<std::string> pieces(const CStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.count(); ++i)
    out.emplace_back(list.at(i).narrowData(), list.at(i).length());
  return out;
}

TEST(StringStorage, InlineLimitsAndExactBlocks) {
  const std::string s26(26, 'x'), s27(27, 'x');
  CString a(s26.c_str()), b(s27.c_str());
  EXPECT_TRUE(a.isInline());
  EXPECT_FALSE(b.isInline());
  EXPECT_EQ(b.capacity(), 28);
  EXPECT_EQ(CZunMemAllocator::classOf(b.narrowData()), 1);  // a 32-byte pool block

  CString w5 = wide(U"abcde"), w6 = wide(U"abcdef");
  EXPECT_TRUE(w5.isWide());
  EXPECT_TRUE(w5.isInline());
  EXPECT_FALSE(w6.isInline());
  EXPECT_EQ(w6.capacity(), 28);
  expectTerminated(w6);

  // Copies take exactly what the text needs.
  CString c(b);
  EXPECT_EQ(c.capacity(), 28);
  EXPECT_EQ(std::string(c.narrowData()), s27);
  CString empty;
  EXPECT_TRUE(empty.isInline());
  EXPECT_EQ(empty.length(), 0);
  EXPECT_FALSE(empty.isWide());
  expectTerminated(empty);
}

TEST(StringStorage, GrowthRules) {
  CString n(std::string(27, 'a').c_str());
  ASSERT_EQ(n.capacity(), 28);
  n.resize(40, true);
  EXPECT_EQ(n.capacity(), 41 + 7 + 8);
  EXPECT_EQ(std::string(n.narrowData(), 27), std::string(27, 'a'));
  expectTerminated(n);

  CString w = wide(U"abcdef");
  ASSERT_EQ(w.capacity(), 28);
  w.resize(10, true);
  EXPECT_EQ(w.capacity(), 44 + 4 + 32);
  EXPECT_EQ(codePoints(w).substr(0, 6), U"abcdef");
  expectTerminated(w);

  // Shrinking keeps the block and the text before the new end; never back to inline.
  const char* block = n.narrowData();
  n.resize(3, true);
  EXPECT_FALSE(n.isInline());
  EXPECT_EQ(n.narrowData(), block);
  EXPECT_STREQ(n.narrowData(), "aaa");
  n.assign(CString("z"));
  EXPECT_FALSE(n.isInline());
  EXPECT_STREQ(n.narrowData(), "z");
}

TEST(StringStorage, MakeWideWidensInPlace) {
  CString s("\xE9q");
  s.makeWide(s.length());
  EXPECT_TRUE(s.isWide());
  EXPECT_EQ(codePoints(s), (std::u32string{0xE9, 'q'}));
  expectTerminated(s);

  CString longer(std::string(10, 'k').c_str());  // 44 bytes wide: leaves the inline buffer
  longer.makeWide(longer.length());
  EXPECT_FALSE(longer.isInline());
  EXPECT_EQ(longer.capacity(), 44);
  EXPECT_EQ(codePoints(longer), std::u32string(10, U'k'));
}

TEST(StringEdit, AssignTakesWidthAndText) {
  CString s("narrow");
  s.assign(wide(U"\u0141x"));
  EXPECT_TRUE(s.isWide());
  EXPECT_EQ(codePoints(s), U"\u0141x");
  s.assign(CString("back"));
  EXPECT_FALSE(s.isWide());
  EXPECT_STREQ(s.narrowData(), "back");
}

TEST(StringEdit, AppendAcrossWidths) {
  CString s("ab");
  s.append(wide(U"\u20AC"));
  EXPECT_TRUE(s.isWide());
  EXPECT_EQ(codePoints(s), U"ab\u20AC");
  s.append(CString("\xFF"));
  EXPECT_EQ(codePoints(s), U"ab\u20AC\u00FF");
  s.appendChar('/');
  EXPECT_EQ(codePoints(s), U"ab\u20AC\u00FF/");
  expectTerminated(s);

  // Many appends: text stays intact through the growth of the block.
  CString grow;
  std::string reference;
  for (int i = 0; i < 300; ++i) {
    grow.appendChar(static_cast<char>('a' + i % 26));
    reference.push_back(static_cast<char>('a' + i % 26));
  }
  EXPECT_EQ(std::string(grow.narrowData()), reference);
}

TEST(StringEdit, ConcatAndCopyAsNarrow) {
  EXPECT_STREQ(CString::concat(CString("ab"), "cd").narrowData(), "abcd");
  const CString w = CString::concat(wide(U"\u0100"), "\xE9");
  EXPECT_EQ(codePoints(w), (std::u32string{0x100, 0xE9}));
  EXPECT_EQ(codePoints(CString("x") + wide(U"y")), U"xy");

  const CString narrow = CString::copyAsNarrow(wide(U"\u0141bc"));
  EXPECT_FALSE(narrow.isWide());
  EXPECT_EQ(narrow.length(), 3);
  EXPECT_EQ(static_cast<unsigned char>(narrow.narrowData()[0]), 0x41);
  EXPECT_STREQ(narrow.narrowData() + 1, "bc");
}

TEST(StringEdit, SelfArgumentsAreSafe) {
  const std::string longText(40, 'q');
  for (const char* text : {"abc", longText.c_str()}) {
    const std::string t(text);
    CString s(text);
    CString& same = s;  // through a reference, as self-assignment happens in real code
    s = same;
    EXPECT_EQ(std::string(s.narrowData()), t);
    s.assign(s);
    EXPECT_EQ(std::string(s.narrowData()), t);
    s.append(s);
    EXPECT_EQ(std::string(s.narrowData()), t + t);

    CString r(text);
    r.replace(1, 1, r);
    EXPECT_EQ(std::string(r.narrowData()), t.substr(0, 1) + t + t.substr(2));

    CString p(text);
    p.replaceAll(p, p);
    EXPECT_EQ(std::string(p.narrowData()), t);
    p.replaceAll(p, CString("-"));
    EXPECT_STREQ(p.narrowData(), "-");

    CString b(text);
    b.replace(0, 0, b.narrowData() + 1);  // bytes from the string's own buffer
    EXPECT_EQ(std::string(b.narrowData()), t.substr(1) + t);

    CString u(text);
    u.setUTF8(u.narrowData());
    EXPECT_EQ(std::string(u.narrowData()), t);
    u.setUTF8(reinterpret_cast<const uint8_t*>(u.narrowData()), u.length());
    EXPECT_EQ(std::string(u.narrowData()), t);
  }
  CString w = wide(U"\u0100\u0101\u0102\u0103\u0104\u0105\u0106");
  w.append(w);
  EXPECT_EQ(
      codePoints(w),
      U"\u0100\u0101\u0102\u0103\u0104\u0105\u0106\u0100\u0101\u0102\u0103\u0104\u0105\u0106");

  CString name("a:b"), rest;
  splitNamePrefix(name, name, rest);
  EXPECT_STREQ(name.narrowData(), "a");
  EXPECT_STREQ(rest.narrowData(), "b");
}

TEST(StringPieces, Substring) {
  const CString hello("hello");
  EXPECT_STREQ(hello.substring(2, -1).narrowData(), "llo");
  EXPECT_STREQ(hello.substring(3, 10).narrowData(), "lo");
  EXPECT_STREQ(hello.substring(0, 5).narrowData(), "hello");
  EXPECT_STREQ(hello.substring(5, -1).narrowData(), "");
  const CString w = wide(U"h\u00E9llo");
  EXPECT_TRUE(w.substring(1, 2).isWide());
  EXPECT_EQ(codePoints(w.substring(1, 2)), U"\u00E9l");
  const CString none = w.substring(1, 0);
  EXPECT_EQ(none.length(), 0);
  EXPECT_FALSE(none.isWide());
}

TEST(StringPieces, SplitTable) {
  struct Case {
    const char* text;
    bool skipEmpty;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a,,b", false, {"a", "", "b"}},
      {"a,,b", true, {"a", "b"}},
      {",a,", false, {"", "a", ""}},
      {",a,", true, {"a"}},
      {"", false, {}},
      {"a", false, {"a"}},
      {",", false, {"", ""}},
      {"abc,", false, {"abc", ""}},
  };
  for (const Case& c : cases) {
    CStringList out;
    CString(c.text).split(out, ',', c.skipEmpty, true);
    EXPECT_EQ(pieces(out), c.expected) << c.text << " skip=" << c.skipEmpty;
  }
}

TEST(StringPieces, SplitAppendsClearsAndHandlesWidths) {
  CStringList out;
  out.add(CString("old"));
  CString("x;y").split(out, ';', false, false);
  EXPECT_EQ(pieces(out), (std::vector<std::string>{"old", "x", "y"}));
  CString("z").split(out, ';', false, true);
  EXPECT_EQ(pieces(out), (std::vector<std::string>{"z"}));

  // A separator above 255 never matches narrow text.
  CString(
      "a\x10"
      "b")
      .split(out, 0x110, false, true);
  ASSERT_EQ(out.count(), 1);
  EXPECT_EQ(out.at(0).length(), 3);

  // Wide text splits at a wide separator and keeps its width.
  wide(U"a\u2022b").split(out, 0x2022, false, true);
  ASSERT_EQ(out.count(), 2);
  EXPECT_TRUE(out.at(0).isWide());
  EXPECT_EQ(codePoints(out.at(1)), U"b");

  // The source may be an element of the list it clears.
  out.clear();
  out.add(CString("p,q"));
  out.at(0).split(out, ',', false, true);
  EXPECT_EQ(pieces(out), (std::vector<std::string>{"p", "q"}));
}

TEST(StringCompare, Table) {
  struct Case {
    CString a, b;
    int sign;
  };
  const Case cases[] = {
      {CString("abc"), wide(U"abc"), 0},       {wide(U"ab"), CString("abc"), -1},
      {CString("abc"), wide(U"ab"), 1},        {CString("B"), CString("a"), -1},
      {CString("abc"), CString("abd"), -1},    {CString("ab"), CString("abc"), -1},
      {CString("\xE9"), CString("z"), 1},  // bytes compare unsigned
      {wide(U"\u0100"), CString("\xFF"), 1},   {wide(U"\u0100"), wide(U"\u00FF"), 1},
      {wide(U"x\u0100"), wide(U"x\u0100"), 0}, {CString(""), wide(U""), 0},
      {CString(""), CString("a"), -1},
  };
  for (const Case& c : cases) {
    const int got = CString::compare(c.a, c.b);
    const int sign = got < 0 ? -1 : (got > 0 ? 1 : 0);
    EXPECT_EQ(sign, c.sign) << std::string(CString::copyAsNarrow(c.a).narrowData()) << " vs "
                            << std::string(CString::copyAsNarrow(c.b).narrowData());
    const int back = CString::compare(c.b, c.a);
    EXPECT_EQ(back < 0 ? -1 : (back > 0 ? 1 : 0), -c.sign);
  }
}

// Text of the given code points and width, embedded zeros included.
CString withUnits(const std::u32string& units, bool wideText) {
  CString s;
  if (wideText) s.makeWide(0);
  void* data = s.resize(static_cast<int32_t>(units.size()), false);
  for (size_t i = 0; i < units.size(); ++i) {
    if (wideText)
      static_cast<uint32_t*>(data)[i] = units[i];
    else
      static_cast<char*>(data)[i] = static_cast<char>(units[i]);
  }
  return s;
}

// An embedded zero is a code point like any other: the order runs over the lengths in
// every width pairing, so it stays a total order over code-point sequences.
TEST(StringCompare, EmbeddedZerosCountInEveryWidth) {
  const std::u32string texts[] = {U"",
                                  std::u32string(1, 0),
                                  U"a",
                                  std::u32string(U"a") + char32_t(0),
                                  std::u32string(U"a") + char32_t(0) + U"b",
                                  std::u32string(U"a") + char32_t(0) + U"c",
                                  U"ab",
                                  std::u32string(2, 0)};
  for (const auto& x : texts) {
    for (const auto& y : texts) {
      const int expected = x < y ? -1 : (x > y ? 1 : 0);  // std::u32string orders by code point
      for (int widths = 0; widths < 4; ++widths) {
        const CString a = withUnits(x, widths & 1), b = withUnits(y, widths & 2);
        const int got = CString::compare(a, b);
        EXPECT_EQ(got < 0 ? -1 : (got > 0 ? 1 : 0), expected)
            << x.size() << " vs " << y.size() << " widths " << widths;
      }
    }
  }
}

TEST(StringSearch, FindAcrossWidths) {
  const CString text("abcabc");
  EXPECT_EQ(text.find(CString("bc"), 0), 1);
  EXPECT_EQ(text.find(CString("bc"), 2), 4);
  EXPECT_EQ(text.find(CString("bc"), 5), -1);
  EXPECT_EQ(text.find(CString(""), 0), -1);
  EXPECT_EQ(text.find(CString("a"), 6), -1);
  EXPECT_EQ(text.find(CString("abcabcx"), 0), -1);
  EXPECT_EQ(text.find(wide(U"ca"), 0), 2);
  const CString w = wide(U"x\u0100yx\u0100");
  EXPECT_EQ(w.find(wide(U"x\u0100"), 1), 3);
  EXPECT_EQ(w.find(CString("y"), 0), 2);
  EXPECT_EQ(CString("a\0b").find(CString("b"), 0), -1);  // the constructor stops at the NUL
}

TEST(StringSearch, FindLastAcrossWidths) {
  const CString text("a;b;c");
  struct Case {
    const char* needle;
    int32_t start;
    int32_t at;
  } cases[] = {{";", -1, 3}, {";", 2, 1}, {";", 3, 3}, {";", 0, -1}, {";", 99, 3},
               {"a;b;c", -1, 0}, {"a;b;cd", -1, -1}, {"", -1, -1}, {"x", -1, -1}, {"c", 4, 4}};
  for (const Case& c : cases)
    EXPECT_EQ(text.findLast(CString(c.needle), c.start), c.at) << c.needle << " " << c.start;
  const CString w = wide(U"\u0100;x;\u0100");
  EXPECT_EQ(w.findLast(CString(";")), 3);
  EXPECT_EQ(text.findLast(wide(U"b;")), 2);
}

TEST(StringEdit, ReplaceAndReplaceAll) {
  struct Case {
    const char *text, *pattern, *replacement, *expected;
  };
  const Case cases[] = {
      {"aaaa", "aa", "a", "aa"},       {"aa", "a", "aa", "aaaa"}, {"abc", "", "x", "abc"},
      {"a.b.c", ".", "::", "a::b::c"}, {"xyz", "q", "r", "xyz"},  {"abab", "ab", "", ""},
  };
  for (const Case& c : cases) {
    CString s(c.text);
    s.replaceAll(CString(c.pattern), CString(c.replacement));
    EXPECT_STREQ(s.narrowData(), c.expected) << c.text;
    CString t(c.text);
    t.replaceAll(c.pattern, c.replacement);
    EXPECT_STREQ(t.narrowData(), c.expected) << c.text;
  }
  CString s("hello");
  s.replace(1, 3, "EY");
  EXPECT_STREQ(s.narrowData(), "hEYo");
  s.replace(10, 2, "!");
  EXPECT_STREQ(s.narrowData(), "hEYo!");
  s.replace(0, 1, wide(U"\u0100"));
  EXPECT_EQ(codePoints(s), U"\u0100EYo!");
}

TEST(StringGlobal, EmptyStringIsShared) {
  EXPECT_EQ(&CString::empty(), &CString::empty());
  EXPECT_EQ(CString::empty().length(), 0);
  EXPECT_TRUE(CString::empty().isInline());
  EXPECT_TRUE(CString::empty() == CString(""));
  EXPECT_EQ(codePoints(CString("abc")), u32("abc"));
}

}  // namespace string_test
