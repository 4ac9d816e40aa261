// Command-line arguments: positions, short and long options, the value kinds and their
// messages, and the word-wrapped help text.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CArguments.h"
#include "CSystem.h"
#include "support/AppTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

// A tool with two required arguments and a few options, its output captured.
struct Tool {
  explicit Tool(std::vector<const char*> line, bool withRequired = true) {
    out = std::tmpfile();
    args.setOutput(out);
    if (withRequired) {
      input = args.addRequired(CString("input"), CArguments::kFileName, CString("The input."));
      symbol = args.addRequired(CString("symbol"), CArguments::kCIdentifier, CString("A name."));
    }
    level = args.addOptional(CString("l"), CString("level"), CArguments::kInt, CString("3"),
                             CString("-l, --level: the level."));
    verbose = args.addOptional(CString("v"), CString("verbose"), CArguments::kBool,
                               CString("false"), CString("-v, --verbose: talk."));
    folder = args.addOptional(CString("o"), CString("out"), CArguments::kFolderName,
                              CString("x\\y"), CString("-o, --out: the folder."));
    gain = args.addOptional(CString("g"), CString("gain"), CArguments::kDouble, CString("0.5"),
                            CString("-g, --gain: the gain."));
    maybe = args.addOptional(CString("m"), CString("map"), CArguments::kOptionalFileName,
                             CString(""), CString("-m, --map: a map file."));
    args.addHelpOption();
    line.insert(line.begin(), "tool");
    args.setCommandLine(int(line.size()), line.data());
  }
  ~Tool() { std::fclose(out); }
  std::string output() {
    std::fflush(out);
    std::rewind(out);
    std::string s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) s.append(buf, n);
    return s;
  }
  std::string check() { return takeMessage(args.check()); }

  CArguments args;
  FILE* out;
  CArguments::CRequired* input = nullptr;
  CArguments::CRequired* symbol = nullptr;
  CArguments::COptional *level, *verbose, *folder, *gain, *maybe;
};

}  // namespace

TEST(Arguments, DefaultsConvertWhenNothingIsRequired) {
  Tool t({}, false);
  EXPECT_EQ(t.check(), "");
  EXPECT_EQ(t.level->value.i, 3);
  EXPECT_FALSE(t.verbose->value.b);
  EXPECT_EQ(utf8(t.folder->valueText), "x/y/");
  EXPECT_DOUBLE_EQ(t.gain->value.d, 0.5);
  EXPECT_EQ(t.level->position, -1);
}

TEST(Arguments, ValueFormsGiveTheSameResult) {
  for (std::vector<const char*> line : {std::vector<const char*>{"-l7", "in.txt", "sym"},
                                        {"in.txt", "-l", " 7 ", "sym"},
                                        {"in.txt", "sym", "--level = 7"},
                                        {"-l 7", "in.txt", "sym"}}) {
    Tool t(line);
    EXPECT_EQ(t.check(), "") << line[0];
    EXPECT_EQ(t.level->value.i, 7) << line[0];
    ASSERT_EQ(t.args.arguments().count(), 2);
    EXPECT_EQ(utf8(t.args.text(*t.input)), "in.txt");
    EXPECT_EQ(utf8(t.args.text(*t.symbol)), "sym");
  }
}

TEST(Arguments, PositionsCountOptionsButNotTheirSeparateValues) {
  Tool t({"-l", "5", "in.txt", "-v", "sym"});
  EXPECT_EQ(t.check(), "");
  EXPECT_EQ(t.level->position, 1);
  EXPECT_EQ(t.input->position, 2);
  EXPECT_EQ(t.verbose->position, 3);
  EXPECT_EQ(t.symbol->position, 4);
  EXPECT_EQ(utf8(t.verbose->usedName), "v");
}

TEST(Arguments, BooleanForms) {
  struct Case {
    std::vector<const char*> line;
    bool value;
  } cases[] = {{{"a", "b", "-v"}, true},
               {{"a", "b", "--verbose"}, true},
               {{"a", "b", "--verbose=false"}, false},
               {{"a", "b", "--verbose=TRUE"}, true},
               {{"a", "b", "--verbose=0.7"}, true}};
  for (const Case& c : cases) {
    Tool t(c.line);
    EXPECT_EQ(t.check(), "") << c.line[2];
    EXPECT_EQ(t.verbose->value.b, c.value) << c.line[2];
  }
}

TEST(Arguments, CommandLineFaults) {
  struct Case {
    std::vector<const char*> line;
    const char* message;
  } cases[] = {
      {{"a", "b", "c"}, "Too many arguments specified in the command line at position 3."},
      {{"a", "-", "b"}, "Invalid argument \"-\" specified at command line position 2."},
      {{"a", "b", "--l=3"},
       "Invalid argument name in \"--l=3\" specified at command line position 3."},
      {{"a", "b", "--nope"},
       "Invalid argument name in \"--nope\" specified at command line position 3."},
      {{"a", "b", "-q"}, "Invalid argument name in \"-q\" specified at command line position 3."},
      {{"a", "b", "--level"},
       "No argument value specified in \"--level\" at command line position 3."},
      {{"a", "b", "--level=1=2"},
       "No argument value specified in \"--level=1=2\" at command line position 3."},
      {{"a", "b", "-l"}, "No argument value specified in \"-l\" at command line position 3."},
      {{"a", "b", "-vx"},
       "Unexpected argument value specified in \"-vx\" at command line position 3."},
      {{"-l1", "a", "--level=2", "b"},
       "Redefining argument \"l\"'s value at command line position 3 is not allowed."},
      {{"a"}, "Not enough required arguments specified in the command line."},
  };
  for (const Case& c : cases) {
    Tool t(c.line);
    EXPECT_EQ(t.check(), c.message);
  }
}

TEST(Arguments, ValueKindsAndTheirMessages) {
  struct Case {
    std::vector<const char*> line;
    const char* message;
  } cases[] = {
      {{"dir\\f.txt", "ok_1"}, ""},
      {{"", "ok"},
       "File name argument \"input\" specified at the command line position 1 "
       "cannot be empty."},
      {{"dir/", "ok"},
       "File name argument \"input\" specified at the command line position 1 "
       "cannot end with a slash."},
      {{"a\x01", "ok"},
       "Argument \"input\" specified at the command line position 1 contains "
       "unallowed characters."},
      {{"f", "9x"},
       "C identifier \"9x\" specified in the \"symbol\" argument at the command "
       "line position 2 cannot begin with a non-alpha character."},
      {{"f", "a-b"},
       "C identifier \"a-b\" specified in the \"symbol\" argument at the command "
       "line position 2 contains unallowed character(s)."},
      {{"f", "s", "-lx"},
       "Invalid argument \"l\"'s integer value \"x\" specified at the command "
       "line position 3."},
      {{"f", "s", "--gain=loud"},
       "Invalid argument \"gain\"'s floating point value \"loud\" "
       "specified at the command line position 3."},
      {{"f", "s", "--verbose=maybe"},
       "Invalid argument \"verbose\"'s boolean value \"maybe\" "
       "specified at the command line position 3."},
      {{"f", "s", "--map="}, ""},
  };
  for (const Case& c : cases) {
    Tool t(c.line);
    EXPECT_EQ(t.check(), c.message) << c.line[0] << " " << c.line[1];
  }
  Tool t({"dir\\f.txt", "ok_1", "-o", "a\\b", "--gain=1,5"});
  ASSERT_EQ(t.check(), "");
  EXPECT_EQ(utf8(t.args.text(*t.input)), "dir/f.txt");
  EXPECT_EQ(utf8(t.folder->valueText), "a/b/");
  EXPECT_DOUBLE_EQ(t.gain->value.d, 1.5);
  // The empty identifier message.
  EXPECT_EQ(takeMessage(t.args.parseArgValue(t.symbol->value, t.symbol->name = CString(""),
                                             CArguments::kCIdentifier, CString("symbol"), 9)),
            "Argument \"symbol\" specified at the command line position 9 contains an empty C "
            "identifier.");
}

TEST(Arguments, HelpTexts) {
  const CString savedBundle = CSystem::bundlePath;
  CSystem::bundlePath = CString("/opt/tools/xtool");
  {
    // An empty command line with required arguments: short help and a hint.
    Tool t({});
    t.args.setDateText(CString("Dec 13 2026"));
    t.args.setDescription(CString("Does things."));
    CError* e = t.args.check();
    ASSERT_NE(e, nullptr);
    // No message text, only where it came from.
    EXPECT_EQ(utf8(CError::getText(e)).find("\nSources/Core/CArguments( "), 0u);
    EXPECT_EQ(takeMessage(e), "");
    EXPECT_EQ(t.output(),
              "xtool (Dec 13 2026) Copyright (c) 2026 Tembrik\n\n"
              "Usage: xtool <input> <symbol> [options]\n\n"
              "Does things.\n\n"
              "Please specify --help or -h to get the command line information.\n");
  }
  {
    Tool t({"a", "--help"});
    EXPECT_EQ(t.check(), "");  // an error record without message text
    const std::string out = t.output();
    EXPECT_NE(out.find("* Required arguments (should be defined in a strict left-to-right "
                       "order):\nThe input.\nA name.\n\n* Optional arguments (can be "
                       "defined anywhere in the command line):\n-l, --level: the level.\n"),
              std::string::npos)
        << out;
  }
  CSystem::bundlePath = savedBundle;
}

TEST(Arguments, WordWrappingAtEightyColumns) {
  Tool t({}, false);
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + (i == 3 ? ". " : " ");
  t.args.printParagraph(CString(text.c_str()), true, false);
  const std::string out = t.output();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(out.substr(start, nl - start));
  ASSERT_GE(lines.size(), 2u);
  for (const std::string& l : lines) EXPECT_LT(l.size(), 80u) << l;
  EXPECT_EQ(lines[1].substr(0, 2), "  ");
  EXPECT_NE(lines[1][2], ' ');
  EXPECT_NE(lines[0].find("word3.  word4"), std::string::npos);
  // Column arithmetic of one word: a gap of two after a full stop.
  int32_t column = -10;
  t.args.printWord(CString("x"), column, false);
  EXPECT_EQ(column, 13);
  column = 75;
  t.args.printWord(CString("abcd"), column, true);  // 1 + 75 + 4 reaches 80: wraps
  EXPECT_EQ(column, 6);
}
