#include "support/SwrenderFiles.h"

#include <fcntl.h>
#include <grp.h>
#include <sndfile.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "BoundedWait.h"
#include "CRenderJob.h"

namespace swrtest {

namespace fs = std::filesystem;

bool writeAudio(const std::string& path, const Audio& a, int format,
                const std::vector<int>& layout) {
  SF_INFO info{};
  info.samplerate = a.rate;
  info.channels = a.channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  const bool set = layout.empty() ||
                   sf_command(f, SFC_SET_CHANNEL_MAP_INFO, const_cast<int*>(layout.data()),
                              int(layout.size() * sizeof(int))) == SF_TRUE;
  const sf_count_t n = static_cast<sf_count_t>(a.frames());
  const bool ok = sf_writef_float(f, a.samples.data(), n) == n;
  return sf_close(f) == 0 && ok && set;
}

bool readAudio(const std::string& path, Audio& a, int* format) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return false;
  a.rate = info.samplerate;
  a.channels = info.channels;
  a.samples.assign(static_cast<size_t>(info.frames) * info.channels, 0.0f);
  const bool ok = sf_readf_float(f, a.samples.data(), info.frames) == info.frames;
  if (format) *format = info.format;
  sf_close(f);
  return ok;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code absent;
  for (auto& e : fs::directory_iterator(folder, absent))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> namesIn(const zun::test::CScratchFolder& folder) {
  return namesIn(folder.path());
}

namespace {
std::string drain(FILE* f) {
  std::string text(static_cast<size_t>(std::ftell(f)), '\0');
  std::rewind(f);
  if (!text.empty()) text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}
}  // namespace

RunResult runInProcess(const char* component, const std::vector<std::string>& args) {
  std::vector<const char*> argv{"swrender"};
  for (auto& a : args) argv.push_back(a.c_str());
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  RunResult r;
  r.status = zun::swrenderMain(static_cast<int>(argv.size()), argv.data(), component, out, err);
  r.out = drain(out);
  r.err = drain(err);
  return r;
}

Child startSwrender(const std::vector<std::string>& args, long long fsizeLimit, int runAs) {
  // Everything the child needs is made before fork: it only sets limits and execs.
  std::vector<const char*> argv{ZUN_SWRENDER_PATH};
  for (auto& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  int fds[2];
  Child child;
  if (pipe(fds) != 0) return child;
  const int devNull = ::open("/dev/null", O_WRONLY);
  child.pid = fork();
  if (child.pid == 0) {
    ::dup2(devNull, 1);
    ::dup2(fds[1], 2);
    // Nothing else inherited: the program's first file is descriptor 3, as from a shell.
    ::close_range(3, ~0u, 0);
    if (fsizeLimit >= 0) {
      rlimit limit{rlim_t(fsizeLimit), rlim_t(fsizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // As a shell starts it: a limit passed ends the process unless the program says not,
    // and an interrupt or hangup reaches it even when this test runs with SIGINT ignored
    // (a background job) or SIGHUP ignored (nohup).
    zun::test::restoreDefaultSignals();
    if (runAs >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(runAs)) != 0 ||
                       ::setuid(uid_t(runAs)) != 0))
      _exit(126);
    ::execv(argv[0], const_cast<char* const*>(argv.data()));
    // The user taken may not reach the program (a checkout in a folder only its owner
    // opens): that user cannot run it here, as when the ids cannot be taken.
    _exit(runAs >= 0 && errno == EACCES ? 126 : 127);
  }
  ::close(devNull);
  ::close(fds[1]);
  child.errPipe = fds[0];
  return child;
}

bool readUntil(Child& child, const std::string& text, std::string& seen) {
  const ::testing::AssertionResult came =
      zun::test::readPipe("\"" + text + "\" on swrender's standard error", child.errPipe, seen, text);
  // A pipe that ended is the caller's to judge; a bound passed is a failure here.
  if (!came && std::string(came.message()).find("did not come") != std::string::npos)
    ADD_FAILURE() << came.message();
  return came;
}

std::string readToEnd(int fd) {
  std::string text;
  EXPECT_TRUE(zun::test::readPipe("the end of a child's output", fd, text)) << text;
  ::close(fd);
  return text;
}

int finish(Child& child, std::string& err, std::chrono::milliseconds bound) {
  const auto start = std::chrono::steady_clock::now();
  const ::testing::AssertionResult read =
      zun::test::readPipe("the end of swrender's standard error", child.errPipe, err, {}, bound);
  EXPECT_TRUE(read) << err;
  ::close(child.errPipe);
  child.errPipe = -1;
  // What is left of the bound; none (the child killed) when its output did not end.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      bound - (std::chrono::steady_clock::now() - start));
  int status = 0;
  if (read)
    EXPECT_TRUE(zun::test::waitForChild("the end of swrender", child.pid, status,
                                        std::max(left, std::chrono::milliseconds(0))))
        << err;
  else
    zun::test::waitForChild("the end of swrender", child.pid, status, std::chrono::milliseconds(0));
  return status;
}

int waitWithin(pid_t pid, int seconds) {
  int status = 0;
  return zun::test::waitForChild("the child's end", pid, status, std::chrono::seconds(seconds))
             ? status
             : -1;
}

WorkingFolderBack::WorkingFolderBack() : fd(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

WorkingFolderBack::~WorkingFolderBack() {
  EXPECT_EQ(::fchdir(fd), 0);
  ::close(fd);
}

}  // namespace swrtest
