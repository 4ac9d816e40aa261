// The URL opener: the argument vector handed to xdg-open, and what is refused.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <vector>

#include "CLog.h"
#include "CNotifyServer.h"
#include "CURLOpener.h"
#include "CZunMemAllocator.h"
#include "support/InterfaceTestSupport.h"
#include "support/LoopInstance.h"

namespace zun {
namespace {

std::vector<std::vector<std::string>> g_spawned;
void recordSpawn(const std::vector<std::string>& argv) {
  g_spawned.push_back(argv);
}

struct LogLines : CConsole {
  LogLines() { setCurrent(this); }
  ~LogLines() override { setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

// Runs "open-url" on an opener with the given "url", recording what would be run.
std::vector<std::vector<std::string>> openUrl(const std::string& url, LogLines* log = nullptr) {
  test::ensureLoopEnvironment();
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* opener = nullptr;
  CError::free(root->addChild(&opener, CString("ui:url-opener"), CString("web"), false));
  CString text;
  text.setUTF8(url.c_str());
  EXPECT_EQ(opener->setAttrLiteral(CString("url"), text, true), nullptr);
  g_spawned.clear();
  auto* saved = CURLOpener::s_spawn;
  CURLOpener::s_spawn = &recordSpawn;
  if (log) log->clear();
  EXPECT_EQ(opener->runEvent(CString("open-url")), nullptr);
  CURLOpener::s_spawn = saved;
  root->destroy();
  return g_spawned;
}

TEST(URLOpener, OpensWebAddressesAsOneArgument) {
  const struct {
    const char* url;
    const char* argument;
  } cases[] = {
      {"https://tembrik.example/product", "https://tembrik.example/product"},
      // Spaces are escaped; an ampersand reaches the browser as it is (no shell).
      {"https://tembrik.example/a b/c d?x=1&y=2", "https://tembrik.example/a%20b/c%20d?x=1&y=2"},
      {"http://x/;rm -rf ~;`id`$(id)|", "http://x/;rm%20-rf%20~;`id`$(id)|"},
      {"HTTPS://X/", "HTTPS://X/"},
  };
  for (const auto& c : cases) {
    const auto spawned = openUrl(c.url);
    ASSERT_EQ(spawned.size(), 1u) << c.url;
    EXPECT_EQ(spawned[0], (std::vector<std::string>{"xdg-open", c.argument})) << c.url;
  }
}

TEST(URLOpener, AnythingButHttpIsLoggedAndNothingRuns) {
  LogLines log;
  for (const char* url : {"", "-h", "--help https://x", "file:///etc/passwd", "javascript:alert(1)",
                          "/usr/bin/xterm", "ftp://x/", "http:/x", " https://x"}) {
    EXPECT_TRUE(openUrl(url, &log).empty()) << url;
    ASSERT_EQ(log.lines.size(), 1u) << url;
    EXPECT_NE(log.lines[0].find("URL not opened"), std::string::npos);
  }
}

// The real spawn: the child is waited for (none is left behind), and a program that does
// not exist is simply not run.
TEST(URLOpener, SpawnLeavesNoChildBehind) {
  CURLOpener::spawnAndWait({"true"});
  CURLOpener::spawnAndWait({"/nonexistent/program-of-nobody"});
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace zun
