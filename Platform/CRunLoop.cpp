#include "CRunLoop.h"

#include "ClockNsec.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

struct CRunLoop::Timer {
  double due;
  double interval;
  void (*proc)(Timer*, void*);
  void* userData;
  Timer* next;
  CRunLoop* loop;
};

namespace {

// The loops of live threads, guarded by one mutex.
pthread_mutex_t g_loopsMutex = PTHREAD_MUTEX_INITIALIZER;
struct LoopEntry {
  pthread_t thread;
  CRunLoop* loop;
};
LoopEntry* g_loops = nullptr;
int g_loopCount = 0;
int g_loopCapacity = 0;

std::atomic<CRunLoop*> g_mainLoop{nullptr};

}  // namespace

// The thread's reference to its loop, dropped when the thread ends (for the main
// thread: at exit, before the static destructors).
struct CRunLoopHolder {
  CRunLoop* loop = nullptr;
  ~CRunLoopHolder() {
    if (!loop) return;
    loop->threadEnded();
    loop->release();
  }
};

namespace {
thread_local CRunLoopHolder t_loop;
}  // namespace

CRunLoop::CRunLoop() : m_thread(pthread_self()) {
  pthread_mutex_init(&m_mutex, nullptr);
  pthread_mutex_lock(&g_loopsMutex);
  if (g_loopCount == g_loopCapacity) {
    g_loopCapacity = g_loopCapacity * 2 + 4;
    g_loops = static_cast<LoopEntry*>(realloc(g_loops, sizeof(LoopEntry) * g_loopCapacity));
  }
  g_loops[g_loopCount++] = LoopEntry{m_thread, this};
  pthread_mutex_unlock(&g_loopsMutex);
}

void CRunLoop::threadEnded() {
  pthread_mutex_lock(&g_loopsMutex);
  for (int i = 0; i < g_loopCount; ++i) {
    if (g_loops[i].loop == this) {
      g_loops[i] = g_loops[--g_loopCount];
      break;
    }
  }
  pthread_mutex_unlock(&g_loopsMutex);
  CRunLoop* self = this;
  g_mainLoop.compare_exchange_strong(self, nullptr);
}

void CRunLoop::retain() {
  m_refs.fetch_add(1, std::memory_order_relaxed);
}

void CRunLoop::release() {
  if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

CRunLoop::~CRunLoop() {
  while (m_timers) {
    Timer* next = m_timers->next;
    delete m_timers;
    m_timers = next;
  }
  free(m_calls);
  pthread_mutex_destroy(&m_mutex);
}

CRunLoop* CRunLoop::current() {
  if (!t_loop.loop) t_loop.loop = new CRunLoop();
  return t_loop.loop;
}

bool CRunLoop::performOnThread(pthread_t thread, Call call, void* target, int32_t arg) {
  pthread_mutex_lock(&g_loopsMutex);
  CRunLoop* loop = nullptr;
  for (int i = 0; i < g_loopCount; ++i)
    if (pthread_equal(g_loops[i].thread, thread)) loop = g_loops[i].loop;
  if (loop) {
    // Queued under the registry mutex so that the loop cannot go away meanwhile.
    pthread_mutex_lock(&loop->m_mutex);
    if (loop->m_count == loop->m_capacity) {
      loop->m_capacity = loop->m_capacity * 2 + 8;
      loop->m_calls =
          static_cast<Pending*>(realloc(loop->m_calls, sizeof(Pending) * loop->m_capacity));
    }
    loop->m_calls[loop->m_count++] = Pending{call, target, arg};
    pthread_mutex_unlock(&loop->m_mutex);
  }
  pthread_mutex_unlock(&g_loopsMutex);
  return loop != nullptr;
}

int CRunLoop::runPending() {
  pthread_mutex_lock(&m_mutex);
  const int n = m_count;
  Pending* batch = nullptr;
  if (n > 0) {
    batch = static_cast<Pending*>(malloc(sizeof(Pending) * n));
    memcpy(batch, m_calls, sizeof(Pending) * n);
    m_count = 0;
  }
  pthread_mutex_unlock(&m_mutex);
  for (int i = 0; i < n; ++i) batch[i].call(batch[i].target, batch[i].arg);
  free(batch);
  return n;
}

int CRunLoop::pendingCount() {
  pthread_mutex_lock(&m_mutex);
  const int n = m_count;
  pthread_mutex_unlock(&m_mutex);
  return n;
}

CRunLoop::Timer* CRunLoop::installTimer(double firstFire, double interval,
                                        void (*proc)(Timer*, void*), void* userData) {
  Timer* timer = new Timer{m_now + firstFire, interval, proc, userData, m_timers, this};
  m_timers = timer;
  retain();
  return timer;
}

bool CRunLoop::removeTimer(Timer* timer) {
  for (Timer** link = &m_timers; *link; link = &(*link)->next) {
    if (*link == timer) {
      *link = timer->next;
      delete timer;
      // May be the last reference (the thread has ended): nothing of this loop after it.
      release();
      return true;
    }
  }
  return false;
}

int CRunLoop::timerCount() const {
  int n = 0;
  for (Timer* t = m_timers; t; t = t->next) ++n;
  return n;
}

void CRunLoop::advanceClock(double seconds) {
  const double end = m_now + seconds;
  for (;;) {
    // The earliest due timer; a callback may install or remove timers, so search anew.
    Timer* earliest = nullptr;
    for (Timer* t = m_timers; t; t = t->next)
      if (t->due <= end && (!earliest || t->due < earliest->due)) earliest = t;
    if (!earliest) break;
    clock_nsec_override_advance(earliest->due - m_now);
    m_now = earliest->due;
    earliest->due += earliest->interval > 0 ? earliest->interval : 1e300;
    earliest->proc(earliest, earliest->userData);
  }
  clock_nsec_override_advance(end - m_now);
  m_now = end;
}

EventLoopRef GetMainEventLoop() {
  return g_mainLoop.load();
}
void SetMainEventLoop(EventLoopRef loop) {
  g_mainLoop.store(loop);
}

OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval firstFire,
                               EventTimerInterval interval, EventLoopTimerUPP proc, void* userData,
                               EventLoopTimerRef* outTimer) {
  if (!loop || !proc || !outTimer || firstFire < 0 || interval < 0) return kEventLoopParamErr;
  *outTimer = loop->installTimer(firstFire, interval, proc, userData);
  return 0;
}

OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer) {
  if (!timer) return kEventLoopParamErr;
  return timer->loop->removeTimer(timer) ? 0 : kEventLoopParamErr;
}

extern "C" CRunLoop* CFRunLoopGetMain() {
  CRunLoop* loop = g_mainLoop.load();
  if (loop) return loop;
  CRunLoop* mine = CRunLoop::current();
  CRunLoop* expected = nullptr;
  return g_mainLoop.compare_exchange_strong(expected, mine) ? mine : expected;
}

extern "C" int32_t CFRunLoopRunInMode(CFStringRef, double seconds, unsigned char) {
  CRunLoop* loop = CFRunLoopGetMain();
  loop->runPending();
  if (seconds > 0) loop->advanceClock(seconds);
  loop->runPending();
  return kCFRunLoopRunTimedOut;
}

extern "C" void CFRunLoopStandInHandClock(uint64_t startNsec) {
  if (clock_nsec_override_active()) return;
  clock_nsec_override_begin(startNsec ? startNsec : clock_gettime_nsec_np(CLOCK_UPTIME_RAW));
}
