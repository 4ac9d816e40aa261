#include "RenderCounters.h"

#include <dlfcn.h>
#include <errno.h>
#include <execinfo.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdlib.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ZUN_SANITIZED_TESTS)
#define ZUN_WRAP_CALLS 0
#else
#define ZUN_WRAP_CALLS 1
#endif

namespace {
thread_local bool t_counting = false;
std::atomic<long> g_allocs{0}, g_locks{0}, g_waits{0}, g_yields{0}, g_sleeps{0}, g_writes{0};
std::atomic<int> g_stacksLeft{-1};

// The stack of the first counted call since the last reset, taken into memory set aside
// here (a rare call under load must be caught where it happens, without printing on the
// render thread) and printed by the test after the run.
constexpr int kFirstFrames = 48;
void* g_firstFrames[kFirstFrames];
int g_firstDepth = 0;
const char* g_firstWhat = nullptr;
std::atomic<bool> g_firstTaken{false};

// The unwinder loads its library (which allocates) at the first backtrace: done once at
// start-up, before any thread counts.
const bool g_unwinderLoaded = [] {
  void* frame[1];
  return backtrace(frame, 1) >= 0;
}();

int stacksLeft() {
  int left = g_stacksLeft.load(std::memory_order_relaxed);
  if (left < 0) {
    const char* v = getenv("ZUN_RT_STACKS");
    left = v && *v == '1' ? 8 : 0;
    g_stacksLeft.store(left, std::memory_order_relaxed);
  }
  return left;
}

// Counts one call of the kind when this thread counts; prints its stack while stacks are
// asked for. The printing itself is not counted.
inline bool count(std::atomic<long>& counter, const char* what) {
  if (!t_counting) return false;
  ++counter;
  if (!g_firstTaken.exchange(true, std::memory_order_acq_rel)) {
    t_counting = false;
    g_firstWhat = what;
    g_firstDepth = backtrace(g_firstFrames, kFirstFrames);
    t_counting = true;
  }
  if (stacksLeft() > 0 && g_stacksLeft.fetch_sub(1) > 0) {
    t_counting = false;
    void* frames[48];
    const int n = backtrace(frames, 48);
    char line[96];
    const int len = snprintf(line, sizeof line, "--- render thread: %s\n", what);
    if (len > 0) (void)!::syscall(1, 2, line, size_t(len));  // not through the wrapped write
    backtrace_symbols_fd(frames, n, 2);
    t_counting = true;
  }
  return true;
}
}  // namespace

#if ZUN_WRAP_CALLS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
  count(g_allocs, "malloc");
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  count(g_allocs, "calloc");
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  count(g_allocs, "realloc");
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t a, size_t n) {
  count(g_allocs, "aligned_alloc");
  return __libc_memalign(a, n);
}
void* memalign(size_t a, size_t n) {
  count(g_allocs, "memalign");
  return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
  count(g_allocs, "posix_memalign");
  if (a < sizeof(void*) || (a & (a - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(a, n);
  if (!p && n) return ENOMEM;
  *out = p;
  return 0;
}
}

namespace {
// The C library's own call, looked up at its first use (a lookup may itself allocate or
// lock; the counting thread counts that as the call's).
template <typename Fn>
Fn real(std::atomic<Fn>& slot, const char* name, const char* version = nullptr) {
  Fn f = slot.load(std::memory_order_acquire);
  if (f) return f;
  void* found = version ? dlvsym(RTLD_NEXT, name, version) : nullptr;
  if (!found) found = dlsym(RTLD_NEXT, name);
  if (!found) abort();
  f = reinterpret_cast<Fn>(found);
  slot.store(f, std::memory_order_release);
  return f;
}
#define ZUN_REAL(type, name, ...)                  \
  ([]() -> type {                                  \
    static std::atomic<type> slot{nullptr};        \
    return real<type>(slot, name, ##__VA_ARGS__);  \
  }())

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
using SpinFn = int (*)(pthread_spinlock_t*);
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*);
using SemFn = int (*)(sem_t*);
using SemTimedFn = int (*)(sem_t*, const timespec*);
using YieldFn = int (*)();
using NanoFn = int (*)(const timespec*, timespec*);
using ClockNanoFn = int (*)(clockid_t, int, const timespec*, timespec*);
using UsleepFn = int (*)(useconds_t);
using SleepFn = unsigned (*)(unsigned);
using WriteFn = ssize_t (*)(int, const void*, size_t);
using WritevFn = ssize_t (*)(int, const iovec*, int);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
}  // namespace

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  count(g_locks, "pthread_mutex_lock");
  return ZUN_REAL(MutexFn, "pthread_mutex_lock")(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  count(g_locks, "pthread_rwlock_rdlock");
  return ZUN_REAL(RwFn, "pthread_rwlock_rdlock")(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  count(g_locks, "pthread_rwlock_wrlock");
  return ZUN_REAL(RwFn, "pthread_rwlock_wrlock")(l);
}
int pthread_spin_lock(pthread_spinlock_t* l) {
  count(g_locks, "pthread_spin_lock");
  return ZUN_REAL(SpinFn, "pthread_spin_lock")(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  count(g_waits, "pthread_cond_wait");
  return ZUN_REAL(CondWaitFn, "pthread_cond_wait", "GLIBC_2.3.2")(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const timespec* t) {
  count(g_waits, "pthread_cond_timedwait");
  return ZUN_REAL(CondTimedFn, "pthread_cond_timedwait", "GLIBC_2.3.2")(c, m, t);
}
int sem_wait(sem_t* s) {
  count(g_waits, "sem_wait");
  return ZUN_REAL(SemFn, "sem_wait")(s);
}
int sem_timedwait(sem_t* s, const timespec* t) {
  count(g_waits, "sem_timedwait");
  return ZUN_REAL(SemTimedFn, "sem_timedwait")(s, t);
}
int sched_yield() noexcept {
  count(g_yields, "sched_yield");
  return ZUN_REAL(YieldFn, "sched_yield")();
}
int nanosleep(const timespec* t, timespec* rest) {
  count(g_sleeps, "nanosleep");
  return ZUN_REAL(NanoFn, "nanosleep")(t, rest);
}
int clock_nanosleep(clockid_t c, int flags, const timespec* t, timespec* rest) {
  count(g_sleeps, "clock_nanosleep");
  return ZUN_REAL(ClockNanoFn, "clock_nanosleep")(c, flags, t, rest);
}
int usleep(useconds_t us) {
  count(g_sleeps, "usleep");
  return ZUN_REAL(UsleepFn, "usleep")(us);
}
unsigned sleep(unsigned s) {
  count(g_sleeps, "sleep");
  return ZUN_REAL(SleepFn, "sleep")(s);
}
ssize_t write(int fd, const void* data, size_t n) {
  count(g_writes, "write");
  return ZUN_REAL(WriteFn, "write")(fd, data, n);
}
ssize_t writev(int fd, const iovec* v, int n) {
  count(g_writes, "writev");
  return ZUN_REAL(WritevFn, "writev")(fd, v, n);
}
ssize_t pwrite(int fd, const void* data, size_t n, off_t at) {
  count(g_writes, "pwrite");
  return ZUN_REAL(PwriteFn, "pwrite")(fd, data, n, at);
}
}
#endif

namespace hosttest {

bool counting() {
  return ZUN_WRAP_CALLS != 0;
}

void resetRenderCounts() {
  for (auto* c : {&g_allocs, &g_locks, &g_waits, &g_yields, &g_sleeps, &g_writes}) c->store(0);
  g_firstDepth = 0;
  g_firstWhat = nullptr;
  g_firstTaken.store(false, std::memory_order_release);
}

const char* firstCountedKind() {
  return g_firstTaken.load(std::memory_order_acquire) ? g_firstWhat : nullptr;
}

void printFirstCountedStack() {
  if (!firstCountedKind()) return;
  std::fprintf(stderr, "--- first counted call on the render thread: %s\n", g_firstWhat);
  std::fflush(stderr);
  backtrace_symbols_fd(g_firstFrames, g_firstDepth, 2);
}

RenderCounts renderCounts() {
  RenderCounts r;
  r.allocs = g_allocs.load();
  r.locks = g_locks.load();
  r.waits = g_waits.load();
  r.yields = g_yields.load();
  r.sleeps = g_sleeps.load();
  r.writes = g_writes.load();
  return r;
}

void expectNothingCountedSinceReset(const std::string& where) {
  SCOPED_TRACE(where);
  const RenderCounts n = renderCounts();
  EXPECT_EQ(n.allocs, 0) << "system allocator calls";
  EXPECT_EQ(n.locks, 0) << "blocking lock calls";
  EXPECT_EQ(n.waits, 0) << "condition or semaphore waits";
  EXPECT_EQ(n.yields, 0) << "yields";
  EXPECT_EQ(n.sleeps, 0) << "sleeps";
  EXPECT_EQ(n.writes, 0) << "writes";
  if (n.total() > 0) printFirstCountedStack();
  resetRenderCounts();
}

CountingScope::CountingScope() : m_was(t_counting) {
  t_counting = true;
}

CountingScope::~CountingScope() {
  t_counting = m_was;
}

}  // namespace hosttest
