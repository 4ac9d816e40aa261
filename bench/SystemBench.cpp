// Costs of the system services: one worker-pool batch on parked threads, a notify to a
// key's listeners, and the liveness check of a notifier address.

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <vector>

#include "CUpdateNotifier.h"
#include "CWorkerThreadPool.h"
#include "CZunMemAllocator.h"

using namespace zun;

namespace {

class CountJob : public CWorkerThread {
public:
  explicit CountJob(std::atomic<int64_t>& counter) : m_counter(counter) {}
  CError* run() override {
    m_counter.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }

private:
  std::atomic<int64_t>& m_counter;
};

class CountListener : public CUpdateListener {
public:
  ~CountListener() override { detach(); }
  void onUpdate(const void*) override { ++calls; }
  int64_t calls = 0;
};

// A batch of state.range(0) jobs: add, start, wait, destroy. After the first batch the
// threads come from the idle list, so this is the cost of waking and collecting them.
void BM_WorkerPoolBatch(benchmark::State& state) {
  std::atomic<int64_t> counter{0};
  const int jobs = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CWorkerThreadPool pool;
    for (int i = 0; i < jobs; ++i) {
      if (CError* err = pool.addJob(poolNew<CountJob>(counter))) CError::free(err);
    }
    for (CPersistentThread* w : pool.workers()) w->startJob();
    if (CError* err = pool.waitAll(true)) CError::free(err);
  }
  CWorkerThreadPool::releaseIdleThreads();
  state.counters["jobs"] = static_cast<double>(counter.load());
}
BENCHMARK(BM_WorkerPoolBatch)->Arg(1)->Arg(3)->Arg(7)->UseRealTime();

// One notify reaching state.range(0) listeners of a key, among 16 other keys.
void BM_Notify(benchmark::State& state) {
  CUpdateNotifier notifier;
  std::vector<std::unique_ptr<CountListener>> listeners;
  for (int k = 0; k < 16; ++k) {
    for (int i = 0; i < state.range(0); ++i) {
      listeners.push_back(std::make_unique<CountListener>());
      listeners.back()->attach(&notifier, reinterpret_cast<const void*>(intptr_t(k)));
    }
  }
  const CUpdateData data{0, 7};
  for (auto _ : state) notifier.notify(&data);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Notify)->Arg(1)->Arg(8);

// Liveness check: hash of the address and a look-up in its stripe under its mutex.
void BM_IsAlive(benchmark::State& state) {
  std::vector<std::unique_ptr<CUpdateNotifier>> notifiers;
  for (int i = 0; i < 256; ++i) notifiers.push_back(std::make_unique<CUpdateNotifier>());
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CUpdateNotifier::isAlive(notifiers[i++ & 255].get()));
  }
}
BENCHMARK(BM_IsAlive);

}  // namespace

BENCHMARK_MAIN();
