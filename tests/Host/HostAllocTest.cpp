// The render thread takes nothing from the system allocator and waits on no lock: the
// allocator and the blocking lock calls are wrapped in this executable and counted on the
// rendering thread around steady-state render calls and around the render calls that
// follow structural changes (algorithm, oversampling, linear-phase oversampling, presets,
// state), made between blocks or from another thread while the blocks render.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>

#include "support/EditorChurn.h"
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
using CondWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*);
using CondTimedWaitFn = int (*)(pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
LockFn g_mutexLock = nullptr;
RwLockFn g_readLock = nullptr;
RwLockFn g_writeLock = nullptr;
CondWaitFn g_condWait = nullptr;
CondTimedWaitFn g_condTimedWait = nullptr;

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
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m) {
  if (t_counting) ++g_locks;
  return g_condWait(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t) {
  if (t_counting) ++g_locks;
  return g_condTimedWait(c, m, t);
}
}

namespace {
// Resolved before main, while only one thread runs.
const bool g_locksResolved = [] {
  g_mutexLock = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  g_readLock = reinterpret_cast<RwLockFn>(dlsym(RTLD_NEXT, "pthread_rwlock_rdlock"));
  g_writeLock = reinterpret_cast<RwLockFn>(dlsym(RTLD_NEXT, "pthread_rwlock_wrlock"));
  // The versioned condition calls: the unversioned symbol may name the old ones.
  g_condWait = reinterpret_cast<CondWaitFn>(dlvsym(RTLD_NEXT, "pthread_cond_wait", "GLIBC_2.3.2"));
  g_condTimedWait = reinterpret_cast<CondTimedWaitFn>(
      dlvsym(RTLD_NEXT, "pthread_cond_timedwait", "GLIBC_2.3.2"));
  if (!g_condWait)
    g_condWait = reinterpret_cast<CondWaitFn>(dlsym(RTLD_NEXT, "pthread_cond_wait"));
  if (!g_condTimedWait)
    g_condTimedWait =
        reinterpret_cast<CondTimedWaitFn>(dlsym(RTLD_NEXT, "pthread_cond_timedwait"));
  return g_mutexLock && g_readLock && g_writeLock && g_condWait && g_condTimedWait;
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

// Blocks until the component's builder has made and destroyed everything asked of it, so
// that the next render call installs what a change asked for.
void waitForBuilds(const ComponentCase& c) {
  void* lib = dlopen(c.path, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(lib, nullptr);
  using WaitFn = void (*)();
  auto wait = reinterpret_cast<WaitFn>(dlsym(lib, "_ZN3zun13CAudioBuilder14waitSharedIdleEv"));
  ASSERT_NE(wait, nullptr);
  wait();
  dlclose(lib);
}

// One structural change through the host's calls.
struct Change {
  const char* label;
  std::function<CError*(zun::CHostUnit&)> apply;
};

std::vector<Change> structuralChanges(zun::CHostUnit& unit, const std::vector<uint8_t>& state) {
  zun::SHostParam algo, over;
  EXPECT_TRUE(unit.findParameter("Algorit", algo));
  EXPECT_TRUE(unit.findParameter("Oversmp", over));
  const auto set = [](AudioUnitParameterID id, float v) {
    return [id, v](zun::CHostUnit& u) { return u.setParameter(id, v); };
  };
  // Linear-phase oversampling is an editor's setting, not a host parameter.
  const auto linearPhase = [](double on) {
    return [on](zun::CHostUnit& u) -> CError* {
      const OSStatus s = editorSetValue(u, "plugin.modMain.lp-oversampling-enable", on);
      return s == noErr ? nullptr
                        : CError::make(nullptr, zun::CString("HostAllocTest"), __LINE__,
                                       zun::CString(), zun::CString("editor change refused"));
    };
  };
  return {
      {"algorithm Precise", set(algo.id, 1)},
      {"oversampling 8X", set(over.id, 4)},
      {"linear phase on", linearPhase(1)},
      {"algorithm Precise B", set(algo.id, 3)},
      {"oversampling 2X", set(over.id, 2)},
      {"oversampling 4X", set(over.id, 3)},
      {"linear phase off", linearPhase(0)},
      {"algorithm Legacy", set(algo.id, 0)},
      {"oversampling 1X", set(over.id, 1)},
      {"preset Mix Bus Punch", [](zun::CHostUnit& u) { return u.applyPreset("Mix Bus Punch"); }},
      {"preset Legacy Drums", [](zun::CHostUnit& u) { return u.applyPreset("Legacy Drums"); }},
      {"state", [state](zun::CHostUnit& u) { return u.loadState(state); }},
      {"oversampling 8X again", set(over.id, 4)},
      {"algorithm Precise U", set(algo.id, 2)},
  };
}

// Renders blocks on this thread, counting.
void renderCounted(zun::CHostUnit& unit, const float* const* in, float* const* out, UInt32 block,
                   int blocks) {
  for (int i = 0; i < blocks; ++i) {
    t_counting = true;
    CError* e = unit.render(in, out, block);
    t_counting = false;
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
}

TEST_P(HostAlloc, RenderAfterStructuralChangesAllocatesNothingAndTakesNoBlockingLock) {
  if (!ZUN_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers own the allocator";
  if (!GetParam().product) GTEST_SKIP() << "the test component has no structure to change";
  const UInt32 block = 256;
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, block);
  const Planes in = makeSignal(Signal::noise, 2, block, 48000);
  Planes out(2, std::vector<float>(block));
  const float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {out[0].data(), out[1].data()};
  for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, block), nullptr);
  std::vector<uint8_t> state;
  {
    // A state with another algorithm and oversampling than the presets leave.
    zun::SHostParam algo, over;
    ASSERT_TRUE(unit.findParameter("Algorit", algo));
    ASSERT_TRUE(unit.findParameter("Oversmp", over));
    ASSERT_EQ(unit.setParameter(algo.id, 3), nullptr);
    ASSERT_EQ(unit.setParameter(over.id, 3), nullptr);
    ASSERT_EQ(unit.saveState(state), nullptr);
    ASSERT_EQ(unit.applyPreset("Default"), nullptr);
    waitForBuilds(GetParam());
    for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, block), nullptr);
  }
  const std::vector<Change> changes = structuralChanges(unit, state);

  // Between blocks: the blocks right after the change, then the ones that install what
  // the builder made and those that follow.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.label);
    g_allocs = 0;
    g_locks = 0;
    CError* e = c.apply(unit);
    ASSERT_EQ(e, nullptr) << errorText(e);
    renderCounted(unit, ip, op, block, 2);
    for (int round = 0; round < 3; ++round) {
      waitForBuilds(GetParam());
      renderCounted(unit, ip, op, block, 2);
    }
    EXPECT_EQ(g_allocs.load(), 0);
    EXPECT_EQ(g_locks.load(), 0);
    for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));
  }

  // From another thread while blocks render.
  g_allocs = 0;
  g_locks = 0;
  std::atomic<bool> stop{false};
  std::atomic<int> errors{0};
  std::thread changer([&] {
    for (int round = 0; !stop.load() || round < int(changes.size()); ++round) {
      if (CError* e = changes[size_t(round) % changes.size()].apply(unit)) {
        ++errors;
        CError::free(e);
      }
    }
  });
  for (int i = 0; i < 200; ++i) renderCounted(unit, ip, op, block, 1);
  stop = true;
  changer.join();
  for (int round = 0; round < 3; ++round) {
    waitForBuilds(GetParam());
    renderCounted(unit, ip, op, block, 2);
  }
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(g_allocs.load(), 0);
  EXPECT_EQ(g_locks.load(), 0);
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
  // A condition wait counts too.
  pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
  timespec past{0, 0};
  g_locks = 0;
  pthread_mutex_lock(&m);
  t_counting = true;
  pthread_cond_timedwait(&cv, &m, &past);
  t_counting = false;
  pthread_mutex_unlock(&m);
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
