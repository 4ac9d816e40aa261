// Profiler list file: ids read under the file lock, new ids after the highest, written
// back in id order with the rest of the old file cut off.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "BoundedWait.h"
#include "CProfilerList.h"
#include "support/AppTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

// A child process that holds the lock on a file until told to let go.
class LockHolder {
public:
  explicit LockHolder(const std::string& file) {
    if (pipe(m_ready) != 0 || pipe(m_release) != 0) std::abort();
    m_pid = fork();
    if (m_pid == 0) {
      zun::test::restoreDefaultSignals();
      close(m_release[1]);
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
        zun::test::readPipe("the lock holder's lock", m_ready[0], said, "y");
    if (!locked) {
      std::fprintf(stderr, "%s\n", locked.message());
      std::abort();
    }
  }
  ~LockHolder() {
    close(m_release[1]);
    int status = 0;
    EXPECT_TRUE(zun::test::waitForChild("the lock holder's end", m_pid, status));
    close(m_ready[0]);
  }

private:
  int m_ready[2];
  int m_release[2];
  pid_t m_pid;
};

uint64_t g_now = 0;

}  // namespace

TEST(ProfilerList, MissingFileStartsEmpty) {
  zun::test::CScratchFolder dir;
  const std::string path = dir.path() + "/profiler.lst";
  CProfilerList list{CString(path.c_str())};
  ASSERT_EQ(list.load(0), nullptr);
  EXPECT_EQ(list.highestId(), -1);
  EXPECT_EQ(list.getId(CString("first")), 0);
  EXPECT_EQ(list.getId(CString("second")), 1);
  EXPECT_EQ(list.getId(CString("first")), 0);
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_EQ(readFile(path), "0;first\n1;second\n");
}

TEST(ProfilerList, NewIdsFollowTheHighestAndSaveCutsTheOldTail) {
  zun::test::CScratchFolder dir;
  const std::string path = dir.path() + "/profiler.lst";
  { std::ofstream(path) << "7;beta\r\n3;alpha\n\n0x10;hex\n" << std::string(200, '#') << "\n"; }
  CProfilerList list{CString(path.c_str())};
  ASSERT_EQ(list.load(100), nullptr);
  EXPECT_EQ(list.getId(CString("alpha")), 3);
  EXPECT_EQ(list.getId(CString("hex")), 16);
  EXPECT_EQ(list.getId(CString("gamma")), 17);
  ASSERT_EQ(list.save(), nullptr);
  // The line of '#' read as an id of 0 with an empty name.
  EXPECT_EQ(readFile(path), "0;\n3;alpha\n7;beta\n16;hex\n17;gamma\n");
}

TEST(ProfilerList, LockedByAnotherProcess) {
  zun::test::CScratchFolder dir;
  const std::string path = dir.path() + "/profiler.lst";
  { std::ofstream(path) << "3;alpha\n"; }
  const CFileLockClock saved = CFileBase::s_lockClock;
  g_now = 1000;
  CFileBase::s_lockClock = {[] { return g_now; },
                            [](uint32_t msec) { g_now += uint64_t(msec) * 1000000; },
                            [] { g_now += 1000000; }};
  {
    LockHolder holder(path);
    CProfilerList list{CString(path.c_str())};
    EXPECT_EQ(takeMessage(list.load(0)), "File was not locked.");
    EXPECT_EQ(takeMessage(list.load(50)), "Lock wait timeout after 0.050 seconds.");
  }
  CFileBase::s_lockClock = saved;
  // Once released, a load with a negative timeout reads and lets go at once.
  CProfilerList list{CString(path.c_str())};
  ASSERT_EQ(list.load(-1), nullptr);
  EXPECT_EQ(list.getId(CString("alpha")), 3);
  ASSERT_EQ(list.save(), nullptr);
  EXPECT_EQ(readFile(path), "3;alpha\n");
}
