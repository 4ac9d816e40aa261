// The interrupt's table against the threads that give its entries up: a name given up on
// one thread while the handler runs on another is never removed, not even when the
// folder's descriptor number is taken meanwhile by another open.
//
// The fault cannot be made to show on every run: on the old code the handler's window lies
// between its reading a slot's state and its using the slot's descriptor, a few
// instructions no hook can stop it in, so the test sends the signal into many runs of a
// thread that gives a slot up and opens another folder as fast as it can, which on the old
// code hands the handler that other folder under the same descriptor number now and then.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CAtomicFile.h"
#include "support/SwrenderFiles.h"

namespace {

// Each trial's child: a thread claims "same" in folder x in every slot, gives them up
// and opens folder y as often (its descriptors take the numbers just closed), over and
// over, while the main thread (the only one that takes SIGTERM) waits for the signal. The
// child never ends by itself; the handler removes what is claimed when the signal comes,
// in x, where there is nothing of that name.
[[noreturn]] void releaseWhileSignalled(const std::string& x, const std::string& y, int ready) {
  zun::hostRemovePartsOnInterrupt();
  const int xFolder = ::open(x.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (xFolder < 0) ::_exit(120);
  std::thread releaser([&] {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    sigaddset(&interrupts, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
    constexpr int kClaims = 6;
    bool told = false;
    for (;;) {
      zun::CInterruptRemoval claims[kClaims];
      for (auto& claim : claims) claim.claim(xFolder, "same", false);
      int opened[kClaims];
      for (int i = 0; i < kClaims; ++i) {
        claims[i].release();
        opened[i] = ::open(y.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
      for (const int fd : opened)
        if (fd >= 0) ::close(fd);
      if (!told) {
        told = true;
        const char c = 'r';
        if (::write(ready, &c, 1) != 1) ::_exit(121);
      }
    }
  });
  for (;;) ::pause();
}

TEST(SwrenderInterruptThreads, AReleasedNameIsNeverRemoved) {
  zun::test::CScratchFolder dir{"swrrace"};
  const std::string x = dir.file("x"), y = dir.file("y"), victim = y + "/same";
  ASSERT_EQ(::mkdir(x.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(y.c_str(), 0700), 0);
  // The old code removed the other folder's name in about one trial of five here.
#ifdef ZUN_SANITIZED_TESTS
  constexpr int kTrials = 40;
#else
  constexpr int kTrials = 100;
#endif
  int removed = 0, ended = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    swrtest::writeBytes(victim, "keep");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      zun::test::restoreDefaultSignals();
      ::close(ready[0]);
      releaseWhileSignalled(x, y, ready[1]);
    }
    ::close(ready[1]);
    std::string said;
    const ::testing::AssertionResult started =
        zun::test::readPipe("the releasing child's first round", ready[0], said, "r");
    ::close(ready[0]);
    if (!started) {
      ::kill(pid, SIGKILL);
      swrtest::waitWithin(pid, 60);
      FAIL() << started.message() << " (trial " << trial << ")";
    }
    // A different moment of the releaser's loop each trial.
    std::atomic<int> spin{0};
    while (spin.fetch_add(1, std::memory_order_relaxed) < (trial % 16) * 500) {
    }
    ::kill(pid, SIGTERM);
    const int status = swrtest::waitWithin(pid, 60);
    EXPECT_NE(status, -1) << "the releasing child did not end within a minute of SIGTERM";
    if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ++ended;
    if (::access(victim.c_str(), F_OK) != 0) ++removed;
  }
  EXPECT_EQ(removed, 0) << "a name in another folder was removed in " << removed << " of "
                        << kTrials << " interrupts";
  EXPECT_EQ(ended, kTrials) << "runs that did not end by the signal";
}

}  // namespace
