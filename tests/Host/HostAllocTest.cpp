// The render thread takes nothing from the system allocator, waits on no lock, does not
// yield, sleep or write: those calls are counted on the rendering thread (RenderCounters)
// around steady-state render calls and around the render calls that follow structural
// changes (algorithm, oversampling, linear-phase oversampling, presets, state), made
// between blocks or from another thread while the blocks render. The counting is off in
// sanitized builds (ZUN_SANITIZED_TESTS), whose runtimes own the allocator.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "support/EditorChurn.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace {

using HostAlloc = HostSuite;

void expectNothingCounted() {
  const RenderCounts n = renderCounts();
  EXPECT_EQ(n.allocs, 0);
  EXPECT_EQ(n.locks, 0);
  EXPECT_EQ(n.waits, 0);
  EXPECT_EQ(n.yields, 0);
  EXPECT_EQ(n.sleeps, 0);
  EXPECT_EQ(n.writes, 0);
  if (n.total() > 0) printFirstCountedStack();
}

TEST_P(HostAlloc, SteadyStateRenderAllocatesNothingAndTakesNoBlockingLock) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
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
    resetRenderCounts();
    for (int i = 0; i < 64; ++i) {
      CError* e = nullptr;
      {
        CountingScope counted;
        e = unit.render(ip, op, k.block);
      }
      ASSERT_EQ(e, nullptr);
    }
    expectNothingCounted();
  }
}

void expectBuildsDone(const ComponentCase& c) {
  ASSERT_TRUE(hosttest::waitForBuilds(c.path));
}

// Renders blocks on this thread, counting.
void renderCounted(zun::CHostUnit& unit, const float* const* in, float* const* out, UInt32 block,
                   int blocks) {
  for (int i = 0; i < blocks; ++i) {
    CError* e = nullptr;
    {
      CountingScope counted;
      e = unit.render(in, out, block);
    }
    ASSERT_EQ(e, nullptr) << errorText(e);
  }
}

TEST_P(HostAlloc, RenderAfterStructuralChangesAllocatesNothingAndTakesNoBlockingLock) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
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
    CError* e = contrastingState(unit, state);
    ASSERT_EQ(e, nullptr) << errorText(e);
    expectBuildsDone(GetParam());
    for (int i = 0; i < 8; ++i) ASSERT_EQ(unit.render(ip, op, block), nullptr);
  }
  const std::vector<Change> changes = structuralChanges(unit, state);
  ASSERT_FALSE(changes.empty());

  // Between blocks: the blocks right after the change, then the ones that install what
  // the builder made and those that follow.
  for (const Change& c : changes) {
    SCOPED_TRACE(c.label);
    resetRenderCounts();
    CError* e = c.apply(unit);
    ASSERT_EQ(e, nullptr) << errorText(e);
    renderCounted(unit, ip, op, block, 2);
    for (int round = 0; round < 3; ++round) {
      expectBuildsDone(GetParam());
      renderCounted(unit, ip, op, block, 2);
    }
    expectNothingCounted();
    for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));
  }

  // From another thread while blocks render.
  resetRenderCounts();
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
    expectBuildsDone(GetParam());
    renderCounted(unit, ip, op, block, 2);
  }
  EXPECT_EQ(errors.load(), 0);
  expectNothingCounted();
}

TEST(HostAllocCounter, SeesEveryKindOfCallOnTheCountingThread) {
  if (!counting()) GTEST_SKIP() << "the sanitizers own the allocator";
  pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cv = PTHREAD_COND_INITIALIZER;
  timespec past{0, 0};
  timespec none{0, 0};
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  struct Case {
    const char* label;
    std::function<void()> call;
    long RenderCounts::*kind;
  };
  const Case cases[] = {
      {"malloc",
       [] {
         void* volatile p = malloc(100);
         free(p);
       },
       &RenderCounts::allocs},
      {"new",
       [] {
         std::vector<int>* volatile v = new std::vector<int>(3);
         delete v;
       },
       &RenderCounts::allocs},
      {"mutex", [&] { pthread_mutex_lock(&m); pthread_mutex_unlock(&m); }, &RenderCounts::locks},
      {"condition", [&] { pthread_cond_timedwait(&cv, &m, &past); }, &RenderCounts::waits},
      {"yield", [] { sched_yield(); }, &RenderCounts::yields},
      {"sleep", [&] { nanosleep(&none, nullptr); }, &RenderCounts::sleeps},
      {"this_thread yield", [] { std::this_thread::yield(); }, &RenderCounts::yields},
      {"write", [&] { (void)!write(fds[1], "x", 1); }, &RenderCounts::writes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const bool condition = c.kind == &RenderCounts::waits;
    if (condition) pthread_mutex_lock(&m);
    resetRenderCounts();
    {
      CountingScope counted;
      c.call();
    }
    const RenderCounts n = renderCounts();
    if (condition) pthread_mutex_unlock(&m);
    EXPECT_GE(n.*c.kind, 1);
    EXPECT_EQ(n.total(), n.*c.kind);
    // The first one kept its stack for the report.
    EXPECT_NE(firstCountedKind(), nullptr);
    // Calls outside the scope are not counted.
    resetRenderCounts();
    if (condition) pthread_mutex_lock(&m);
    c.call();
    if (condition) pthread_mutex_unlock(&m);
    EXPECT_EQ(renderCounts().total(), 0);
    EXPECT_EQ(firstCountedKind(), nullptr);
  }
  close(fds[0]);
  close(fds[1]);

  // Calls made inside a loaded component are seen too.
  std::string why;
  AudioComponent c = loadComponent(suiteComponents()[0], zun::EHostEntry::factory, why);
  ASSERT_NE(c, nullptr) << why;
  zun::CHostUnit unit;
  ASSERT_EQ(unit.open(c), nullptr);
  std::vector<std::string> names;
  names.reserve(16);
  resetRenderCounts();
  CError* e = nullptr;
  {
    CountingScope counted;
    e = unit.presets(names);
  }
  ASSERT_EQ(e, nullptr);
  EXPECT_GT(renderCounts().allocs, 0);
}

INSTANTIATE_TEST_SUITE_P(Components, HostAlloc, testing::ValuesIn(suiteComponents()), caseName);

}  // namespace
}  // namespace hosttest
