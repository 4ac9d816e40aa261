#pragma once

// Stand-in for the platform's per-thread run loop, its thread-perform mechanism and the
// main event loop's timers. A thread gets its loop by CRunLoop::current(); other
// threads post calls to it; the owner runs them with runPending(). Timers run on a
// clock of the loop's own that only advanceClock() moves, so tests drive time by hand.
// A loop outlives its thread while timers are installed on it: a view released after
// the thread's exit-time teardown (a host keeping it in a static) can still remove its
// timers.

#include <pthread.h>

#include <atomic>
#include <cstdint>

class CRunLoop {
public:
  using Call = void (*)(void* target, int32_t arg);

  // The loop of the calling thread, made on first use; it lives until the thread ends
  // and its last timer is removed.
  static CRunLoop* current();
  // Queues call(target, arg) on the loop of thread; false when that thread has no loop
  // (never made one, or has ended).
  static bool performOnThread(pthread_t thread, Call call, void* target, int32_t arg);

  // Runs the calls queued so far, in posting order, on the calling (owning) thread;
  // calls posted while they run wait for the next turn. Returns how many ran.
  int runPending();
  // Calls waiting on this loop.
  int pendingCount();

  // Timer clock, in seconds since the loop was made.
  double now() const { return m_now; }
  // Moves the clock forward by seconds, firing every due timer in time order (a timer
  // due several times fires several times). Must be called on the owning thread.
  void advanceClock(double seconds);

  struct Timer;
  Timer* installTimer(double firstFire, double interval, void (*proc)(Timer*, void*),
                      void* userData);
  bool removeTimer(Timer* timer);
  int timerCount() const;

  pthread_t thread() const { return m_thread; }

private:
  CRunLoop();
  ~CRunLoop();
  friend struct CRunLoopHolder;
  // The thread and every installed timer hold a reference; the last release deletes.
  void retain();
  void release();
  // The owning thread ends: no more calls are queued here and it stops being the main loop.
  void threadEnded();
  struct Pending {
    Call call;
    void* target;
    int32_t arg;
  };
  pthread_mutex_t m_mutex;
  Pending* m_calls = nullptr;
  int m_count = 0;
  int m_capacity = 0;
  pthread_t m_thread;
  double m_now = 0.0;
  Timer* m_timers = nullptr;
  std::atomic<int32_t> m_refs{1};
};

// Carbon-style main event loop timers over the run loop.
typedef CRunLoop* EventLoopRef;
typedef CRunLoop::Timer* EventLoopTimerRef;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* userData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;
typedef int32_t OSStatus;
typedef double EventTimerInterval;
constexpr OSStatus kEventLoopParamErr = -50;

// The main event loop: the loop given to SetMainEventLoop (null until then).
EventLoopRef GetMainEventLoop();
void SetMainEventLoop(EventLoopRef loop);
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval firstFire,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);

// The host's main run loop, as a host drives it (C names: a host finds the ones of the
// module whose timers it runs with dlsym). The calling thread's loop becomes the main
// event loop when none is set yet: the first caller is the host's main thread.
typedef const struct CFStringImpl* CFStringRef;
constexpr int32_t kCFRunLoopRunTimedOut = 3;
extern "C" __attribute__((visibility("default"))) CRunLoop* CFRunLoopGetMain();
// Runs the main loop for seconds of its clock: the calls queued so far, then every timer
// that falls due. Returns kCFRunLoopRunTimedOut.
extern "C" __attribute__((visibility("default"))) int32_t CFRunLoopRunInMode(CFStringRef mode, double seconds,
                                      unsigned char returnAfterSourceHandled);
// Stand-in only: every clock read of the module follows the main loop's clock from
// startNsec on, or from the clock's present reading for 0 (a host that plays time by
// hand, as an offline render does).
extern "C" __attribute__((visibility("default"))) void CFRunLoopStandInHandClock(uint64_t startNsec);
