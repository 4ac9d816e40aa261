#pragma once

// Every wait of a test on something another thread or process should bring: each has a
// bound, and when it passes the result names what did not come, instead of the program
// hanging until ctest kills it. Conditions, child processes, pipes and commands all wait
// through waitUntil's pause, which lets the awaited thread have the core on a loaded
// machine (a spinning waiter on two busy cores takes a whole time slice from it per look).

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>

namespace zun::test {

// How long a test waits for what should come in well under a second on an idle machine.
inline constexpr std::chrono::milliseconds kWaitBound{60000};

// The longest pause between two looks.
inline constexpr std::chrono::microseconds kLongestPause{1000};

// The pause between two looks: a sleep that grows from 10 us to longest, so that the
// thread waited for runs (on a loaded machine a yield would hand the core to a busy thread
// of another program instead). It sets the calling thread's timer slack to 1 us. A loop standing in for
// a host's render thread takes a short longest, and renders densely still.
class CWaitPause {
public:
  explicit CWaitPause(std::chrono::microseconds longest = kLongestPause) : m_longest(longest) {}
  void operator()();
  void reset() { m_looks = 0; }

private:
  std::chrono::microseconds m_longest;
  int m_looks = 0;
};

// Looks at ready() until it holds (it may do a round of work itself, such as a timer tick
// or a render block), pausing between looks. Fails, saying "<what> did not come within
// N s", when the bound passes first.
::testing::AssertionResult waitUntil(const std::string& what, const std::function<bool()>& ready,
                                     std::chrono::milliseconds bound = kWaitBound,
                                     std::chrono::microseconds longestPause = kLongestPause);

// For a loop that does work of its own between its looks: step() says whether the wait
// is over (kDone), whether it did work (kBusy: the next look comes at once, the pause
// starts short again) or not (kIdle: a pause first). Fails, naming what, past the bound.
enum class EStep { kDone, kBusy, kIdle };
::testing::AssertionResult waitStepping(const std::string& what, const std::function<EStep()>& step,
                                        std::chrono::milliseconds bound = kWaitBound,
                                        std::chrono::microseconds longestPause = kLongestPause);

// Looks at count() (which may do a round of work itself) until it reaches target. The
// pause starts short again whenever the count grows, so a stream of arrivals is taken as
// it comes. Fails, saying "<what>: N of target came within N s", when the bound passes
// first.
::testing::AssertionResult waitForCount(const std::string& what, const std::function<long()>& count,
                                        long target, std::chrono::milliseconds bound = kWaitBound);

// Waits for the child's end; status gets its raw wait status. A child that has not ended
// within the bound is killed (with its process group when it leads one) and reaped, and
// the result names what did not come.
::testing::AssertionResult waitForChild(const std::string& what, pid_t pid, int& status,
                                        std::chrono::milliseconds bound = kWaitBound);

// Reads fd into text until until appears in what was read (empty: until the pipe's end).
// Fails naming what when the bound passes first or the pipe ends before the text.
::testing::AssertionResult readPipe(const std::string& what, int fd, std::string& text,
                                    const std::string& until = {},
                                    std::chrono::milliseconds bound = kWaitBound);

// A command run by /bin/sh as a child of its own process group, with the dispositions a
// fresh shell's child finds (restoreDefaultSignals): its standard output (and standard
// error when errorsToo) is captured; status is the raw wait status. In place of popen and
// std::system, which wait without a bound.
struct CCommandRun {
  int status = -1;
  std::string out;
};
::testing::AssertionResult runCommand(const std::string& command, CCommandRun& run,
                                      bool errorsToo = false,
                                      std::chrono::milliseconds bound = kWaitBound);

// Whether the thread tid of this process sleeps in the kernel (a lock, a condition, a
// read): what a test waits for before it lets go of what that thread should wait on.
bool threadSleeps(pid_t tid);

// For a forked child, first thing: no signal ignored or blocked, as a fresh shell's child
// finds them. A test run under nohup, or as a background job, ignores SIGHUP or SIGINT,
// and an ignored signal stays ignored in a child and across exec. Async-signal-safe.
void restoreDefaultSignals();

}  // namespace zun::test
