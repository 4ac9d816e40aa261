#pragma once

// What the render thread must never do, counted: the system allocator, blocking lock
// calls, condition and semaphore waits, yields, sleeps and writes. The C library's calls
// are wrapped in the test executable (a loaded component's calls reach the wrappers too)
// and counted only on a thread inside a CountingScope. Under the sanitizers, which own the
// allocator, nothing is wrapped and counting() is false.
//
// The first counted call since the last reset keeps its stack (taken into memory set aside
// for it, the printing left for later): printFirstCountedStack writes it to stderr.
//
// With ZUN_RT_STACKS=1 in the environment the first few counted calls print their stack
// to stderr (with the counting switched off while they print).

#include <optional>
#include <string>

namespace hosttest {

struct RenderCounts {
  long allocs = 0;
  long locks = 0;   // mutex and read-write lock acquisitions that may block
  long waits = 0;   // condition and semaphore waits
  long yields = 0;
  long sleeps = 0;
  long writes = 0;

  long total() const { return allocs + locks + waits + yields + sleeps + writes; }
};

// False when the calls are not wrapped (sanitized builds).
bool counting();

void resetRenderCounts();
RenderCounts renderCounts();
// The call counted first since the last reset ("malloc", "pthread_mutex_lock", ...), or
// null; printFirstCountedStack writes its stack to stderr (nothing when there is none).
const char* firstCountedKind();
void printFirstCountedStack();

// Fails the test for every kind counted since the last reset (traced with where), prints the
// first counted call's stack when there is one, and resets the counts.
void expectNothingCountedSinceReset(const std::string& where);

// Counts the calls of this thread while it lives.
class CountingScope {
public:
  CountingScope();
  ~CountingScope();
  CountingScope(const CountingScope&) = delete;
  CountingScope& operator=(const CountingScope&) = delete;

private:
  bool m_was;
};

// Runs fn, its calls counted on this thread when counted is true (a host's own call made on
// the render thread).
template <typename Fn>
auto countedIf(bool counted, Fn&& fn) {
  std::optional<CountingScope> scope;
  if (counted) scope.emplace();
  return fn();
}

}  // namespace hosttest
