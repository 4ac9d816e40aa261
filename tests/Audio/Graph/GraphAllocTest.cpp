// Steady-state rendering takes nothing from the system allocator: every block comes from
// the instance's pool. The system allocator is wrapped in this executable to count calls.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <vector>

#include "CAudioParam.h"
#include "support/GraphFixture.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ZUN_SANITIZED_TESTS)
#define ZUN_COUNT_ALLOCATIONS 0
#else
#define ZUN_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_calls{0};
}  // namespace

#if ZUN_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) ++g_calls;
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  if (g_counting.load(std::memory_order_relaxed)) ++g_calls;
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) ++g_calls;
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t a, size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) ++g_calls;
  return __libc_memalign(a, n);
}
}
#endif

namespace zun::test {
namespace {

using GraphAlloc = GraphDescription;

TEST_F(GraphAlloc, SteadyStateChunksAllocateNothingFromTheSystem) {
  if (!ZUN_COUNT_ALLOCATIONS) GTEST_SKIP() << "the sanitizers own the allocator";
  ASSERT_EQ(s_loadError, nullptr) << str(CError::getText(s_loadError));
  struct Case {
    const char* def;
    int channels;
    const char* param;  // set to 3 before the warm-up, or null
  };
  const Case cases[] = {{"modMain", 2, nullptr},
                        {"chainXYZ", 2, nullptr},
                        {"stackLat", 3, "plugin.modMain.size"},
                        {"mb3", 1, nullptr},
                        {"smoothGain", 2, nullptr}};
  // The wrapper counts what it should.
  g_calls = 0;
  g_counting = true;
  void* probe = std::malloc(24);
  g_counting = false;
  std::free(probe);
  ASSERT_EQ(g_calls.load(), 1);

  const int sizes[] = {512, 1, 17, 333, 512, 64};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.def);
    GraphDriver d;
    ASSERT_EQ(d.build(def(c.def).c_str()), nullptr);
    const uint32_t groups[3] = {0, 1, 0};
    ASSERT_EQ(d.setInputFormat(c.channels, groups), nullptr);
    if (c.param) d.collector()->acquireParam(CString(c.param))->setValue(0, nullptr, nullptr, 3.0);
    std::vector<std::vector<double>> in(3, std::vector<double>(512, 0.25)),
        out(3, std::vector<double>(512));
    const double* pin[3] = {in[0].data(), in[1].data(), in[2].data()};
    double* pout[3] = {out[0].data(), out[1].data(), out[2].data()};
    for (int warm = 0; warm < 40; ++warm) d.renderChunk(pin, pout, sizes[warm % 6]);
    g_calls = 0;
    g_counting = true;
    for (int chunk = 0; chunk < 300; ++chunk) d.renderChunk(pin, pout, sizes[chunk % 6]);
    g_counting = false;
    EXPECT_EQ(g_calls.load(), 0);
  }
}

}  // namespace
}  // namespace zun::test
