// The audio graph's per-block costs: a pooled block, a delay line over one chunk, and a
// process's input preparation combining and aligning its links.

#include <benchmark/benchmark.h>

#include <vector>

#include "CAudioBuffer.h"
#include "CAudioProcessBase.h"
#include "CDSPModDelay.h"

namespace zun {
namespace {

void BM_PoolAllocRelease(benchmark::State& state) {
  CAudioBufferPool pool;
  for (auto _ : state) {
    double* b = pool.alloc(512 * sizeof(double));
    benchmark::DoNotOptimize(b);
    releaseAudioBuffer(b);
  }
}
BENCHMARK(BM_PoolAllocRelease);

void BM_DelayLineChunk(benchmark::State& state) {
  CAudioBufferPool pool;
  CDSPModDelay delay;
  delay.init(&pool, 1024, 662, false, 662);
  delay.setTap(int32_t(state.range(0)), 0.5);
  delay.clearPrimePending();
  std::vector<double> x(512, 0.5);
  for (auto _ : state) {
    delay.process(x.data(), x.data(), 512);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_DelayLineChunk)->Arg(64)->Arg(3000);

// Four links into one slot (a combine job) plus a second channel 64 samples behind.
void BM_PrepareInputs(benchmark::State& state) {
  CAudioBufferPoolSet set;
  CAudioBufferPool* pool = set.getPool(0);
  CAudioProcessBase p;
  p.setPools(&set, pool);
  std::vector<CAudioProcessLink*> links;
  for (int i = 0; i < 4; ++i) {
    CAudioProcessLink* l = p.newInputLink(0, 0);
    const CAudioChannelDesc d[2] = {{0, 0, 0}, {1, 0, uint32_t(i == 0 ? 64 : 0)}};
    l->setFormat(d, i == 0 ? 2 : 1, 44100.0);
    links.push_back(l);
  }
  for (auto _ : state) {
    for (CAudioProcessLink* l : links) {
      for (uint32_t c = 0; c < l->channelCount; ++c) {
        double* b = pool->alloc(512 * sizeof(double));
        for (int k = 0; k < 512; ++k) b[k] = 0.25;
        l->channels[c].ch.buffer = b;
      }
      l->frames = 512;
    }
    p.prepareInputs();
    p.releaseInputs();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_PrepareInputs);

}  // namespace
}  // namespace zun

BENCHMARK_MAIN();
