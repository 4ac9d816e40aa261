// What the offline host leaves on disk when things go wrong: no temporary file after an
// interrupt (the built program as a child process, signalled while it waits for its input
// on a pipe), no file half written in place by one (and its "wrote" line out when the
// interrupt waited for it), no output over its own input by any path (descriptor paths included), no
// file changed by a run that fails, no empty FLAC, the system's reason for a failed write
// (a child with a file size limit), a replaced file's access list and attributes kept, a
// file its user may not write refused, truncated inputs refused, a count of the
// samples an integer format clipped, and the progress line rewritten in place on a terminal
// only.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pthread.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CAtomicFile.h"
#include "CRenderJob.h"
#include "GainComponent.h"
#include "support/SwrenderFiles.h"

namespace {

using swrtest::Audio;
using swrtest::readAudio;
using swrtest::writeAudio;

// A canonical 44-byte header of 16-bit mono PCM at 8 kHz, its lengths for frames frames
// (or the given data length).
std::string wavHeader(uint32_t frames, uint32_t dataBytes = 0) {
  if (!dataBytes) dataBytes = frames * 2;
  std::string h;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) h += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&](uint16_t v) {
    h += char(v & 0xFF);
    h += char(v >> 8);
  };
  h += "RIFF";
  u32(dataBytes == 0xFFFFFFFFu ? dataBytes : 36 + dataBytes);
  h += "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // channels
  u32(8000);
  u32(16000);
  u16(2);
  u16(16);
  h += "data";
  u32(dataBytes);
  return h;
}

std::string quietSamples(uint32_t frames) {
  std::string s;
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = int16_t((i % 64) * 100 - 3200);
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
  }
  return s;
}

bool hasPart(const std::vector<std::string>& names) {
  for (auto& n : names)
    if (n.find(".part") != std::string::npos) return true;
  return false;
}

// SIGINT, SIGTERM and SIGHUP end a render mid-file: the process dies by the signal and
// the temporary output goes with it, from its folder wherever that was moved meanwhile;
// with --phase, the run's settings folder in TMPDIR ("swrender-XXXXXX", its settings
// stored in it) goes too, with all it holds at any depth (12 levels of folders made in it
// while the run renders).
TEST(SwrenderInterrupt, RemovesTheTemporaryFile) {
  // The parent writes into the input pipe; a child that died early must not kill it.
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  struct Case {
    int sig;
    bool moved;  // the output's folder renamed before the signal
    bool phase;  // with --phase lin
    int levels = 0;  // folders made one in another in the run's folder before the signal
  };
  const char* const tmpBefore = std::getenv("TMPDIR");
  const std::string savedTmp = tmpBefore ? tmpBefore : "";
  for (const Case& k : {Case{SIGINT, false, false}, Case{SIGTERM, false, false},
                        Case{SIGHUP, false, false}, Case{SIGTERM, true, false},
                        Case{SIGINT, false, true}, Case{SIGTERM, false, true},
                        Case{SIGHUP, false, true}, Case{SIGINT, false, true, 12}}) {
    SCOPED_TRACE(std::string(strsignal(k.sig)) + (k.moved ? ", folder moved" : "") +
                 (k.phase ? ", --phase lin" : "") + (k.levels ? ", 12 levels inside" : ""));
    zun::test::CScratchFolder dir{"swrender"};
    const std::string fifo = dir.slashed() + "in.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir.slashed() + "out").c_str(), 0700), 0);
    const std::string tmp = dir.slashed() + "tmp";
    ASSERT_EQ(::mkdir(tmp.c_str(), 0700), 0);
    // 40 s of input: long enough for progress lines, of which the first comes at 5 %.
    constexpr uint32_t kFrames = 40 * 8000;
    std::vector<std::string> args{"--component", ZUN_TEST_COMPONENT_PATH, fifo,
                                  dir.slashed() + "out/out.wav"};
    if (k.phase) args.insert(args.begin(), {"--phase", "lin"});
    // The child's TMPDIR, for its settings folder.
    ::setenv("TMPDIR", tmp.c_str(), 1);
    swrtest::Child child = swrtest::startSwrender(args);
    if (tmpBefore)
      ::setenv("TMPDIR", savedTmp.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    ASSERT_GT(child.pid, 0);
    // Read-write, so the open never waits for the child; less than a pipe's buffer.
    const int feed = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    const std::string head = wavHeader(kFrames) + quietSamples(kFrames / 16);
    ASSERT_EQ(::write(feed, head.data(), head.size()), ssize_t(head.size()));
    std::string seen;
    // Progress means the output is open and the child now waits for more input.
    const bool rendering = swrtest::readUntil(child, "rendering:", seen);
    EXPECT_TRUE(rendering) << seen;
    const std::string folder = dir.slashed() + (k.moved ? "moved" : "out");
    if (rendering) {
      EXPECT_FALSE(std::filesystem::is_empty(dir.slashed() + "out"));
      EXPECT_EQ(std::filesystem::is_empty(tmp), !k.phase);
      if (k.moved) {
        EXPECT_EQ(std::rename((dir.slashed() + "out").c_str(), folder.c_str()), 0);
      }
      const std::vector<std::string> runs = swrtest::namesIn(tmp);
      std::string level = tmp + "/" + (runs.empty() ? std::string("none") : runs[0]);
      for (int i = 0; i < k.levels; ++i) {
        level += "/level " + std::to_string(i);
        EXPECT_EQ(::mkdir(level.c_str(), 0700), 0) << level;
        std::ofstream(level + "/item") << i;
      }
      ::kill(child.pid, k.sig);
    }
    std::string err;
    // The signal ends the run at once (the input is held open: it never ends by itself).
    const int status = swrtest::finish(child, err, zun::test::kWaitBound);
    ::close(feed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == k.sig) << seen << err;
    EXPECT_EQ(swrtest::namesIn(dir),
              (std::vector<std::string>{"in.wav", k.moved ? "moved" : "out", "tmp"}));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(swrtest::namesIn(tmp), std::vector<std::string>{});
  }
  sigaction(SIGPIPE, &saved, nullptr);
}

// The step of a write in place at which the child below sends itself SIGTERM, and the
// thread it sends it to.
int g_interruptAt = -1;
pthread_t g_interrupted;

// n bytes that differ from their neighbours.
std::string patternOf(size_t n, int seed) {
  std::string v(n, '\0');
  for (size_t i = 0; i < n; ++i) v[i] = char((i * 37 + size_t(seed) * 11) % 251);
  return v;
}

// SIGTERM at each step of a write in place (the writer's own file with a second name;
// another owner's file written by a member of its group), taken by the writing thread or
// by another: the process ends by the signal only once the file is whole, every name
// reading the new bytes, with no temporary file left.
TEST(SwrenderInterrupt, AWriteInPlaceEndsWhole) {
  constexpr uid_t kOwner = 1000, kWriter = 1234;
  constexpr gid_t kGroup = 2000;
  struct Case {
    const char* name;
    bool otherOwner;
    bool otherThread;
  };
  const Case cases[] = {{"the writer's own file, the writing thread", false, false},
                        {"the writer's own file, another thread", false, true},
                        {"another owner's file, another thread", true, true}};
  const std::string old = patternOf(200 << 10, 1), fresh = patternOf(150 << 10, 2);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    if (k.otherOwner && ::geteuid() != 0) continue;  // acting as another user takes root
    int steps = 0;
    for (int step = 0; step < 64 && !steps; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      zun::test::CScratchFolder dir{"swrinplace"};
      const std::string target = dir.slashed() + "out.wav", link = dir.slashed() + "link.wav";
      swrtest::writeBytes(target, old);
      ASSERT_EQ(::link(target.c_str(), link.c_str()), 0);
      if (k.otherOwner) {
        ASSERT_EQ(::chown(dir.path().c_str(), 0, kGroup), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 02775), 0);
        ASSERT_EQ(::chown(target.c_str(), kOwner, kGroup), 0);
        ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
      }
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        zun::test::restoreDefaultSignals();
        const gid_t groups[] = {kGroup};
        if (k.otherOwner && (::setgroups(1, groups) != 0 || ::setgid(kWriter) != 0 ||
                             ::setuid(kWriter) != 0 || ::access(dir.path().c_str(), W_OK | X_OK) != 0))
          ::_exit(120);
        zun::hostRemovePartsOnInterrupt();
        int hold[2];
        if (::pipe(hold) != 0) ::_exit(121);
        std::thread other([&] {
          char c;
          while (::read(hold[0], &c, 1) < 0 && errno == EINTR) {
          }
        });
        g_interruptAt = step;
        g_interrupted = k.otherThread ? other.native_handle() : ::pthread_self();
        zun::CReplacingFile::s_inPlaceStep = [](int at) {
          if (at == g_interruptAt) ::pthread_kill(g_interrupted, SIGTERM);
        };
        zun::CAtomicFile file(target);
        zun::CError* error = file.open();
        if (!error && ::write(file.fd(), fresh.data(), fresh.size()) != ssize_t(fresh.size()))
          ::_exit(122);
        if (!error) error = file.commit();
        // The other thread ends once it has taken what was sent to it: reached only when
        // no step sent the signal (or the write failed).
        ::close(hold[1]);
        other.join();
        ::_exit(error ? 123 : 0);
      }
      // A write held for ever would hang the test: a minute is hundreds of times what it takes.
      const int status = swrtest::waitWithin(pid, 60);
      ASSERT_NE(status, -1) << "the child did not end within a minute";
      if (WIFEXITED(status) && WEXITSTATUS(status) == 120) {
        GTEST_SKIP() << "user " << kWriter << " cannot reach " << dir.path();
      }
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        steps = step;
        EXPECT_TRUE(swrtest::readBytes(target) == fresh) << "the new bytes were not written";
        break;
      }
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
      const std::string now = swrtest::readBytes(target);
      const size_t same = size_t(std::mismatch(now.begin(), now.end(), fresh.begin(), fresh.end()).first - now.begin());
      EXPECT_TRUE(now == old || now == fresh)
          << "half written: " << now.size() << " bytes, the first " << same << " of them new";
      EXPECT_TRUE(swrtest::readBytes(link) == now) << "the second name reads other bytes";
      EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"link.wav", "out.wav"}));
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, k.otherOwner ? kOwner : ::geteuid());
    }
    // The write was held at each of its steps: the space reserved, the pieces written, the
    // end set, the sync.
    EXPECT_GE(steps, 6);
  }
}

// An interrupt that waits for a write in place lets the run say it wrote the file before
// it ends the run: the output, another name of it beside, whole, its "wrote" line out.
TEST(SwrenderInterrupt, AWriteInPlaceThatEndedIsReported) {
  zun::test::CScratchFolder dir{"swrwrote"};
  const std::string in = dir.slashed() + "in.wav", target = dir.slashed() + "out.wav";
  Audio input;
  input.rate = 8000;
  input.channels = 1;
  input.samples.assign(40000, 0.25f);
  ASSERT_TRUE(writeAudio(in, input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  swrtest::writeBytes(target, patternOf(1000, 1));
  ASSERT_EQ(::link(target.c_str(), (dir.slashed() + "second.wav").c_str()), 0);
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    zun::test::restoreDefaultSignals();
    ::close(said[0]);
    zun::hostRemovePartsOnInterrupt();
    // Half way through the copy into the old file.
    zun::CReplacingFile::s_inPlaceStep = [](int at) {
      if (at == 2) ::pthread_kill(::pthread_self(), SIGTERM);
    };
    FILE* out = ::fdopen(said[1], "w");
    const char* argv[] = {"swrender", "--component", ZUN_TEST_COMPONENT_PATH, in.c_str(), target.c_str()};
    const int status = zun::swrenderMain(5, argv, ZUN_TEST_COMPONENT_PATH, out, stderr);
    ::_exit(status == 0 ? 100 : 101);
  }
  ::close(said[1]);
  const std::string text = swrtest::readToEnd(said[0]);
  const int status = swrtest::waitWithin(pid, 60);
  ASSERT_NE(status, -1) << "the run did not end within a minute";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
  EXPECT_NE(text.find("wrote " + target + "\n"), std::string::npos) << text;
  Audio back;
  ASSERT_TRUE(readAudio(dir.slashed() + "second.wav", back));
  EXPECT_EQ(back.frames(), input.frames());
  EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"in.wav", "out.wav", "second.wav"}));
}

// The run's settings folder ("swrender-XXXXXX" in TMPDIR, --phase) goes on every way out,
// whatever it holds: a run that ends, one that fails on its input, one an interrupt ends,
// and one that fails as it copies the portable settings (they hold a folder its user may
// not list, copied as it is). Made in the folder while the run renders: folders with files
// at several depths, a folder of the run user's that it may not list and one it may not
// change, and, when the tests run as root (the run then as the user nobody), a folder of
// root's that the run cannot empty, holding a folder of the run user's with files in it,
// which go. Everything but the way to root's file goes.
TEST(SwrenderCleanUp, TheRunsFolderGoesWhateverItHolds) {
  struct sigaction ignore {}, saved {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  const bool root = ::geteuid() == 0;
  constexpr int kNobody = 65534;
  const int user = root ? kNobody : -1;
  enum class EEnd { kEnded, kFailedInput, kInterrupted, kFailedCopy };
  struct SavedEnv {
    explicit SavedEnv(const char* n) : name(n), had(std::getenv(n) != nullptr) {
      if (had) value = std::getenv(n);
    }
    ~SavedEnv() {
      if (had)
        ::setenv(name, value.c_str(), 1);
      else
        ::unsetenv(name);
    }
    const char* name;
    bool had;
    std::string value;
  };
  for (const EEnd end : {EEnd::kEnded, EEnd::kFailedInput, EEnd::kInterrupted, EEnd::kFailedCopy}) {
    const char* const names[] = {"ended", "failed on its input", "interrupted",
                                 "failed copying the settings"};
    SCOPED_TRACE(names[int(end)]);
    zun::test::CScratchFolder dir{"swrender"};
    const std::string d = dir.slashed(), tmp = d + "tmp", fifo = d + "in.wav";
    // Reachable by the run's user.
    ASSERT_EQ(::chmod(d.c_str(), 0755), 0);
    for (const char* folder : {"tmp", "out"}) {
      ASSERT_EQ(::mkdir((d + folder).c_str(), 0700), 0);
      ASSERT_EQ(::chmod((d + folder).c_str(), 0777), 0);
    }
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(fifo.c_str(), 0666), 0);
    std::vector<std::string> args{"--phase", "lin", "--component", ZUN_TEST_COMPONENT_PATH,
                                  fifo, d + "out/out.wav"};
    std::optional<SavedEnv> bundle;
    if (end == EEnd::kFailedCopy) {
      // The portable settings beside the bundle path the run is given.
      const std::string locked = d + "port/Tembrik Settings/locked";
      ASSERT_TRUE(std::filesystem::create_directories(locked));
      std::ofstream(locked + "/item") << "x";
      ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
      bundle.emplace("ZUN_BUNDLE_PATH");
      ::setenv("ZUN_BUNDLE_PATH", (d + "port/lib.so").c_str(), 1);
    }
    swrtest::Child child;
    {
      const SavedEnv saved("TMPDIR");
      ::setenv("TMPDIR", tmp.c_str(), 1);
      child = swrtest::startSwrender(args, -1, user);
    }
    bundle.reset();
    ASSERT_GT(child.pid, 0);
    const int feed = ::open(fifo.c_str(), O_RDWR);
    ASSERT_GE(feed, 0);
    constexpr uint32_t kFrames = 40 * 8000;
    const std::string head = wavHeader(kFrames) + quietSamples(kFrames / 16);
    ASSERT_EQ(::write(feed, head.data(), head.size()), ssize_t(head.size()));
    std::string seen;
    bool keptFile = false;
    std::string run;
    bool rendering = false;
    if (end != EEnd::kFailedCopy) {
      rendering = swrtest::readUntil(child, "rendering:", seen);
      const std::vector<std::string> runs = swrtest::namesIn(tmp);
      if (rendering && runs.size() == 1) {
        run = tmp + "/" + runs[0];
        // Made by the run's user, as if the run had made it.
        auto make = [&](const std::string& path, bool folder, int owner) {
          if (folder)
            EXPECT_EQ(::mkdir((run + "/" + path).c_str(), 0700), 0) << path;
          else
            std::ofstream(run + "/" + path) << path;
          if (owner >= 0) {
            EXPECT_EQ(::lchown((run + "/" + path).c_str(), owner, owner), 0) << path;
          }
        };
        for (const char* folder : {"a", "a/b", "a/b/c", "locked", "locked/inner", "fixed",
                                   "fixed/sub", "z", "z/y"})
          make(folder, true, user);
        for (const char* file : {"a/f", "a/b/c/f", "locked/f", "locked/inner/f", "fixed/f",
                                 "fixed/sub/f", "z/y/f"})
          make(file, false, user);
        EXPECT_EQ(::symlink("/", (run + "/z/root").c_str()), 0);
        if (root) {
          // Root's, with a file of root's and the run user's folder in it.
          make("kept", true, -1);
          EXPECT_EQ(::chmod((run + "/kept").c_str(), 0755), 0);
          make("kept/f", false, -1);
          make("kept/open", true, user);
          make("kept/open/deep", true, user);
          make("kept/open/deep/f", false, user);
          keptFile = true;
        }
        EXPECT_EQ(::chmod((run + "/locked").c_str(), 0), 0);
        EXPECT_EQ(::chmod((run + "/fixed").c_str(), 0500), 0);
      }
      if (end == EEnd::kInterrupted) {
        ::kill(child.pid, SIGTERM);
      } else if (end == EEnd::kEnded) {
        // The rest of the input.
        // The parent holds the pipe's reading end too: a child that ended before reading
        // (one that could not start as its user) would leave a blocking write waiting for
        // ever, so the writes wait for room only while the child lives.
        const std::string rest = quietSamples(kFrames - kFrames / 16);
        ::fcntl(feed, F_SETFL, ::fcntl(feed, F_GETFL) | O_NONBLOCK);
        for (size_t at = 0; at < rest.size();) {
          const ssize_t n = ::write(feed, rest.data() + at, rest.size() - at);
          if (n > 0) {
            at += size_t(n);
            continue;
          }
          if (n < 0 && errno != EAGAIN) break;
          siginfo_t info{};
          if (::waitid(P_PID, id_t(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
              info.si_pid != 0)
            break;
          pollfd room{feed, POLLOUT, 0};
          ::poll(&room, 1, 100);
        }
      }
    }
    // The run that fails as it copies the settings has read the input's head: it needs no
    // more, nor the end of it.
    if (end != EEnd::kFailedCopy) ::close(feed);
    std::string err;
    const int status = swrtest::finish(child, err);
    if (end == EEnd::kFailedCopy) ::close(feed);
    err = seen + err;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126)
      GTEST_SKIP() << "cannot run as the user nobody";
    if (end != EEnd::kFailedCopy) {
      EXPECT_TRUE(rendering) << err;
    }
    switch (end) {
      case EEnd::kEnded:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << err;
        break;
      case EEnd::kInterrupted:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << err;
        break;
      case EEnd::kFailedInput:
      case EEnd::kFailedCopy:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << err;
        break;
    }
    if (end == EEnd::kFailedCopy) {
      EXPECT_NE(err.find("cannot copy '" + d + "port/Tembrik Settings'"), std::string::npos) << err;
    }
    if (keptFile) {
      EXPECT_EQ(swrtest::namesIn(tmp), std::vector<std::string>{run.substr(tmp.size() + 1)});
      EXPECT_EQ(swrtest::namesIn(run), std::vector<std::string>{"kept"});
      EXPECT_EQ(swrtest::namesIn(run + "/kept"), (std::vector<std::string>{"f", "open"}));
      EXPECT_EQ(swrtest::namesIn(run + "/kept/open"), std::vector<std::string>{});
    } else {
      EXPECT_EQ(swrtest::namesIn(tmp), std::vector<std::string>{});
    }
    if (end == EEnd::kFailedCopy) {
      EXPECT_EQ(::chmod((d + "port/Tembrik Settings/locked").c_str(), 0700), 0);
    }
  }
  sigaction(SIGPIPE, &saved, nullptr);
}

class SwrenderFiles : public testing::Test {
protected:
  void SetUp() override {
    input.rate = 8000;
    input.channels = 2;
    input.samples.resize(2 * 4000);
    for (size_t i = 0; i < input.samples.size(); ++i)
      input.samples[i] = float(int(i % 200) - 100) / 256.0f;
    ASSERT_TRUE(writeAudio(dir.slashed() + "in.wav", input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  }

  swrtest::RunResult run(std::vector<std::string> args) {
    args.insert(args.begin(), "--quiet");
    return swrtest::runInProcess(ZUN_TEST_COMPONENT_PATH, args);
  }

  zun::test::CScratchFolder dir{"swrender"};
  Audio input;
};

// A long render's progress: on a terminal one line rewritten in place, ended once; in a
// file or a pipe (a log) whole lines, one per step, never a carriage return.
TEST_F(SwrenderFiles, TheProgressLineIsRewrittenOnlyOnATerminal) {
  Audio longInput;
  longInput.rate = 1000;
  longInput.channels = 1;
  longInput.samples.assign(31 * 1000, 0.25f);  // past the 30 s that show progress
  const std::string in = dir.slashed() + "long.wav";
  ASSERT_TRUE(writeAudio(in, longInput, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "a terminal" : "a file");
    int master = -1;
    FILE* err = nullptr;
    if (terminal) {
      master = ::posix_openpt(O_RDWR | O_NOCTTY);
      ASSERT_GE(master, 0);
      ASSERT_EQ(::grantpt(master), 0);
      ASSERT_EQ(::unlockpt(master), 0);
      const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
      ASSERT_GE(slave, 0);
      // Bytes as written: no "\n" turned into "\r\n" on the way.
      termios raw {};
      ASSERT_EQ(::tcgetattr(slave, &raw), 0);
      ::cfmakeraw(&raw);
      ASSERT_EQ(::tcsetattr(slave, TCSANOW, &raw), 0);
      err = ::fdopen(slave, "w");
    } else {
      err = std::tmpfile();
    }
    ASSERT_NE(err, nullptr);
    const std::string out = dir.slashed() + "out.wav";
    const char* const args[] = {"swrender", in.c_str(), out.c_str()};
    FILE* sink = std::tmpfile();
    ASSERT_EQ(zun::swrenderMain(3, args, ZUN_TEST_COMPONENT_PATH, sink, err), 0);
    std::fclose(sink);
    std::string written;
    if (terminal) {
      std::fclose(err);
      // The terminal ends (EIO) once its other side is closed.
      EXPECT_TRUE(zun::test::readPipe("the end of the terminal's progress lines", master, written));
      ::close(master);
    } else {
      written.resize(size_t(std::ftell(err)));
      std::rewind(err);
      written.resize(std::fread(written.data(), 1, written.size(), err));
      std::fclose(err);
    }
    // Each step: "rendering: " and the percentage done in three places, rising to 100.
    const char separator = terminal ? '\r' : '\n';
    const std::string steps = terminal ? written.substr(0, written.size() - 1) : written;
    if (terminal) {
      EXPECT_EQ(written.back(), '\n');
      ASSERT_EQ(steps.front(), '\r');
    }
    int count = 0, last = 0;
    std::string step;
    std::istringstream parts(terminal ? steps.substr(1) : steps);
    while (std::getline(parts, step, separator)) {
      SCOPED_TRACE(step);
      int percent = -1;
      EXPECT_EQ(step.size(), 15u);
      EXPECT_EQ(std::sscanf(step.c_str(), "rendering: %3d%%", &percent), 1);
      EXPECT_GT(percent, last);
      last = percent;
      ++count;
    }
    EXPECT_EQ(last, 100);
    EXPECT_GE(count, 10);
    EXPECT_EQ(written.find(terminal ? '\n' : '\r'), terminal ? written.size() - 1 : std::string::npos)
        << written;
  }
}

// However the output path reaches the input file, it is refused before anything is read
// or written, and the input keeps its bytes.
TEST_F(SwrenderFiles, AnOutputNamingTheInputIsRefused) {
  const std::string in = dir.slashed() + "in.wav";
  const std::string bytes = swrtest::readBytes(in);
  ASSERT_EQ(::mkdir((dir.slashed() + "sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(in.c_str(), (dir.slashed() + "link.wav").c_str()), 0);
  ASSERT_EQ(::symlink(dir.slashed().c_str(), (dir.slashed() + "sub/up").c_str()), 0);
  ASSERT_EQ(::link(in.c_str(), (dir.slashed() + "hard.wav").c_str()), 0);
  const std::string outputs[] = {in,
                                 dir.slashed() + "./in.wav",
                                 dir.slashed() + "sub/../in.wav",
                                 dir.slashed() + "link.wav",
                                 dir.slashed() + "sub/up/in.wav",
                                 dir.slashed() + "hard.wav"};
  for (const std::string& out : outputs) {
    SCOPED_TRACE(out);
    const swrtest::RunResult r = run({in, out});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("names the input file"), std::string::npos) << r.err;
    EXPECT_EQ(swrtest::readBytes(in), bytes);
    EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"hard.wav", "in.wav", "link.wav", "sub"}));
  }
}

// A file with no frames gives a valid file of none in every format (a FLAC stream of its
// metadata alone; what other tools read of them is tested with the tools).
TEST_F(SwrenderFiles, AnEmptyInputGivesEmptyFiles) {
  Audio empty;
  empty.rate = 8000;
  empty.channels = 2;
  ASSERT_TRUE(writeAudio(dir.slashed() + "empty.wav", empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  for (const char* name : {"e.wav", "e.aiff", "e.flac"}) {
    const swrtest::RunResult r = run({dir.slashed() + "empty.wav", dir.slashed() + name});
    EXPECT_EQ(r.status, 0) << name << r.err;
    SF_INFO info{};
    SNDFILE* f = sf_open((dir.slashed() + name).c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr) << name;
    float frame[2];
    EXPECT_EQ(sf_readf_float(f, frame, 1), 0) << name;
    EXPECT_EQ(info.channels, 2) << name;
    sf_close(f);
  }
  EXPECT_EQ(swrtest::namesIn(dir),
            (std::vector<std::string>{"e.aiff", "e.flac", "e.wav", "empty.wav", "in.wav"}));
}

// A write that fails (here past a file size limit) ends the run with the system's reason
// and leaves nothing, wherever it fails: at the first byte, or at the last one, which a
// FLAC file writes only while it is closed.
TEST_F(SwrenderFiles, AFailedWriteGivesTheSystemsReason) {
  for (const char* name : {"o.wav", "o.aiff", "o.flac"}) {
    const std::string out = dir.slashed() + name;
    ASSERT_EQ(run({dir.slashed() + "in.wav", out}).status, 0);
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    ::unlink(out.c_str());
    for (long long limit : {0LL, static_cast<long long>(st.st_size) - 1}) {
      SCOPED_TRACE(std::string(name) + " limit " + std::to_string(limit));
      // SIGXFSZ as a shell leaves it: the write fails, the process is not killed, and
      // neither temporary file (the output's, the saved state's) is left.
      swrtest::Child child = swrtest::startSwrender(
          {"--quiet", "--component", ZUN_TEST_COMPONENT_PATH, "--save-state",
           dir.slashed() + "o.state", dir.slashed() + "in.wav", out},
          limit);
      ASSERT_GT(child.pid, 0);
      std::string err;
      const int status = swrtest::finish(child, err);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << err;
      EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
      EXPECT_EQ(err.find("No Error"), std::string::npos) << err;
      EXPECT_EQ(swrtest::namesIn(dir), std::vector<std::string>{"in.wav"});
    }
  }
}

// An input that ends before the length its header gives is refused, whatever its format;
// a streamed WAV whose header gives no length (all ones) is read to its end.
TEST_F(SwrenderFiles, TruncatedInputsAreRefused) {
  struct Case {
    const char* name;
    int format;
  };
  const Case cases[] = {{"t.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
                        {"t.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                        {"t.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_24},
                        {"t.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16}};
  for (const Case& k : cases) {
    const std::string whole = dir.slashed() + "whole" + k.name;
    ASSERT_TRUE(writeAudio(whole, input, k.format));
    const std::string bytes = swrtest::readBytes(whole);
    ::unlink(whole.c_str());
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(200)}) {
      SCOPED_TRACE(std::string(k.name) + " cut to " + std::to_string(cut));
      swrtest::writeBytes(dir.slashed() + k.name, bytes.substr(0, cut));
      const swrtest::RunResult r = run({dir.slashed() + k.name, dir.slashed() + "out.wav"});
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find("truncated"), std::string::npos) << r.err;
      EXPECT_EQ(swrtest::namesIn(dir), (std::vector<std::string>{"in.wav", k.name}));
      ::unlink((dir.slashed() + k.name).c_str());
    }
  }
  swrtest::writeBytes(dir.slashed() + "stream.wav",
                      wavHeader(0, 0xFFFFFFFFu) + quietSamples(1000));
  const swrtest::RunResult r = run({dir.slashed() + "stream.wav", dir.slashed() + "out.wav"});
  EXPECT_EQ(r.status, 0) << r.err;
  Audio back;
  EXPECT_TRUE(readAudio(dir.slashed() + "out.wav", back));
  EXPECT_EQ(back.frames(), 1000u);
}

// Samples the effect takes past full scale are counted when the output format clips them
// (integers), in a warning that --quiet keeps; the run still succeeds.
TEST_F(SwrenderFiles, ClippedSamplesAreCounted) {
  // Levels 0.3 and 0.7, so +6 dB (x1.995) takes exactly the louder ones past full scale.
  Audio loud;
  loud.rate = 8000;
  loud.channels = 2;
  size_t louder = 0;
  for (int i = 0; i < 3000; ++i) {
    const float level = (i % 7 == 0 || i % 11 == 0) ? 0.7f : 0.3f;
    louder += level > 0.5f;
    loud.samples.push_back(i % 2 ? level : -level);
  }
  ASSERT_TRUE(writeAudio(dir.slashed() + "loud.wav", loud, SF_FORMAT_WAV | SF_FORMAT_PCM_24));
  ASSERT_TRUE(writeAudio(dir.slashed() + "loud.aiff", loud, SF_FORMAT_AIFF | SF_FORMAT_FLOAT));
  const std::string count = std::to_string(louder) + " of " + std::to_string(loud.samples.size());
  struct Case {
    const char* in;
    const char* out;
    bool clips;
  };
  const Case cases[] = {{"loud.wav", "o.wav", true},
                        {"loud.wav", "o.flac", true},
                        {"loud.aiff", "o.aiff", false},
                        {"loud.aiff", "o.flac", true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.in) + " -> " + k.out);
    const swrtest::RunResult r = run({"--compensate", "--param", "Gain=+6 dB",
                                      dir.slashed() + k.in, dir.slashed() + k.out});
    EXPECT_EQ(r.status, 0) << r.err;
    if (k.clips) {
      // With the way to keep them: float samples, which FLAC does not hold.
      const std::string keep = std::string(k.out).ends_with(".flac")
                                   ? "a .wav or .aiff output with --sample-format float keeps them"
                                   : "--sample-format float keeps them";
      EXPECT_EQ(r.err, "swrender: warning: " + count + " samples clipped at full scale in '" +
                           dir.slashed() + k.out + "' (" + keep + ")\n");
    } else {
      EXPECT_EQ(r.err, "");
    }
    Audio back;
    ASSERT_TRUE(readAudio(dir.slashed() + k.out, back));
    EXPECT_EQ(back.samples.size(), loud.samples.size());
  }
}

// Every file the run writes replaces the file its name leads to, for any name the file
// system allows: through a symbolic link (the link stays), keeping the old file's mode,
// with no temporary file left.
TEST_F(SwrenderFiles, WritesReplaceThroughLinksKeepingModeForAnyName) {
  struct Case {
    std::string name;    // the path given, under the folder
    std::string target;  // the file that must get the bytes
    const char* link;    // what a link at name points to (null: no link)
    mode_t oldMode;      // 0: no old file
    mode_t mode;         // the target's mode after
  };
  const mode_t mask = ::umask(022);
  const std::string longName = std::string(246, 'o') + ".wav";  // 250 bytes
  const std::string longest = std::string(251, 'p') + ".wav";   // 255 bytes
  const Case cases[] = {
      {longName, longName, nullptr, 0, 0644},
      {longest, longest, nullptr, 0600, 0600},
      {"private.wav", "private.wav", nullptr, 0600, 0600},
      {"link.wav", "real.wav", "real.wav", 0640, 0640},
      {"dangling.wav", "made.wav", "made.wav", 0, 0644},
  };
  std::vector<std::string> expected = {"in.wav"};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name.substr(0, 20) + " (" + std::to_string(k.name.size()) + " bytes)");
    const std::string target = dir.slashed() + k.target;
    if (k.oldMode) {
      swrtest::writeBytes(target, "old");
      ASSERT_EQ(::chmod(target.c_str(), k.oldMode), 0);
    }
    if (k.link) {
      ASSERT_EQ(::symlink(k.link, (dir.slashed() + k.name).c_str()), 0);
    }
    // The audio output, and the saved state beside it under the same kind of name.
    const std::string state = k.name.substr(0, k.name.size() - 4) + ".st";
    const std::string stateTarget = k.target.substr(0, k.target.size() - 4) + ".st";
    if (k.oldMode) {
      swrtest::writeBytes(dir.slashed() + stateTarget, "old");
      ASSERT_EQ(::chmod((dir.slashed() + stateTarget).c_str(), k.oldMode), 0);
    }
    if (k.link) {
      ASSERT_EQ(::symlink(stateTarget.c_str(), (dir.slashed() + state).c_str()), 0);
    }
    const swrtest::RunResult r = run({"--save-state", dir.slashed() + state, dir.slashed() + "in.wav",
                                      dir.slashed() + k.name});
    EXPECT_EQ(r.status, 0) << r.err;
    Audio back;
    EXPECT_TRUE(readAudio(target, back));
    EXPECT_EQ(back.frames(), input.frames());
    const std::string stateBytes = swrtest::readBytes(dir.slashed() + stateTarget);
    EXPECT_FALSE(stateBytes.empty());
    EXPECT_NE(stateBytes, "old");
    for (const std::string& name : {k.name, state}) {
      struct stat st {};
      ASSERT_EQ(::lstat((dir.slashed() + name).c_str(), &st), 0);
      EXPECT_EQ(S_ISLNK(st.st_mode), k.link != nullptr) << name;
    }
    for (const std::string& file : {target, dir.slashed() + stateTarget}) {
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, k.mode) << file;
    }
    for (const std::string& name : {k.name, k.target, state, stateTarget}) expected.push_back(name);
  }
  ::umask(mask);
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(swrtest::namesIn(dir), expected);
  EXPECT_FALSE(hasPart(swrtest::namesIn(dir)));
}

// A POSIX access control list as the system stores it ("system.posix_acl_access"): the
// owner, the named user nobody and the mask read-write, the owning group read, others
// nothing (what "setfacl -m u:nobody:rw" makes of a file of mode 0640).
std::string namedUserAcl() {
  std::string acl;
  auto u16 = [&](uint16_t v) { acl.append({char(v & 0xFF), char(v >> 8)}); };
  auto u32 = [&](uint32_t v) { u16(uint16_t(v)), u16(uint16_t(v >> 16)); };
  u32(2);  // version
  const struct {
    uint16_t tag, perm;
    uint32_t id;
  } entries[] = {{0x01, 6, ~0u}, {0x02, 6, 65534}, {0x04, 4, ~0u}, {0x10, 6, ~0u}, {0x20, 0, ~0u}};
  for (const auto& e : entries) u16(e.tag), u16(e.perm), u32(e.id);
  return acl;
}

// Every extended attribute of a file, by name, sorted.
std::vector<std::pair<std::string, std::string>> attributesOf(const std::string& path) {
  std::vector<std::pair<std::string, std::string>> out;
  char names[4096];
  const ssize_t n = ::listxattr(path.c_str(), names, sizeof names);
  for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
    char value[4096];
    const ssize_t size = ::getxattr(path.c_str(), names + at, value, sizeof value);
    out.emplace_back(names + at, std::string(value, size_t(std::max<ssize_t>(size, 0))));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// In a folder whose default access control list grants user nobody read and write, an
// output whose own list was removed (mode 0640: nobody may not read it) stays so when a
// render replaces it; a new output gets what a plain create gives there.
TEST_F(SwrenderFiles, AFolderDefaultAccessListReachesOnlyNewOutputs) {
  const std::string shared = dir.slashed() + "shared/";
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  const std::string folderDefault = namedUserAcl();
  if (::setxattr(shared.c_str(), "system.posix_acl_default", folderDefault.data(),
                 folderDefault.size(), 0) != 0) {
    ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
    GTEST_SKIP() << "the scratch folder's file system keeps no access control lists";
  }
  const int plain = ::open((shared + "plain").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(plain, 0);
  ::close(plain);
  const std::string kept = shared + "kept.wav";
  swrtest::writeBytes(kept, "old");
  ASSERT_EQ(::removexattr(kept.c_str(), "system.posix_acl_access"), 0);
  ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
  const auto modeOf = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  struct Case {
    std::string output, like;  // like: the file whose mode and attributes it must have
    mode_t mode;
  };
  const Case cases[] = {{kept, "", 0640}, {shared + "new.wav", shared + "plain", modeOf(shared + "plain")}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.output);
    const swrtest::RunResult r = run({dir.slashed() + "in.wav", k.output});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(modeOf(k.output), k.mode);
    EXPECT_EQ(attributesOf(k.output),
              k.like.empty() ? decltype(attributesOf(k.output)){} : attributesOf(k.like));
  }
}

// A replaced file keeps its extended attributes: its access control list (a named user's
// entry, and the group's own permission beside the mask the mode shows) and those of the
// user's, for the output and the saved state alike.
TEST_F(SwrenderFiles, ReplacingKeepsTheAccessListAndAttributes) {
  const std::string d = dir.slashed();
  struct Case {
    const char* name;
    bool acl;
    const char* note;  // a "user.note" attribute (null: none)
  };
  const Case cases[] = {{"acl", true, nullptr}, {"note", false, "take 3"}, {"both", true, "kept"},
                        {"none", false, nullptr}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string out = d + k.name + ".wav", state = d + k.name + ".state";
    std::vector<std::pair<std::string, std::string>> before[2];
    mode_t modes[2] = {};
    int file = 0;
    for (const std::string& path : {out, state}) {
      swrtest::writeBytes(path, "old");
      ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
      const std::string acl = namedUserAcl();
      if (k.acl && ::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) {
        ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
        GTEST_SKIP() << "the scratch folder's file system keeps no access control lists";
      }
      if (k.note && ::setxattr(path.c_str(), "user.note", k.note, std::strlen(k.note), 0) != 0) {
        ASSERT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
        GTEST_SKIP() << "the scratch folder's file system keeps no user attributes";
      }
      before[file] = attributesOf(path);
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      modes[file++] = st.st_mode & 07777;
    }
    // The list's mask is what the mode shows for the group.
    EXPECT_EQ(modes[0], k.acl ? 0660u : 0640u);
    const swrtest::RunResult r = run({"--save-state", state, d + "in.wav", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(swrtest::readBytes(out), "old");
    EXPECT_NE(swrtest::readBytes(state), "old");
    file = 0;
    for (const std::string& path : {out, state}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(attributesOf(path), before[file]);
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, modes[file++]);
    }
  }
  EXPECT_FALSE(hasPart(swrtest::namesIn(dir)));
}

// A file its user may not write (made read-only to keep it) is refused with the system's
// reason, as a plain write would refuse it, before anything is rendered; one it may write
// (even without reading it) is replaced. Privileges count as for a plain write: a
// privileged user may replace a read-only file, so the cases run as the unprivileged user
// nobody when the tests run as root.
TEST_F(SwrenderFiles, AFileItsUserMayNotWriteIsRefused) {
  const std::string d = dir.slashed();
  const bool root = ::geteuid() == 0;
  constexpr int kNobody = 65534;
  if (root) {
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    ASSERT_EQ(::chmod((d + "in.wav").c_str(), 0644), 0);
  }
  struct Case {
    const char* name;
    mode_t mode;
    bool refused;
  };
  for (const Case& k : {Case{"kept.wav", 0444, true}, Case{"kept.flac", 0400, true},
                        Case{"open.wav", 0644, false}, Case{"writeonly.wav", 0200, false}}) {
    SCOPED_TRACE(k.name);
    const std::string out = d + k.name;
    swrtest::writeBytes(out, "old");
    if (root) {
      ASSERT_EQ(::chown(out.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(::chmod(out.c_str(), k.mode), 0);
    const std::vector<std::string> names = swrtest::namesIn(dir);
    int status = 0;
    std::string err;
    if (root) {
      swrtest::Child child = swrtest::startSwrender(
          {"--quiet", "--component", ZUN_TEST_COMPONENT_PATH, d + "in.wav", out}, -1, kNobody);
      ASSERT_GT(child.pid, 0);
      const int wait = swrtest::finish(child, err);
      if (WIFEXITED(wait) && WEXITSTATUS(wait) == 126)
        GTEST_SKIP() << "cannot run as the user nobody";
      ASSERT_TRUE(WIFEXITED(wait)) << err;
      status = WEXITSTATUS(wait);
    } else {
      const swrtest::RunResult r = run({d + "in.wav", out});
      status = r.status;
      err = r.err;
    }
    EXPECT_EQ(status != 0, k.refused) << err;
    if (k.refused) {
      EXPECT_NE(err.find("cannot write '" + out + "': " + std::strerror(EACCES)), std::string::npos)
          << err;
      // No effect loaded, nothing rendered: the refusal is the only line.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(swrtest::readBytes(out), "old");
    } else {
      EXPECT_NE(swrtest::readBytes(out), "old");
    }
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, k.mode);
    EXPECT_EQ(swrtest::namesIn(dir), names);
  }
  // A privileged user replaces it, as its plain write would.
  if (root) {
    const std::string out = d + "kept.wav";
    const swrtest::RunResult r = run({d + "in.wav", out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(swrtest::readBytes(out), "old");
  }
}

// A file the run writes may name neither a file it reads nor another it writes, by any
// path form: the run is refused before anything is read or written, and every file stays
// as it was.
TEST_F(SwrenderFiles, FilesInTwoRolesAreRefused) {
  const std::string d = dir.slashed();
  swrtest::writeBytes(d + "my.state", "a state");
  swrtest::writeBytes(d + "st.wav", "a state too");
  ASSERT_EQ(::symlink("in.wav", (d + "link.png").c_str()), 0);
  // A picture's name ends in .png: it meets another role's file through a link.
  ASSERT_EQ(::symlink("new.wav", (d + "new.png").c_str()), 0);
  ASSERT_EQ(::symlink("my.state", (d + "my.png").c_str()), 0);
  ASSERT_EQ(::mkdir((d + "sub").c_str(), 0700), 0);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--save-state", d + "in.wav", d + "in.wav", d + "out.wav"},
       "the saved state '" /* + path */},
      {{"--editor-png", d + "./new.png", d + "in.wav", d + "new.wav"}, "the picture '"},
      {{"--load-state", d + "my.state", "--editor-png", d + "my.png"}, "the picture '"},
      {{"--save-state", d + "s.png", "--editor-png", d + "./s.png"}, "the picture '"},
      {{"--save-state", d + "sub/../s.png", "--editor-png", d + "s.png"}, "the picture '"},
      {{"--load-state", d + "my.state", "--save-state", d + "sub/../my.state"},
       "the saved state '"},
      {{"--load-state", d + "st.wav", d + "in.wav", d + "st.wav"}, "the output '"},
      {{"--editor-png", d + "link.png", d + "in.wav", d + "out.wav"}, "the picture '"},
      {{"--save-state", d + "o.wav", d + "in.wav", d + "sub/../o.wav"}, "the saved state '"},
  };
  const std::vector<std::string> names = swrtest::namesIn(dir);
  const std::string inBytes = swrtest::readBytes(d + "in.wav");
  for (const Case& k : cases) {
    std::string joined;
    for (auto& a : k.args) joined += a.substr(a.find_last_of('/') + 1) + " ";
    SCOPED_TRACE(joined);
    const swrtest::RunResult r = run(k.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("' names the "), std::string::npos) << r.err;
    EXPECT_EQ(swrtest::namesIn(dir), names);
    EXPECT_EQ(swrtest::readBytes(d + "in.wav"), inBytes);
    EXPECT_EQ(swrtest::readBytes(d + "my.state"), "a state");
    EXPECT_EQ(swrtest::readBytes(d + "st.wav"), "a state too");
  }
}

// A descriptor path (/proc/self/fd/N, /dev/fd/N, or a link to either) resolves only once the
// run has opened its files, and N = 3 is the input there (the first file the run opens,
// from a shell or here): as the output, the saved state or the picture it is refused with
// a message and a non-zero status, and every file stays as it was.
TEST_F(SwrenderFiles, DescriptorPathsToTheInputAreRefused) {
  const std::string d = dir.slashed();
  struct Form {
    const char* name;  // a link of that name to the path, or the path itself
    std::string path;
  };
  const Form forms[] = {{nullptr, "/proc/self/fd/3"},
                        {nullptr, "/dev/fd/3"},
                        {"proc-link", "/proc/self/fd/3"},
                        {"dev-link", "/dev/fd/3"}};
  struct Role {
    const char* option;  // null: the output
    const char* extension;
  };
  const Role roles[] = {{nullptr, ".wav"}, {"--save-state", ".state"}, {"--editor-png", ".png"}};
  const std::string inBytes = swrtest::readBytes(d + "in.wav");
  for (const Form& form : forms) {
    for (const Role& role : roles) {
      std::string path = form.path;
      if (form.name) {
        path = d + form.name + role.extension;
        ASSERT_EQ(::symlink(form.path.c_str(), path.c_str()), 0);
      }
      SCOPED_TRACE(std::string(role.option ? role.option : "output") + " " + path + " -> " +
                   form.path);
      const std::vector<std::string> names = swrtest::namesIn(dir);
      std::vector<std::string> args = {"--quiet", "--component", ZUN_TEST_COMPONENT_PATH};
      if (role.option) args.insert(args.end(), {role.option, path});
      args.insert(args.end(), {d + "in.wav", role.option ? d + "out.wav" : path});
      swrtest::Child child = swrtest::startSwrender(args);
      ASSERT_GT(child.pid, 0);
      std::string err;
      const int status = swrtest::finish(child, err);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << err;
      // A name the option refuses for itself (no .wav) may be refused for that first.
      if (form.name || std::string(role.extension) == ".state") {
        EXPECT_NE(err.find("' names the input file '" + d + "in.wav'"), std::string::npos) << err;
      } else {
        EXPECT_NE(err.find("swrender: "), std::string::npos) << err;
      }
      EXPECT_EQ(swrtest::readBytes(d + "in.wav"), inBytes);
      EXPECT_EQ(swrtest::namesIn(dir), names);
    }
  }
}

// From a working folder whose whole path is longer than PATH_MAX (where resolving it by
// name can fail), relative names are still told apart by what they open: "./o.wav" and
// "o.wav" are one file.
TEST_F(SwrenderFiles, FilesInTwoRolesAreRefusedBelowAnOverlongFolder) {
  const swrtest::WorkingFolderBack back;
  ASSERT_GE(back.fd, 0);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const std::string level(250, 'd');
  int depth = 0;
  for (size_t length = dir.path().size(); length <= 4200; length += 1 + level.size(), ++depth) {
    ASSERT_EQ(::mkdir(level.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(level.c_str()), 0);
  }
  ASSERT_TRUE(writeAudio("in.wav", input, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--save-state", "./o.wav", "in.wav", "o.wav"}, "the saved state './o.wav' names the output 'o.wav'"},
      {{"--save-state", "s.png", "--editor-png", "./s.png"},
       "the picture './s.png' names the saved state 's.png'"},
      {{"in.wav", "./in.wav"}, "the output './in.wav' names the input file 'in.wav'"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[0] + " " + k.args[1]);
    const swrtest::RunResult r = run(k.args);
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    EXPECT_EQ(::access("o.wav", F_OK), -1);
    EXPECT_EQ(::access("s.png", F_OK), -1);
  }
  // The deep folders go one by one: no path names them whole.
  ASSERT_EQ(::unlink("in.wav"), 0);
  for (; depth > 0; --depth) {
    ASSERT_EQ(::chdir(".."), 0);
    ASSERT_EQ(::rmdir(level.c_str()), 0);
  }
}

// A run whose render fails (here at a file size limit the output passes, and the saved
// state and the picture would not) leaves the saved state and the picture as they were,
// as well as the output: they are written only once the render has succeeded.
TEST(SwrenderFailedRun, LeavesEveryFileAsItWas) {
  zun::test::CScratchFolder dir{"swrender"};
  const std::string d = dir.slashed();
  Audio in;
  in.rate = 48000;
  in.channels = 2;
  in.samples.resize(2 * 2 * 48000);  // 2 s: 768 KB of float output
  for (size_t i = 0; i < in.samples.size(); ++i) in.samples[i] = float(int(i % 300) - 150) / 600.0f;
  ASSERT_TRUE(writeAudio(d + "in.wav", in, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
  swrtest::writeBytes(d + "out.wav", "old output");
  swrtest::writeBytes(d + "saved.state", "old state");
  swrtest::writeBytes(d + "editor.png", "old picture");
  const std::vector<std::string> names = swrtest::namesIn(dir);
  swrtest::Child child = swrtest::startSwrender(
      {"--quiet", "--component", ZUN_PRODUCT_COMPONENT_PATH, "--save-state", d + "saved.state",
       "--editor-png", d + "editor.png", d + "in.wav", d + "out.wav"},
      512 * 1024);
  ASSERT_GT(child.pid, 0);
  std::string err;
  const int status = swrtest::finish(child, err);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << err;
  EXPECT_NE(err.find("cannot write '" + d + "out.wav': " + std::strerror(EFBIG)), std::string::npos)
      << err;
  EXPECT_EQ(swrtest::readBytes(d + "out.wav"), "old output");
  EXPECT_EQ(swrtest::readBytes(d + "saved.state"), "old state");
  EXPECT_EQ(swrtest::readBytes(d + "editor.png"), "old picture");
  EXPECT_EQ(swrtest::namesIn(dir), names);
}

// A picture or a state whose folder takes no file ends the run before the effect is loaded
// or any audio rendered: no output appears.
TEST_F(SwrenderFiles, AnUnwritableFolderIsRefusedBeforeRendering) {
  const std::string d = dir.slashed();
  swrtest::writeBytes(d + "plain", "a file, not a folder");
  std::vector<std::string> folders = {d + "missing/", d + "plain/"};
  if (::geteuid() != 0) {
    // A folder without write permission stops only a writer without privileges.
    ASSERT_EQ(::mkdir((d + "locked").c_str(), 0500), 0);
    folders.push_back(d + "locked/");
  }
  const std::vector<std::string> names = swrtest::namesIn(dir);
  for (const std::string& folder : folders) {
    for (const char* option : {"--editor-png", "--save-state"}) {
      SCOPED_TRACE(std::string(option) + " " + folder);
      const swrtest::RunResult r =
          run({option, folder + "x.png", d + "in.wav", d + "out.wav"});
      EXPECT_NE(r.status, 0);
      EXPECT_NE(r.err.find("cannot write '" + folder + "x.png'"), std::string::npos) << r.err;
      EXPECT_EQ(swrtest::namesIn(dir), names);
    }
  }
}

}  // namespace
