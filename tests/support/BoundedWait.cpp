#include "BoundedWait.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace zun::test {

namespace {

using Clock = std::chrono::steady_clock;

std::string seconds(std::chrono::milliseconds bound) {
  const auto ms = bound.count();
  return ms % 1000 ? std::to_string(double(ms) / 1000.0) + " s" : std::to_string(ms / 1000) + " s";
}

::testing::AssertionResult didNotCome(const std::string& what, std::chrono::milliseconds bound) {
  return ::testing::AssertionFailure() << what << " did not come within " << seconds(bound);
}

}  // namespace

void CWaitPause::operator()() {
  // A yield hands the core to a busy thread of another program for a whole time slice, so
  // the pause sleeps from the first look: a sleeping thread is woken at once when its
  // partner delivers, on a loaded machine too. The sleeps grow from 10 us to the longest;
  // a small timer slack keeps the short ones short.
  if (m_looks == 0) ::prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
  const int step = m_looks;
  if (m_looks < 10) ++m_looks;
  std::this_thread::sleep_for(std::min(std::chrono::microseconds(10 << step), m_longest));
}

::testing::AssertionResult waitStepping(const std::string& what, const std::function<EStep()>& step,
                                        std::chrono::milliseconds bound,
                                        std::chrono::microseconds longestPause) {
  const auto end = Clock::now() + bound;
  CWaitPause pause(longestPause);
  for (EStep s; (s = step()) != EStep::kDone;) {
    if (Clock::now() >= end) return didNotCome(what, bound);
    if (s == EStep::kBusy)
      pause.reset();
    else
      pause();
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitUntil(const std::string& what, const std::function<bool()>& ready,
                                     std::chrono::milliseconds bound,
                                     std::chrono::microseconds longestPause) {
  return waitStepping(what, [&] { return ready() ? EStep::kDone : EStep::kIdle; }, bound,
                      longestPause);
}

::testing::AssertionResult waitForCount(const std::string& what, const std::function<long()>& count,
                                        long target, std::chrono::milliseconds bound) {
  long last = -1, now = 0;
  const ::testing::AssertionResult came = waitStepping(what, [&] {
    now = count();
    if (now >= target) return EStep::kDone;
    const bool grew = now != last;
    last = now;
    return grew ? EStep::kBusy : EStep::kIdle;
  }, bound);
  if (came) return came;
  return ::testing::AssertionFailure()
         << what << ": " << now << " of " << target << " came within " << seconds(bound);
}

::testing::AssertionResult waitForChild(const std::string& what, pid_t pid, int& status,
                                        std::chrono::milliseconds bound) {
  status = -1;
  pid_t ended = 0;
  const ::testing::AssertionResult came = waitUntil(what, [&] {
    do ended = ::waitpid(pid, &status, WNOHANG);
    while (ended < 0 && errno == EINTR);
    return ended != 0;
  }, bound);
  if (!came) {
    // A child leading its own group takes the programs it started with it.
    if (::getpgid(pid) == pid) ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    status = -1;
    return came;
  }
  if (ended != pid) return ::testing::AssertionFailure() << what << ": no such child (" << pid << ")";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult readPipe(const std::string& what, int fd, std::string& text,
                                    const std::string& until, std::chrono::milliseconds bound) {
  const auto end = Clock::now() + bound;
  char buffer[4096];
  while (until.empty() || text.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    if (left.count() <= 0) return didNotCome(what, bound);
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return ::testing::AssertionFailure() << what << ": the pipe cannot be waited on";
    if (ready == 0) continue;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      if (until.empty()) break;
      return ::testing::AssertionFailure() << what << ": the pipe ended before \"" << until << "\"";
    }
    text.append(buffer, size_t(n));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult runCommand(const std::string& command, CCommandRun& run, bool errorsToo,
                                      std::chrono::milliseconds bound) {
  run = CCommandRun();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe for: " << command;
  const auto start = Clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return ::testing::AssertionFailure() << "cannot start: " << command;
  }
  if (pid == 0) {
    ::setpgid(0, 0);
    restoreDefaultSignals();
    ::dup2(fds[1], 1);
    if (errorsToo) ::dup2(fds[1], 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  ::close(fds[1]);
  const std::string what = "the end of \"" + command + "\"";
  ::testing::AssertionResult read = readPipe(what, fds[0], run.out, {}, bound);
  ::close(fds[0]);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(bound - (Clock::now() - start));
  ::testing::AssertionResult ended =
      waitForChild(what, pid, run.status, read ? std::max(left, std::chrono::milliseconds(0))
                                               : std::chrono::milliseconds(0));
  return read ? ended : read;
}

bool threadSleeps(pid_t tid) {
  const std::string path = "/proc/self/task/" + std::to_string(tid) + "/stat";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // "tid (name) S ...": the state follows the name's last parenthesis.
  const char* close = std::strrchr(text, ')');
  return close && close[1] == ' ' && close[2] == 'S';
}

void restoreDefaultSignals() {
  // Handlers go at exec anyway; an ignored signal stays ignored. Only those are put back,
  // so a child that does not exec keeps the sanitizers' handlers.
  struct sigaction original = {};
  original.sa_handler = SIG_DFL;
  sigemptyset(&original.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    struct sigaction now = {};
    if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)
      ::sigaction(s, &original, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace zun::test
