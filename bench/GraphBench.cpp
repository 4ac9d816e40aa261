// The audio graph's per-block costs: a pooled block, a delay line over one chunk, a
// process's input preparation combining and aligning its links, and the recursive filter
// stages of a block's channels run pair by pair or with several pairs interleaved.

#include <benchmark/benchmark.h>

#include <vector>

#include "CAudioBuffer.h"
#include "CAudioProcessBase.h"
#include "CDSPModDelay.h"
#include "DivezKernels.h"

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

// Channels of recursive filter stages over a block of 4096 frames (a 512-frame block at 8x).
class CStageBlock {
public:
  static constexpr int32_t kFrames = 4096;
  // One channel per key, each with coefficients of its kind.
  explicit CStageBlock(const std::vector<uint32_t>& keys) : m_keys(keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      CDCDAWKernelSet set{};
      kernelSetForKey(keys[i], &set);
      m_sets.push_back(set);
      m_states.emplace_back(set.stateSize / sizeof(double) + 1, 0.0);
      std::vector<double> c;
      const double b0 = 0.01 + 0.001 * double(i);
      if (keys[i] == kKernelSetBiquadLowPass) c = {b0, 2 * b0, b0, -1.9, 0.91};
      else if (keys[i] == kKernelSetBiquadHighPass) c = {b0, -2 * b0, b0, -1.9, 0.91};
      else if (keys[i] <= kKernelSetHalfBand8)
        for (uint32_t k = 0; k < 2 * keys[i]; ++k) c.push_back(0.05 + 0.9 * k / (2.0 * keys[i]));
      else c = {0.1 + 0.01 * double(i), 0.0, -0.9};
      CDCDAWKernelCall k;
      k.sampleRate = 384000;
      k.count = int32_t(c.size());
      k.arg[0] = m_states.back().data();
      k.arg[1] = c.data();
      set.initRow->kernel(&k);
      m_in.emplace_back(size_t(kFrames));
      for (int32_t n = 0; n < kFrames; ++n)
        m_in.back()[size_t(n)] = double((n * 7919 + int32_t(i) * 104729) % 2001 - 1000) * 1e-3;
      m_out.emplace_back(size_t(kFrames));
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      m_inPtr.push_back(m_in[i].data());
      m_outPtr.push_back(m_out[i].data());
      m_statePtr.push_back(m_states[i].data());
    }
  }
  const CDCDAWKernelDesc* row(size_t i) const { return m_sets[i].processRow; }
  // Pairs p .. p + width - 1 in one call.
  bool run(int32_t p, int32_t width) {
    const CDCDAWKernelDesc* rows[3] = {};
    for (int32_t k = 0; k < width; ++k) rows[k] = row(size_t(2 * (p + k)));
    return divezProcessPairs(width, rows, kFrames, m_outPtr.data() + 2 * p,
                             m_statePtr.data() + 2 * p, m_inPtr.data() + 2 * p);
  }
  int32_t pairs() const { return int32_t(m_keys.size() / 2); }
  // Two crossover splits (channels 0 .. 3 and 4 .. 7), the second on the first's high-pass
  // outputs: one call per split, or one chain.
  bool runTwoSplits(bool chained) {
    const CDCDAWKernelDesc* rows[4] = {row(0), row(2), row(4), row(6)};
    const double* in[8];
    for (size_t i = 0; i < 8; ++i) in[i] = i < 4 ? m_inPtr[i] : m_outPtr[2 + i % 2];
    if (chained) return divezProcessPairsChain(rows, kFrames, m_outPtr.data(), m_statePtr.data(), in);
    return divezProcessPairs(2, rows, kFrames, m_outPtr.data(), m_statePtr.data(), in) &&
           divezProcessPairs(2, rows + 2, kFrames, m_outPtr.data() + 4, m_statePtr.data() + 4,
                             in + 4);
  }
  // Channel i alone through its kernel.
  void runAlone(size_t i) {
    CDCDAWKernelCall k;
    k.count = kFrames;
    k.arg[0] = m_outPtr[i];
    k.arg[1] = m_statePtr[i];
    k.arg[2] = const_cast<double*>(m_inPtr[i]);
    row(i)->kernel(&k);
  }
  // Channels 0 and 1 of two kinds as one pair.
  bool runMixed() {
    return divezProcessMixedPair(row(0), row(1), kFrames, m_outPtr[0], m_statePtr[0],
                                 m_inPtr[0], m_outPtr[1], m_statePtr[1], m_inPtr[1]);
  }

private:
  std::vector<uint32_t> m_keys;
  std::vector<CDCDAWKernelSet> m_sets;
  std::vector<std::vector<double>> m_states, m_in, m_out;
  std::vector<const double*> m_inPtr;
  std::vector<double*> m_outPtr;
  std::vector<void*> m_statePtr;
};

// Range 0: channels in pairs, one call per pair; range 1: two pairs per call then a pair;
// range 2: three pairs per call.
void runStages(benchmark::State& state, const std::vector<uint32_t>& keys) {
  CStageBlock block(keys);
  const int32_t width = int32_t(state.range(0));
  for (auto _ : state) {
    for (int32_t p = 0; p < block.pairs();) {
      const int32_t w = width < block.pairs() - p ? width : block.pairs() - p;
      if (!block.run(p, w)) state.SkipWithError("refused");
      p += w;
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CStageBlock::kFrames * int64_t(keys.size()));
}

// A band body's first-order high-pass: three bands of two channels.
void BM_HighPass1SixChannels(benchmark::State& state) {
  runStages(state, std::vector<uint32_t>(6, kKernelSetHighPass1));
}
BENCHMARK(BM_HighPass1SixChannels)->Arg(1)->Arg(2)->Arg(3);

// A crossover split of two channels: a low-pass pair and a high-pass pair.
void BM_CrossoverFourChannels(benchmark::State& state) {
  runStages(state, {kKernelSetBiquadLowPass, kKernelSetBiquadLowPass, kKernelSetBiquadHighPass,
                    kKernelSetBiquadHighPass});
}
BENCHMARK(BM_CrossoverFourChannels)->Arg(1)->Arg(2);

// The two crossover splits of two channels (three bands): range 0 one split after the other,
// range 1 the second a few samples behind the first in one loop.
void BM_CrossoverTwoSplits(benchmark::State& state) {
  CStageBlock block({kKernelSetBiquadLowPass, kKernelSetBiquadLowPass, kKernelSetBiquadHighPass,
                     kKernelSetBiquadHighPass, kKernelSetBiquadLowPass, kKernelSetBiquadLowPass,
                     kKernelSetBiquadHighPass, kKernelSetBiquadHighPass});
  for (auto _ : state) {
    if (!block.runTwoSplits(state.range(0) != 0)) state.SkipWithError("refused");
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CStageBlock::kFrames * 8);
}
BENCHMARK(BM_CrossoverTwoSplits)->Arg(0)->Arg(1);

// One channel's crossover split, low-pass and high-pass: range 0 each alone, range 1 as one
// pair of lanes.
void BM_CrossoverOneChannel(benchmark::State& state) {
  CStageBlock block({kKernelSetBiquadLowPass, kKernelSetBiquadHighPass});
  for (auto _ : state) {
    if (state.range(0) == 0) {
      block.runAlone(0);
      block.runAlone(1);
    } else if (!block.runMixed()) {
      state.SkipWithError("refused");
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CStageBlock::kFrames * 2);
}
BENCHMARK(BM_CrossoverOneChannel)->Arg(0)->Arg(1);

// Two channels of the oversampler's half-band stage of order 4: range 0 each alone, range 1
// as one pair of lanes.
void BM_HalfBandTwoChannels(benchmark::State& state) {
  CStageBlock block({4, 4});
  for (auto _ : state) {
    if (state.range(0) == 0) {
      block.runAlone(0);
      block.runAlone(1);
    } else if (!block.run(0, 1)) {
      state.SkipWithError("refused");
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * CStageBlock::kFrames * 2);
}
BENCHMARK(BM_HalfBandTwoChannels)->Arg(0)->Arg(1);

// Six biquad channels of one kind.
void BM_BiquadSixChannels(benchmark::State& state) {
  runStages(state, std::vector<uint32_t>(6, kKernelSetBiquadHighPass));
}
BENCHMARK(BM_BiquadSixChannels)->Arg(1)->Arg(2)->Arg(3);

}  // namespace
}  // namespace zun

BENCHMARK_MAIN();
