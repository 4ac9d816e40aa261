// Text reader: decoders, line and column counting, comments, escapes, words,
// identifiers and strings, with their error texts; and the text writer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CFileStream.h"
#include "CMemoryReader.h"
#include "CTextReader.h"
#include "CTextWriter.h"
#include "support/AppTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

// A reader over text held by the fixture (the reader keeps its own copy).
struct Reader {
  explicit Reader(const std::string& text, uint32_t encoding = CTextReader::kUtf8,
                  bool commentsOff = false)
      : bytes(text), memory(bytes.data(), int32_t(bytes.size())) {
    EXPECT_EQ(reader.open(memory, CString("t.txt"), commentsOff, encoding), nullptr);
  }
  void showLineBreaks() {
    reader.setLineBreaksIgnored(false);
    reader.setSkipNextLineBreak(false);
  }
  // Every character through readChar up to the end; "!" + message on an error.
  std::vector<std::string> chars() {
    std::vector<std::string> out;
    for (;;) {
      uint32_t c = 0;
      if (CError* e = reader.readChar(c)) {
        out.push_back("!" + takeMessage(e));
        return out;
      }
      if (c == 0) return out;
      out.push_back(c < 128 && c >= 32 ? std::string(1, char(c)) : "#" + std::to_string(c));
    }
  }
  std::string bytes;
  CMemoryReader memory;
  CTextReader reader;
};

using V = std::vector<std::string>;

}  // namespace

TEST(TextReader, CharactersAfterCommentsEscapesAndLineHandling) {
  struct Case {
    const char* what;
    std::string text;
    V expected;
  } cases[] = {
      {"line breaks ignored by default", "a\r\nb", {"a", "b"}},
      {"indentation never returned", "  \t x\n   y z", {"x", "y", " ", "z"}},
      {"slash alone", "x/y", {"x", "/", "y"}},
      {"line comment", "x// note\ny", {"x", "y"}},
      {"block comment", "a/* b ** c */d", {"a", "d"}},
      {"unfinished block comment",
       "ab\n  /* never closed",
       {"a", "b", "!Unfinished comment (file 't.txt', line 2, pos 3)."}},
      {"hex escapes", "\\x41z\\u00e9\\U0001F600", {"A", "z", "#233", "#128512"}},
      {"invalid fixed hex",
       "q\\u00g",
       {"q", "!Invalid hexadecimal value (file 't.txt', line 1, pos 2)."}},
      {"empty free hex", "\\xg", {"!Empty hexadecimal value (file 't.txt', line 1, pos 1)."}},
      {"named escapes", "\\b\\n\\r\\t\\\\\\\"", {"#8", "#10", "#13", "#9", "\\", "\""}},
      {"backslash at the end",
       "a\\",
       {"a", "!Premature end of file (file 't.txt', line 1, pos 2)."}},
      {"directive comment", "a//$ directive\nb", {"a", "b"}},
  };
  for (Case& c : cases) {
    Reader r(c.text);
    EXPECT_EQ(r.chars(), c.expected) << c.what;
  }
}

TEST(TextReader, VisibleLineBreaksLinesAndColumns) {
  Reader r("a\r\nb\tc");
  r.showLineBreaks();
  struct Step {
    uint32_t c, line, column;
  } steps[] = {{'a', 1, 1}, {10, 1, 3}, {'b', 2, 1}, {9, 2, 4}, {'c', 2, 5}, {0, 2, 5}};
  for (const Step& s : steps) {
    EXPECT_EQ(r.reader.getChar(), s.c);
    if (s.c == 0) break;
    EXPECT_EQ(r.reader.line(), s.line) << s.c;
    EXPECT_EQ(r.reader.column(), s.column) << s.c;
  }
  // A tab at column 1 that is not at a line start moves the column to 4.
  Reader t("\n\t");
  t.showLineBreaks();
  t.reader.setLineBreaksIgnored(false);
  EXPECT_EQ(t.reader.getChar(), 10u);
  // The tab at the start of line 2 is indentation and is skipped.
  EXPECT_EQ(t.reader.getChar(), 0u);
  Reader u("x\t");
  EXPECT_EQ(u.reader.getChar(), uint32_t('x'));
  EXPECT_EQ(u.reader.getChar(), 9u);
  EXPECT_EQ(u.reader.column(), 4u);
}

TEST(TextReader, DecodersOfTheFourEncodings) {
  struct Case {
    uint32_t encoding;
    std::string bytes;
    std::vector<uint32_t> expected;
  } cases[] = {
      {CTextReader::kUtf8,
       "A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff"
       "B",
       {'A', 0xE9, 0x20AC, 0x1F600, 'B'}},
      {CTextReader::kUtf8, "A\xe2\x82", {'A'}},  // a cut sequence ends the text
      {CTextReader::kUtf16, std::string("A\0\xac\x20\x3d\xd8", 6), {'A', 0x20AC, 0xD83D}},
      {7, std::string("Z\0", 2), {'Z'}},  // unknown numbers decode 16-bit units
      {CTextReader::kUtf32, std::string("\x00\xf6\x01\x00q\0\0\0", 8), {0x1F600, 'q'}},
      {CTextReader::kBytes, "\xe9x", {0xE9, 'x'}},
  };
  for (const Case& c : cases) {
    Reader r(c.bytes, c.encoding);
    std::vector<uint32_t> got;
    for (uint32_t ch = r.reader.getChar(); ch; ch = r.reader.getChar()) got.push_back(ch);
    EXPECT_EQ(got, c.expected) << c.encoding;
  }
}

TEST(TextReader, WordsIdentifiersAndStrings) {
  {
    Reader r("name-1_x+ rest");
    CString w;
    CTextLocation at;
    r.reader.readWord(w, &at);
    EXPECT_EQ(utf8(w), "name-1_x");
    EXPECT_EQ(at.line, 1u);
    EXPECT_EQ(at.column, 1u);
    EXPECT_EQ(r.reader.getChar(), uint32_t('+'));  // pushed back
  }
  {
    Reader r("  _id9.next 9bad");
    CString id;
    ASSERT_EQ(r.reader.parseId(id, nullptr, '.', 0), nullptr);
    EXPECT_EQ(utf8(id), "_id9.next");
    EXPECT_EQ(takeMessage(r.reader.parseId(id)),
              "Invalid character '57' encountered (file 't.txt', line 1, pos 13).");
  }
  {
    Reader r("");
    CString id;
    EXPECT_EQ(takeMessage(r.reader.parseId(id)),
              "Premature end of file (file 't.txt', line 1, pos 0).");
  }
  struct Case {
    const char* what;
    std::string text;
    bool unquoted;
    std::string expected;  // "!" + message for an error
    uint32_t next;         // the character read after it
  } cases[] = {
      {"joined single-quoted pieces", "'ab' 'cd';", false, "abcd", ';'},
      {"other quote ends", "'ab'\"cd\"", false, "ab", '"'},
      {"escaped quote stays", "\"a\\\"b\"", false, "a\"b", 0},
      {"comment text inside quotes", "'a//b'", false, "a//b", 0},
      {"unquoted word", "word rest", true, "word", ' '},
      {"no quote", "word", false,
       "!String's starting quote expected (file 't.txt', line 1, pos 1).", 0},
      {"line feed inside", "'ab\ncd'", false,
       "!Unfinished line when reading string (file 't.txt', line 1, pos 4).", 0},
      {"end inside", "'ab", false,
       "!Premature end of file when reading string (file 't.txt', line 1, pos 3).", 0},
  };
  for (const Case& c : cases) {
    Reader r(c.text);
    CString s;
    CError* e = r.reader.parseStr(s, nullptr, c.unquoted);
    if (e) {
      EXPECT_EQ("!" + takeMessage(e), c.expected) << c.what;
      continue;
    }
    EXPECT_EQ(utf8(s), c.expected) << c.what;
    if (c.next) {
      EXPECT_EQ(r.reader.getChar(), c.next) << c.what;
    }
  }
}

TEST(TextWriter, LinesAsUtf8AndTruncatingClose) {
  zun::test::CScratchFolder dir;
  const std::string path = dir.path() + "/out.txt";
  { std::ofstream(path) << "old contents that are much longer than the new ones\n"; }
  CFileReader held;
  ASSERT_EQ(held.open(CString(path.c_str()), true), nullptr);
  CTextWriter writer(CString("\r\n"));
  ASSERT_EQ(writer.inherit(held), nullptr);
  const uint32_t wide[] = {'s', 0x20AC, 0};
  ASSERT_EQ(writer.writeLine(CString("caf\xe9"), true), nullptr);
  ASSERT_EQ(writer.writeLine(CString(wide), false), nullptr);
  ASSERT_EQ(writer.close(true), nullptr);
  EXPECT_EQ(readFile(path), "caf\xc3\xa9\r\ns\xe2\x82\xac");
}
