// Error records: message lines, location lines, passing up, text and logging.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CError.h"
#include "CLog.h"

using namespace zun;

namespace {

CString wide(const char32_t* text) {
  return CString(reinterpret_cast<const uint32_t*>(text));
}

std::vector<std::string> linesOf(const CError* e) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < e->lines().count(); ++i) {
    const CString narrow = CString::copyAsNarrow(e->lines().at(i));
    out.emplace_back(narrow.narrowData(), narrow.length());
  }
  return out;
}

// Collects the lines the log sink hands to the current console.
class CaptureConsole : public CConsole {
public:
  CaptureConsole() { CConsole::setCurrent(this); }
  ~CaptureConsole() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

const CString kPath("Sources/Core/CApplication");

}  // namespace

TEST(ErrorRecord, NewRecordAndPassingUp) {
  CError* e = CError::make(
      nullptr, kPath, 181, CString::empty(),
      CString("@zunstr_CObject_registerCreator Creator for '%1' has already been registered."),
      CString("ui:knob"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(linesOf(e),
            (std::vector<std::string>{"Creator for 'ui:knob' has already been registered.",
                                      "Sources/Core/CApplication( 181 )"}));
  CError* same = CError::make(e, CString("Sources/Audio/../Core/CObject"), 42, CString("root.a"),
                              CString::empty());
  EXPECT_EQ(same, e);
  EXPECT_EQ(linesOf(e).size(), 3u);
  EXPECT_EQ(linesOf(e)[2], "Sources/Audio/../Core/CObject( 42 ) // root.a");
  // A level may add its own message before its location line.
  CError::make(e, kPath, -3, CString::empty(), CString("@zunstr_X_y_Z outer %2"), CString("p"),
               CString("q"));
  EXPECT_EQ(linesOf(e)[3], "outer q");
  EXPECT_EQ(linesOf(e)[4], "Sources/Core/CApplication( -3 )");
  CError::free(e);
  CError::free(nullptr);
}

TEST(ErrorRecord, MessageForms) {
  struct Case {
    const char* message;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {"", "f( 1 )"}},
      {"plain text %1", {"plain text A", "f( 1 )"}},
      {"@nospace", {"@nospace", "f( 1 )"}},
      {"@zunstr_A_b_C  two spaces", {" two spaces", "f( 1 )"}},
      {"@zunstr_A_b_C %7 and %5 and %1", {" and E and A", "f( 1 )"}},  // only five arguments exist
      {"@zunstr_A_b_C 50%% %x", {"50% ", "f( 1 )"}},
  };
  for (const Case& c : cases) {
    CError* e = CError::make(nullptr, CString("f"), 1, CString::empty(), CString(c.message),
                             CString("A"), CString("B"), CString("C"), CString("D"), CString("E"));
    EXPECT_EQ(linesOf(e), c.lines) << c.message;
    CError::free(e);
  }
  // An empty message on a record that has lines adds only the location line.
  CError* e = CError::make(nullptr, CString("f"), 1, CString::empty(), CString::empty());
  CError::make(e, CString("g"), 2, CString::empty(), CString::empty());
  EXPECT_EQ(linesOf(e), (std::vector<std::string>{"", "f( 1 )", "g( 2 )"}));
  CError::free(e);
  // A wide argument widens the line.
  e = CError::make(nullptr, CString("f"), 1, CString::empty(), CString("@id x%1"), wide(U"\u0141"));
  EXPECT_TRUE(e->lines().at(0).isWide());
  EXPECT_EQ(e->lines().at(0).at(1), 0x141u);
  CError::free(e);
}

TEST(ErrorRecord, TextAndTakeText) {
  CError* e = CError::make(nullptr, CString("f"), 7, CString("ctx"), CString("@id first"));
  EXPECT_STREQ(CError::getText(e).narrowData(), "first\nf( 7 ) // ctx\n");

  CString out("stale");
  EXPECT_TRUE(CError::takeText(e, out, false));  // frees e
  EXPECT_STREQ(out.narrowData(), "first\n");

  e = CError::make(nullptr, CString("f"), 7, CString::empty(), CString("@id first"));
  EXPECT_TRUE(CError::takeText(e, out, true));
  EXPECT_STREQ(out.narrowData(), "first\nf( 7 )\n");

  out.assign(wide(U"\u0100"));
  EXPECT_FALSE(CError::takeText(nullptr, out, true));
  EXPECT_EQ(out.length(), 0);
  EXPECT_FALSE(out.isWide());
}

// Lines go to the log as UTF-8, like print: a code point whose low byte is 0 must not
// end the line, and a line cut at the buffer's size never ends in half a character.
TEST(ErrorRecord, LogWritesUtf8AndCutsLinesAtWholeCharacters) {
  CaptureConsole console;
  const std::string longLine(2000, 'L');
  CError* e = CError::make(nullptr, CString("f"), 1, CString::empty(), CString(longLine.c_str()));
  CError::make(e, CString("g"), 2, CString::empty(), wide(U"@id \u0141x"));
  CError::make(e, CString("h"), 3, CString::empty(), wide(U"\u0100 and \U0001F600"));
  CError::make(e, CString("i"), 4, CString::empty(), CString("caf\xE9"));
  std::u32string longWide(1020, U'w');
  longWide += U"\u20AC\u20AC";  // the first euro sign ends at byte 1023, the second would not fit
  CError::make(e, CString("j"), 5, CString::empty(),
               CString(reinterpret_cast<const uint32_t*>(longWide.c_str())));
  CError::log(e);
  CError::free(e);
  ASSERT_EQ(console.lines.size(), 10u);
  EXPECT_EQ(console.lines[0], std::string(1023, 'L'));
  EXPECT_EQ(console.lines[1], "f( 1 )");
  EXPECT_EQ(console.lines[2], "\xC5\x81x");
  EXPECT_EQ(console.lines[3], "g( 2 )");
  EXPECT_EQ(console.lines[4], "\xC4\x80 and \xF0\x9F\x98\x80");
  EXPECT_EQ(console.lines[6], "caf\xC3\xA9");  // narrow text is Latin-1
  std::string cut(1020, 'w');
  cut += "\xE2\x82\xAC";
  EXPECT_EQ(console.lines[8], cut);
  EXPECT_EQ(console.lines[9], "j( 5 )");
}
