#include "support/InstalledTools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

extern char** environ;

namespace swrtest {

ToolRun runTool(const std::vector<std::string>& argv, int seconds) {
  ToolRun run;
  std::vector<const char*> args;
  for (const std::string& a : argv) args.push_back(a.c_str());
  args.push_back(nullptr);
  int out[2], err[2];
  if (argv.empty() || ::pipe2(out, O_CLOEXEC) != 0) return run;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return run;
  }
  // Spawned, not forked: a copy of a large test process (a sanitizer's shadow memory) would
  // cost more than the tool's own run.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, out[1], 1);
  posix_spawn_file_actions_adddup2(&files, err[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t all, none;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  if (::posix_spawn(&pid, args[0], &files, &attributes, const_cast<char* const*>(args.data()),
                    environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&files);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    ADD_FAILURE() << argv[0] << " did not start";
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  pollfd ends[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* texts[2] = {&run.out, &run.err};
  bool late = false;
  for (int open = 2; open > 0 && !late;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      late = true;
      break;
    }
    const int ready = ::poll(ends, 2, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (ends[k].fd < 0 || !(ends[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t n = ::read(ends[k].fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        texts[k]->append(buffer, size_t(n));
      } else {
        ::close(ends[k].fd);
        ends[k].fd = -1;
        --open;
      }
    }
  }
  for (pollfd& end : ends) {
    if (end.fd >= 0) ::close(end.fd);
  }
  // Its output has ended: it ends too, within what is left of the bound.
  int status = 0;
  if (!late) {
    const int handle = int(::syscall(SYS_pidfd_open, pid, 0));
    pollfd ended{handle, POLLIN, 0};
    int ready = handle < 0 ? 1 : 0;  // without a handle (an old kernel) it is waited for
    while (ready == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      ready = ::poll(&ended, 1, int(left.count()));
      if (ready < 0 && errno == EINTR) ready = 0;
    }
    if (handle >= 0) ::close(handle);
    late = ready <= 0 || ::waitpid(pid, &status, 0) != pid;
  }
  if (late) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << argv[0] << " did not end within " << seconds << " s (killed)";
    return run;
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool toolInstalled(const std::string& path, const char* package) {
  if (::access(path.c_str(), X_OK) == 0) return true;
  ADD_FAILURE() << path << " is not installed: the package " << package
                << " holds it (test.sh installs it)";
  return false;
}

}  // namespace swrtest
