// A product library that cannot be loaded is a broken build: the suite's product cases
// fail with the loader's reason and the program exits non-zero, while the test
// component's cases still pass. The suite runs as a child process of this program, its
// product pointed at a file that is no library.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "BoundedWait.h"
#include "support/HostSuite.h"
#include "support/SwrenderFiles.h"

extern char** environ;

namespace hosttest {
namespace {

struct ChildRun {
  int status = -1;  // raw wait status
  std::string output;  // stdout and stderr together
};

// This program again with args, the product taken from productPath.
ChildRun runSuite(const std::vector<std::string>& args, const std::string& productPath) {
  ChildRun run;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return run;
  std::string setting(kProductComponentVariable);
  setting += '=';
  const size_t nameLength = setting.size();
  std::vector<std::string> envText;
  // The child runs every case asked for: a shard setting the parent runs under would give it
  // only a share of them, which share depending on where the parent's cases fall.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, setting.c_str(), nameLength) != 0 && std::strncmp(*e, "GTEST_SHARD_", 12) != 0 &&
        std::strncmp(*e, "GTEST_TOTAL_SHARDS=", 19) != 0)
      envText.push_back(*e);
  setting += productPath;
  envText.push_back(setting);
  std::vector<char*> env;
  for (auto& t : envText) env.push_back(t.data());
  env.push_back(nullptr);
  std::vector<std::string> argText{"/proc/self/exe"};
  argText.insert(argText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& t : argText) argv.push_back(t.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // No signal ignored or blocked in the child (zun::test::restoreDefaultSignals).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, &attributes, argv.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned == 0) {
    const std::chrono::milliseconds bound(300000);
    EXPECT_TRUE(zun::test::readPipe("the end of the suite's output", pipeFds[0], run.output, {}, bound))
        << run.output;
    EXPECT_TRUE(zun::test::waitForChild("the end of the suite", pid, run.status, bound));
  }
  close(pipeFds[0]);
  return run;
}

TEST(HostSuiteWithoutProduct, ProductCasesFailNamingTheCauseAndTheProgramExitsNonZero) {
  zun::test::CScratchFolder dir{"swrender"};
  const std::string broken = dir.slashed() + "libsurgewinder.so";
  // Longer than an ELF header, so the loader reads it and refuses its first bytes.
  swrtest::writeBytes(broken, std::string(256, '#'));
  const ChildRun run =
      runSuite({"--gtest_filter=Components/HostPresetState.StateRoundTripIsExact/*:"
                "Components/HostRender.MonoAndStereoBusesRender/*"},
               broken);
  SCOPED_TRACE(run.output);
  ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
  EXPECT_NE(WEXITSTATUS(run.status), 0);
  // Every product case fails (none skips), each with the loader's reason and the file.
  EXPECT_EQ(run.output.find("SKIPPED"), std::string::npos);
  for (const char* name : {"Components/HostPresetState.StateRoundTripIsExact/product",
                           "Components/HostRender.MonoAndStereoBusesRender/product"})
    EXPECT_NE(run.output.find(std::string("[  FAILED  ] ") + name), std::string::npos) << name;
  EXPECT_NE(run.output.find("the product component cannot be loaded"), std::string::npos);
  EXPECT_NE(run.output.find("cannot load component '" + broken + "'"), std::string::npos);
  EXPECT_NE(run.output.find("invalid ELF header"), std::string::npos);
  // The test component's cases are untouched.
  for (const char* name : {"Components/HostPresetState.StateRoundTripIsExact/test",
                           "Components/HostRender.MonoAndStereoBusesRender/test"})
    EXPECT_NE(run.output.find(std::string("[       OK ] ") + name), std::string::npos) << name;
}

}  // namespace
}  // namespace hosttest
