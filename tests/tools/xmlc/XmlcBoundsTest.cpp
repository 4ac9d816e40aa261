// The description compiler on descriptions made to exhaust it: values doubled at every
// fragment level, fragment chains and element nesting far past the loader's depth,
// misspelt fragment names, and "$" written outside a reference. Each run is the tool as the
// build runs it, under a limit of address space and CPU time: it must end with status 1
// and "INPUT:LINE: error: ..." and write nothing, never crash or run past the limits.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "ScratchFolder.h"

namespace {

// Far above what the shipped descriptions need (a few megabytes, well under a second) and
// far below what the unbounded compiler took.
constexpr rlim_t kAddressSpace = rlim_t(1) << 30;
constexpr rlim_t kCpuSeconds = 20;

struct Outcome {
  int status = -1;
  std::string err;
  bool wroteOutput = false;
};

Outcome compile(const zun::test::CScratchFolder& dir, const std::string& xml) {
  const std::string input = dir.file("in.xml");
  const std::string output = dir.file("out.bin");
  const std::string errors = dir.file("err.txt");
  { std::ofstream(input, std::ios::binary) << xml; }
  ::unlink(output.c_str());
  const char* argv[] = {ZUN_XMLC_PATH, input.c_str(), output.c_str(), nullptr};
  const int errFd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  Outcome run;
  const pid_t pid = fork();
  if (pid == 0) {
    zun::test::restoreDefaultSignals();
    ::dup2(errFd, 2);
    const rlimit space{kAddressSpace, kAddressSpace};
    const rlimit cpu{kCpuSeconds, kCpuSeconds};
    ::setrlimit(RLIMIT_AS, &space);
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::execv(argv[0], const_cast<char* const*>(argv));
    _exit(127);
  }
  ::close(errFd);
  EXPECT_TRUE(zun::test::waitForChild("the end of xmlc", pid, run.status));
  std::ifstream in(errors);
  std::stringstream text;
  text << in.rdbuf();
  run.err = text.str();
  run.wroteOutput = ::access(output.c_str(), F_OK) == 0;
  return run;
}

std::string statusText(int status) {
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "exit status " + std::to_string(WEXITSTATUS(status));
}

// One line per piece, so that each piece's line is its index + 1.
std::string lines(const std::vector<std::string>& pieces) {
  std::string out;
  for (const std::string& piece : pieces) out += piece + "\n";
  return out;
}

// A value handed down levels fragments, doubled at each.
std::string doubling(int levels) {
  std::vector<std::string> l{"<root>", "<xmlc:fragment name=\"d0\"><a v=\"${p}\"/></xmlc:fragment>"};
  for (int i = 1; i <= levels; ++i)
    l.push_back("<xmlc:fragment name=\"d" + std::to_string(i) + "\"><xmlc:use fragment=\"d" +
                std::to_string(i - 1) + "\" p=\"${p}${p}\"/></xmlc:fragment>");
  l.push_back("<xmlc:use fragment=\"d" + std::to_string(levels) + "\" p=\"12345678\"/>");
  l.push_back("</root>");
  return lines(l);
}

// count fragments, each using the next; each wraps what it uses in wrap elements.
std::string chain(int count, int wrap) {
  std::vector<std::string> l{"<root>"};
  for (int i = 0; i < count; ++i) {
    std::string open, close;
    for (int k = 0; k < wrap; ++k) {
      open += "<w>";
      close += "</w>";
    }
    l.push_back("<xmlc:fragment name=\"f" + std::to_string(i) + "\">" + open +
                (i + 1 < count ? "<xmlc:use fragment=\"f" + std::to_string(i + 1) + "\"/>" : "<a/>") +
                close + "</xmlc:fragment>");
  }
  l.push_back("<xmlc:use fragment=\"f0\"/>");
  l.push_back("</root>");
  return lines(l);
}

std::string nested(int count) {
  std::vector<std::string> l;
  for (int i = 0; i < count; ++i) l.push_back("<a>");
  for (int i = 0; i < count; ++i) l.push_back("</a>");
  return lines(l);
}

}  // namespace

TEST(XmlcBounds, ExhaustingDescriptionsAreCompileErrors) {
  zun::test::CScratchFolder dir("xmlcbounds");
  ASSERT_TRUE(dir.made());
  struct Case {
    const char* what;
    std::string xml;
    unsigned long line;
    std::string message;  // the start of the text after "error: "
  } cases[] = {
      {"a value doubled at 40 levels", doubling(40), 23,
       "fragments expand to more than 16777216 bytes of names and values"},
      {"50,000 chained fragments", chain(50000, 0), 257,
       "fragment uses nest deeper than 256 levels (in fragment \"f255\" used at line 256"},
      {"fragments nesting 200 levels of elements each", chain(200, 2), 130,
       "elements nest deeper than 256 levels (in fragment \"f128\" used at line 129"},
      {"100,000 nested elements", nested(100000), 258, "elements nest deeper than 256 levels"},
      {"a misspelt definition",
       lines({"<root>", "  <xmlc:frgment name=\"f\"><a/></xmlc:frgment>", "</root>"}), 2,
       "unknown element \"xmlc:frgment\""},
      {"a misspelt use",
       lines({"<root>", "  <xmlc:fragment name=\"f\"><a/></xmlc:fragment>", "  <b>",
              "    <xmlc:usage fragment=\"f\"/>", "  </b>", "</root>"}),
       4, "unknown element \"xmlc:usage\""},
      {"an attribute in the fragments' names",
       lines({"<root>", "  <a xmlc:fragment=\"f\"/>", "</root>"}), 2,
       "unknown attribute \"xmlc:fragment\""},
      {"a lone \"$\" outside a fragment", lines({"<root>", "  <a price=\"$5\"/>", "</root>"}), 2,
       "attribute \"price\": a \"$\" is written \"$$\""},
      {"a reference outside a fragment", lines({"<root>", "  <a v=\"${p}\"/>", "</root>"}), 2,
       "attribute \"v\": \"${name}\" stands only in a fragment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = compile(dir, c.xml);
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1)
        << statusText(run.status) << "\n" << run.err.substr(0, 2000);
    const std::string expected =
        dir.file("in.xml") + ":" + std::to_string(c.line) + ": error: " + c.message;
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err.substr(0, 2000);
    EXPECT_LT(run.err.size(), 2000u);
    EXPECT_FALSE(run.wroteOutput);
  }
}

TEST(XmlcBounds, LargeButSoundDescriptionsCompile) {
  zun::test::CScratchFolder dir("xmlcbounds");
  ASSERT_TRUE(dir.made());
  // 50,000 fragments side by side, each used once; a chain as deep as the bounds allow.
  std::vector<std::string> wide{"<root>"};
  for (int i = 0; i < 50000; ++i)
    wide.push_back("<xmlc:fragment name=\"f" + std::to_string(i) + "\"><a n=\"" +
                   std::to_string(i) + "\"/></xmlc:fragment><xmlc:use fragment=\"f" +
                   std::to_string(i) + "\"/>");
  wide.push_back("</root>");
  for (const std::string& xml : {lines(wide), chain(256, 0), nested(257), doubling(18)}) {
    const Outcome run = compile(dir, xml);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0)
        << statusText(run.status) << "\n" << run.err.substr(0, 2000);
    EXPECT_TRUE(run.wroteOutput);
  }
}

TEST(XmlcBounds, DollarIsEscapedOneWayEverywhere) {
  zun::test::CScratchFolder dir("xmlcbounds");
  ASSERT_TRUE(dir.made());
  // "$$" stands for "$" in a plain value, in a fragment, in a use's value and in a default.
  const Outcome run = compile(dir, lines({"<root>",
                                      "  <xmlc:fragment name=\"f\">",
                                      "    <a literal=\"L$$\" given=\"${p}\" fallback=\"${q=D$$}\"/>",
                                      "  </xmlc:fragment>",
                                      "  <b plain=\"P$$\"/>",
                                      "  <xmlc:use fragment=\"f\" p=\"G$$\"/>",
                                      "</root>"}));
  ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.err;
  std::ifstream in(dir.file("out.bin"), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string out = bytes.str();
  for (const char* value : {"L$", "G$", "D$", "P$"}) {
    SCOPED_TRACE(value);
    EXPECT_NE(out.find(std::string(value) + '\0'), std::string::npos);
    EXPECT_EQ(out.find(std::string(value) + '$'), std::string::npos);
  }
}
