// The render thread takes nothing from the system allocator and waits on no lock: the
// allocator and the blocking lock calls are wrapped in this executable and counted on the
// rendering thread around steady-state render calls.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>

#include "support/HostSuite.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ZUN_SANITIZED_TESTS)
#define ZUN_COUNT_ALLOCATIONS 0
#else
#define ZUN_COUNT_ALLOCATIONS 1
#endif

namespace {
thread_local bool t_counting = false;
std::atomic<long> g_allocs{0};
std::atomic<long> g_locks{0};
}  // namespace

#if ZUN_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
  if (t_counting) ++g_allocs;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  if (t_counting) ++g_allocs;
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  if (t_counting) ++g_allocs;
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t a, size_t n) {
  if (t_counting) ++g_allocs;
  return __libc_memalign(a, n);
}

// Blocking lock calls go on to the C library's own.
using LockFn = int (*)(pthread_mutex_t*);
using RwLockFn = int (*)(pthread_rwlock_t*);
LockFn g_mutexLock = nullptr;
RwLockFn g_readLock = nullptr;
RwLockFn g_writeLock = nullptr;

int pthread_mutex_lock(pthread_mutex_t* m) {
  if (t_counting) ++g_locks;
  return g_mutexLock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  if (t_counting) ++g_locks;
  return g_readLock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  if (t_counting) ++g_locks;
  return g_writeLock(l);
}
}

namespace {
// Resolved before main, while only one thread runs.
const bool g_locksResolved = [] {
  g_mutexLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  g_readLock = reinterpret_cast<RwLockFn>(dlsym(RTLD_NEXT, "pthread_rwlock_rdlock"));
  g_writeLock = reinterpret_cast<RwLockFn>(dlsym(RTLD_NEXT, "pthread_rwlock_wrlock"));
  return g_mutexLock && g_readLock && g_writeLock;
}();
}  // namespace
#endif

namespace hosttest {
namespace {

using HostAlloc = HostSuite;

TEST_P(HostAlloc, SteadyStateRenderAllocatesNothingAndTakesNoBlockingLock) {
  if (!ZUN_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers own the allocator";
  struct Case {
    double rate;
    UInt32 block;
  };
  const Case cases[] = {{44100, 64}, {48000, 512}, {96000, 1024}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.rate << " Hz, block " << k.block);
    zun::CHostUnit unit;
    openUnit(unit, k.rate, 2, k.block);
    const Planes in = makeSignal(Signal::noise, 2, k.block, k.rate);
    Planes out(2, std::vector<float>(k.block));
    const float* ip[2] = {in[0].data(), in[1].data()};
    float* op[2] = {out[0].data(), out[1].data()};
    // Warm-up blocks may set up what rendering needs.
    for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, k.block), nullptr);
    g_allocs = 0;
    g_locks = 0;
    for (int i = 0; i < 64; ++i) {
      t_counting = true;
      CError* e = unit.render(ip, op, k.block);
      t_counting = false;
      ASSERT_EQ(e, nullptr);
    }
    EXPECT_EQ(g_allocs.load(), 0);
    EXPECT_EQ(g_locks.load(), 0);
  }
}

TEST(HostAllocCounter, SeesAllocationsAndLocksOnTheCountingThread) {
  if (!ZUN_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers own the allocator";
  g_allocs = 0;
  g_locks = 0;
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  t_counting = true;
  void* volatile p = malloc(100);
  pthread_mutex_lock(&m);
  t_counting = false;
  pthread_mutex_unlock(&m);
  free(p);
  EXPECT_EQ(g_allocs.load(), 1);
  EXPECT_EQ(g_locks.load(), 1);

  // Calls made inside a loaded component are seen too.
  std::string why;
  AudioComponent c = loadComponent(suiteComponents()[0], zun::EHostEntry::factory, why);
  ASSERT_NE(c, nullptr) << why;
  zun::CHostUnit unit;
  ASSERT_EQ(unit.open(c), nullptr);
  std::vector<std::string> names;
  names.reserve(16);
  g_allocs = 0;
  t_counting = true;
  CError* e = unit.presets(names);
  t_counting = false;
  ASSERT_EQ(e, nullptr);
  EXPECT_GT(g_allocs.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Components, HostAlloc, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace
}  // namespace hosttest
