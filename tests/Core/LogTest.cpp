// The log sink: console hook, log file truncation and appending, line cutting, and
// lines from several threads.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CError.h"
#include "CLog.h"
#include "ScratchFolder.h"

using namespace zun;

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool fileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

class LogFile : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.made());
    dir = scratch.path();
    path = dir + "/test.log";
  }
  void TearDown() override { CConsole::setLogFilePath(""); }
  test::CScratchFolder scratch{"zunlog"};
  std::string dir, path;
};

class CountingConsole : public CConsole {
public:
  void clear() override { ++clears; }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
  int clears = 0;
};

}  // namespace

TEST_F(LogFile, NoPathWritesNoFile) {
  CConsole::setLogFilePath("");
  CConsole::print("nothing", true);
  EXPECT_FALSE(fileExists(path));
}

TEST_F(LogFile, FirstLineTruncatesLaterLinesAppend) {
  {
    std::ofstream old(path);
    old << "left over from an earlier run\n";
  }
  CConsole::setLogFilePath(path.c_str());
  CConsole::print("one", true);
  EXPECT_EQ(readFile(path), "one\n");
  CConsole::print("two", true);
  CConsole::print("three", false);
  EXPECT_EQ(readFile(path), "one\ntwo\nthree");

  CConsole::clearLog();
  CConsole::print("fresh", true);
  EXPECT_EQ(readFile(path), "fresh\n");
}

// A path the sink cannot hold is refused with an error and changes nothing; it is never
// cut down to another path.
TEST_F(LogFile, OverlongPathIsRefused) {
  CConsole::setLogFilePath(path.c_str());
  CConsole::print("kept", true);
  for (size_t length : {size_t{1024}, size_t{5000}}) {
    const std::string tooLong = dir + "/" + std::string(length, 'p');
    CError* error = CConsole::setLogFilePath(tooLong.c_str());
    ASSERT_NE(error, nullptr) << length;
    EXPECT_NE(std::string(CString::copyAsNarrow(error->lines().at(0)).narrowData()).find("1023"),
              std::string::npos);
    CError::free(error);
  }
  CConsole::print("still here", true);
  EXPECT_EQ(readFile(path), "kept\nstill here\n");
  // The longest path that fits is taken whole.
  const std::string longest = dir + "/" + std::string(1023 - dir.size() - 1, 'q');
  EXPECT_EQ(CConsole::setLogFilePath(longest.c_str()), nullptr);
}

// The first line truncates the file even when earlier opens failed: the flag is cleared
// only by a line that reached the file.
TEST_F(LogFile, FailedOpenKeepsTheTruncatingFirstOpen) {
  const std::string sub = dir + "/later";
  const std::string inSub = sub + "/test.log";
  ASSERT_EQ(CConsole::setLogFilePath(inSub.c_str()), nullptr);
  CConsole::print("lost", true);  // the folder does not exist yet
  ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
  {
    std::ofstream old(inSub);
    old << "left over from an earlier run\n";
  }
  CConsole::print("first", true);
  CConsole::print("second", true);
  EXPECT_EQ(readFile(inSub), "first\nsecond\n");
  std::remove(inSub.c_str());
  ::rmdir(sub.c_str());
}

TEST_F(LogFile, StandardErrorStaysUntouched) {
  struct stat before, after;
  ASSERT_EQ(::fstat(STDERR_FILENO, &before), 0);
  CConsole::setLogFilePath(path.c_str());
  CConsole::print("logged", true);
  ASSERT_EQ(::fstat(STDERR_FILENO, &after), 0);
  EXPECT_EQ(before.st_dev, after.st_dev);
  EXPECT_EQ(before.st_ino, after.st_ino);
  std::fputs("to the host's stderr\n", stderr);
  std::fflush(stderr);
  EXPECT_EQ(readFile(path), "logged\n");
}

TEST_F(LogFile, PrintLineCutsAt1023Bytes) {
  CConsole::setLogFilePath(path.c_str());
  const std::string big(3000, 'x');
  CConsole::printLine("%s|%d", big.c_str(), 5);
  CConsole::printLine("loadXMLData \"%s\" init time: %.4f s @ %.4f s", "UserInterface.xml", 0.5,
                      1.25);
  std::string expected(1023, 'x');
  expected += "\nloadXMLData \"UserInterface.xml\" init time: 0.5000 s @ 1.2500 s\n";
  EXPECT_EQ(readFile(path), expected);
}

TEST_F(LogFile, ConsoleHookReceivesEveryLine) {
  CountingConsole console;
  CConsole::setCurrent(&console);
  EXPECT_EQ(CConsole::current(), &console);
  CConsole::print("a", true);
  CConsole::printLine("b %d", 2);
  CConsole::clearLog();
  CConsole::setCurrent(nullptr);
  CConsole::print("unseen", true);
  EXPECT_EQ(console.lines, (std::vector<std::string>{"a", "b 2"}));
  EXPECT_EQ(console.clears, 1);
}

TEST_F(LogFile, ConcurrentLinesNeverInterleave) {
  CConsole::setLogFilePath(path.c_str());
  constexpr int kThreads = 6, kLines = 150;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string body(300, static_cast<char>('A' + t));
      for (int i = 0; i < kLines; ++i) CConsole::printLine("%d:%s", t, body.c_str());
    });
  }
  for (std::thread& th : threads) th.join();
  std::istringstream in(readFile(path));
  std::string line;
  std::vector<int> perThread(kThreads, 0);
  int total = 0;
  while (std::getline(in, line)) {
    ++total;
    ASSERT_GE(line.size(), 2u);
    const int t = line[0] - '0';
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    EXPECT_EQ(line, std::to_string(t) + ":" + std::string(300, static_cast<char>('A' + t)));
    ++perThread[static_cast<size_t>(t)];
  }
  EXPECT_EQ(total, kThreads * kLines);
  for (int n : perThread) EXPECT_EQ(n, kLines);
}
