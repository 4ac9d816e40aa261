// File streams in temporary folders: opening, exact and up-to reads, positions,
// truncation, hand-over, and advisory locks against another process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "BoundedWait.h"
#include "CFileStream.h"
#include "CString.h"
#include "support/StreamFixtures.h"

namespace zun {
namespace {

using test::str;
using test::takeLines;
using test::takeMessage;

class FileStreams : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_scratch.made());
    m_folder = m_scratch.path();
  }
  std::string path(const char* leaf) const { return m_folder + "/" + leaf; }
  CString name(const char* leaf) const { return CString(path(leaf).c_str()); }
  static std::string contents(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  test::CScratchFolder m_scratch{"zunstreams-"};
  std::string m_folder;
};

// A reader over a descriptor the test made (a socket pair).
struct CDescriptorReader : CFileReader {
  void adopt(int fd) {
    m_fd = fd;
    m_name = CString("socket");
  }
};

TEST_F(FileStreams, StandardStreamsByNameAreBorrowedNotClosed) {
  {
    CFileReader in;
    ASSERT_EQ(in.open(CString("*"), false), nullptr);
    EXPECT_EQ(str(in.name()), "stdin");
    EXPECT_EQ(in.descriptor(), 0);
    CFileWriter out, err;
    ASSERT_EQ(out.open(CString("*"), false), nullptr);
    ASSERT_EQ(err.open(CString("*e"), true), nullptr);
    EXPECT_EQ(str(out.name()), "stdout");
    EXPECT_EQ(out.descriptor(), 1);
    EXPECT_EQ(str(err.name()), "stderr");
    EXPECT_EQ(err.descriptor(), 2);
  }
  // The destructors left the process's standard streams open.
  for (int fd : {0, 1, 2}) EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;
  // "*e" is an ordinary path for a reader.
  CFileReader reader;
  EXPECT_EQ(takeMessage(reader.open(CString("*e"), false)),
            "Unable to open file '*e' for reading (error 2).");
}

TEST_F(FileStreams, BackslashesBecomeSlashesAndReopeningClosesFirst) {
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  std::ofstream(path("sub/c.dat")) << "abc";
  std::ofstream(path("d.dat")) << "xyz";
  CFileReader reader;
  const std::string backslashed = m_folder + "\\sub\\c.dat";
  ASSERT_EQ(reader.open(CString(backslashed.c_str()), false), nullptr);
  EXPECT_EQ(str(reader.name()), path("sub/c.dat"));
  ASSERT_EQ(reader.open(name("d.dat"), false), nullptr);
  char buffer[4] = {};
  ASSERT_EQ(reader.read(buffer, int32_t{3}), nullptr);
  EXPECT_STREQ(buffer, "xyz");
  ASSERT_EQ(reader.close(), nullptr);
  EXPECT_TRUE(reader.name().isEmpty());
  EXPECT_EQ(reader.close(), nullptr);
}

// Opened as named, a backslash is part of the name, as a replacing write leaves it: of
// "sub\\c.dat" and "sub/c.dat" each name opens its own file; "*" is a file's name too.
TEST_F(FileStreams, OpenedAsNamedABackslashIsPartOfTheName) {
  ASSERT_EQ(mkdir(path("sub").c_str(), 0755), 0);
  std::ofstream(path("sub/c.dat")) << "dir";
  std::ofstream(path("sub\\c.dat")) << "one";
  std::ofstream(path("*")) << "star";
  const struct {
    std::string name, bytes;
  } cases[] = {{path("sub\\c.dat"), "one"}, {path("sub/c.dat"), "dir"}, {path("*"), "star"}};
  for (const auto& c : cases) {
    CFileReader reader;
    ASSERT_EQ(takeMessage(reader.openAsNamed(CString(c.name.c_str()))), "") << c.name;
    EXPECT_EQ(str(reader.name()), c.name);
    EXPECT_FALSE(reader.isWritable());
    std::string got(c.bytes.size(), '\0');
    ASSERT_EQ(reader.read(got.data(), int32_t(got.size())), nullptr);
    EXPECT_EQ(got, c.bytes);
  }
  CFileReader reader;
  EXPECT_EQ(takeMessage(reader.openAsNamed(name("none\\c.dat"))),
            "Unable to open file '" + path("none\\c.dat") + "' for reading (error 2).");
}

TEST_F(FileStreams, ReadsAtTheEndOfAFile) {
  std::ofstream(path("four")) << "0123";
  CFileReader reader;
  ASSERT_EQ(reader.open(name("four"), false), nullptr);
  char buffer[16] = {};
  EXPECT_EQ(reader.read(buffer, int32_t{0}), nullptr);
  EXPECT_EQ(reader.read(buffer, int32_t{-4}), nullptr);
  EXPECT_EQ(takeMessage(reader.read(buffer, int32_t{10})),
            "Unable to read from file '" + path("four") + "' (required 10 bytes, read 4 bytes).");
  ASSERT_EQ(reader.setPosition(0), nullptr);
  uint32_t count = 10;
  ASSERT_EQ(reader.read(buffer, count), nullptr);
  EXPECT_EQ(count, 4u);
  count = 10;
  ASSERT_EQ(reader.read(buffer, count), nullptr);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(reader.skip(100), nullptr);  // past the end is no error
}

TEST_F(FileStreams, ShortReadsAreContinued) {
  // Each datagram arrives by itself, so one read call returns three bytes at most.
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM, 0, fds), 0);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  ASSERT_EQ(write(fds[1], "def", 3), 3);
  CDescriptorReader reader;
  reader.adopt(fds[0]);
  char buffer[7] = {};
  ASSERT_EQ(reader.read(buffer, int32_t{6}), nullptr);
  EXPECT_STREQ(buffer, "abcdef");
  close(fds[1]);
}

void onSignal(int) {}

TEST_F(FileStreams, InterruptedReadsAreContinuedThread) {
  struct sigaction action = {};
  action.sa_handler = onSignal;  // no SA_RESTART: a blocked read returns EINTR
  struct sigaction previous = {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  CDescriptorReader reader;
  reader.adopt(fds[0]);
  const pthread_t self = pthread_self();
  std::thread other([&] {
    // Signals while the reader waits, then the data.
    for (int i = 0; i < 200; ++i) {
      pthread_kill(self, SIGUSR1);
      sched_yield();
    }
    EXPECT_EQ(write(fds[1], "xyz", 3), 3);
  });
  char buffer[4] = {};
  EXPECT_EQ(reader.read(buffer, int32_t{3}), nullptr);
  other.join();
  EXPECT_STREQ(buffer, "xyz");
  sigaction(SIGUSR1, &previous, nullptr);
  close(fds[1]);
}

TEST_F(FileStreams, WritableReaderCreatesTheFile) {
  CFileReader reader;
  ASSERT_EQ(reader.open(name("new"), true), nullptr);
  struct stat info = {};
  ASSERT_EQ(stat(path("new").c_str(), &info), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
  EXPECT_EQ(info.st_size, 0);
}

TEST_F(FileStreams, SizePositionAndTruncate) {
  CFileWriter writer;
  ASSERT_EQ(writer.open(name("f"), false), nullptr);
  ASSERT_EQ(writer.write("0123456789", 10), nullptr);
  EXPECT_EQ(writer.write("x", 0), nullptr);
  ASSERT_EQ(writer.setPosition(4), nullptr);
  int64_t size = 0, position = 0;
  ASSERT_EQ(writer.getSize(size), nullptr);
  ASSERT_EQ(writer.getPosition(position), nullptr);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(position, 4);
  ASSERT_EQ(writer.truncate(), nullptr);
  ASSERT_EQ(writer.flush(), nullptr);
  EXPECT_EQ(contents(path("f")), "0123");

  CFileReader reader;
  ASSERT_EQ(reader.open(name("f"), false), nullptr);
  EXPECT_EQ(takeMessage(reader.truncate()),
            "Unable to truncate file '" + path("f") + "' - file is not writable.");

  // Appending keeps, rewriting empties.
  CFileWriter again;
  ASSERT_EQ(again.open(name("f"), true), nullptr);
  ASSERT_EQ(again.write("45", 2), nullptr);
  ASSERT_EQ(again.close(), nullptr);
  EXPECT_EQ(contents(path("f")), "012345");
  ASSERT_EQ(again.open(name("f"), false), nullptr);
  ASSERT_EQ(again.close(), nullptr);
  EXPECT_EQ(contents(path("f")), "");
}

TEST_F(FileStreams, OpenInAMissingFolderFails) {
  CFileWriter writer;
  EXPECT_EQ(takeMessage(writer.open(name("no/such"), false)),
            "Unable to open file '" + path("no/such") + "' for rewriting (error 2).");
  EXPECT_EQ(takeMessage(writer.open(name("no/such"), true)),
            "Unable to open file '" + path("no/such") + "' for appending (error 2).");
}

TEST_F(FileStreams, Inherit) {
  std::ofstream(path("g")) << "data";
  CFileReader readOnly, readWrite;
  CFileWriter target;
  EXPECT_EQ(takeMessage(target.inherit(readOnly)), "Unable to inherit file - file not open.");
  ASSERT_EQ(readOnly.open(name("g"), false), nullptr);
  EXPECT_EQ(takeMessage(target.inherit(readOnly)),
            "Unable to inherit file '" + path("g") + "' - file is not writable.");
  ASSERT_EQ(readWrite.open(name("g"), true), nullptr);
  ASSERT_EQ(readWrite.skip(2), nullptr);
  ASSERT_EQ(target.inherit(readWrite), nullptr);
  EXPECT_EQ(readWrite.descriptor(), -1);
  EXPECT_TRUE(readWrite.name().isEmpty());
  int64_t position = -1;
  ASSERT_EQ(target.getPosition(position), nullptr);
  EXPECT_EQ(position, 0);
  ASSERT_EQ(target.write("DA", 2), nullptr);
  ASSERT_EQ(target.close(), nullptr);
  EXPECT_EQ(contents(path("g")), "DAta");
}

// A child process that holds the lock on a file until told to let go.
class CLockHolder {
public:
  explicit CLockHolder(const std::string& file) {
    if (pipe(m_ready) != 0 || pipe(m_release) != 0) std::abort();
    m_pid = fork();
    if (m_pid == 0) {
      test::restoreDefaultSignals();
      close(m_release[1]);  // else the child would never see the release
      close(m_ready[0]);
      const int fd = open(file.c_str(), O_RDWR);
      char c = lockf(fd, F_TLOCK, 0) == 0 ? 'y' : 'n';
      if (write(m_ready[1], &c, 1) != 1 || c != 'y') _exit(1);
      if (read(m_release[0], &c, 1) < 0) _exit(1);
      _exit(0);
    }
    close(m_ready[1]);
    close(m_release[0]);
    std::string said;
    const ::testing::AssertionResult locked =
        test::readPipe("the lock holder's lock", m_ready[0], said, "y");
    if (!locked) {
      std::fprintf(stderr, "%s\n", locked.message());
      std::abort();
    }
  }
  ~CLockHolder() {
    close(m_release[1]);
    int status = 0;
    EXPECT_TRUE(test::waitForChild("the lock holder's end", m_pid, status));
    close(m_ready[0]);
  }

private:
  int m_ready[2];
  int m_release[2];
  pid_t m_pid;
};

struct CHandClock {
  static inline uint64_t now = 0;
  static inline int sleeps = 0;
  static inline int yields = 0;
  static CFileLockClock install() {
    const CFileLockClock saved = CFileBase::s_lockClock;
    now = 1000;
    sleeps = yields = 0;
    CFileBase::s_lockClock = {[] { return now; },
                              [](uint32_t msec) {
                                ++sleeps;
                                now += uint64_t(msec) * 1000000;
                              },
                              [] {
                                ++yields;
                                now += 1000000;
                              }};
    return saved;
  }
};

TEST_F(FileStreams, LockAgainstAnotherProcess) {
  std::ofstream(path("lock")) << "0123456789";
  CFileReader file;
  ASSERT_EQ(file.open(name("lock"), true), nullptr);
  ASSERT_EQ(file.setPosition(3), nullptr);
  const CFileLockClock saved = CHandClock::install();
  {
    CLockHolder holder(path("lock"));
    bool locked = true;
    ASSERT_EQ(file.lock(locked, 0, 10), nullptr);
    EXPECT_FALSE(locked);
    EXPECT_EQ(takeMessage(file.lock(locked, 250, 10)), "Lock wait timeout after 0.250 seconds.");
    EXPECT_FALSE(locked);
    EXPECT_EQ(CHandClock::sleeps, 25);
    EXPECT_EQ(takeMessage(file.lock(locked, 5000, 0)), "Lock wait timeout after 5.000 seconds.");
    EXPECT_GT(CHandClock::yields, 0);
  }
  bool locked = false;
  ASSERT_EQ(file.lock(locked, -1, 10), nullptr);
  EXPECT_TRUE(locked);
  EXPECT_TRUE(file.isLocked());
  int64_t position = 0;
  ASSERT_EQ(file.getPosition(position), nullptr);
  EXPECT_EQ(position, 3);  // the lock attempt puts the position back
  CFileBase::s_lockClock = saved;
  ASSERT_EQ(file.close(), nullptr);
  EXPECT_FALSE(file.isLocked());
  // Released on close: another process can take it now.
  CLockHolder after(path("lock"));
}

}  // namespace
}  // namespace zun
