// Throughput of the transient detector's kernels: the follower, ratio, knee and gain chain over
// a minute of stereo audio at 48 kHz, processed in render chunks of 512 frames; and the
// follower and the knee alone; the gliding detector and release shaper alone, in pairs and in
// fours (Arg: 0 plain kernels, 1 the AVX ones where the processor has them, 2 for the groups
// also the AVX-512 ones where it has those). Rates are samples (frames times channels or
// instances) per second.

#include "AlphaComp.h"
#include "AlphaEnvFollower.h"
#include "GainKernel.h"
#include "GlissEnv.h"
#include "SignalOps.h"
#include "TransientRatio.h"
#include "SimdLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace zun;

constexpr double kFs = 48000.0;
constexpr int kFrames = 60 * 48000;
constexpr int kChannels = 2;
constexpr int kChunk = 512;

// Decaying noise bursts on a quiet bed, so that attack and release paths both run.
std::vector<double> testSignal(int channel) {
  std::vector<double> x(kFrames);
  unsigned s = 12345u + channel;
  for (int i = 0; i < kFrames; ++i) {
    s = s * 1664525u + 1013904223u;
    const double noise = (s >> 8) * (1.0 / 16777216.0) - 0.5;
    const double env = 0.02 + std::exp(-(i % 12000) / 1500.0);
    x[i] = noise * env;
  }
  return x;
}

struct Channel {
  CAlphaEnvFollower fast, slow;
  CAlphaCompCurve knee;
  CGainSetting trim;
  Channel() {
    CAlphaEnvParams f;
    f.attack = 0.0005;
    f.release = 0.02;
    fast.setup(f, kFs);
    fast.reset();
    CAlphaEnvParams s;
    s.attack = 0.01;
    s.release = 0.2;
    s.punch = 0.5;
    slow.setup(s, kFs);
    slow.reset();
    CAlphaCompParams k;
    k.threshold = 3.0;
    k.ratio = 0.5;
    k.inverse = true;  // boost the attacks
    knee.setup(k);
    trim = gainSetting(0.8, false, false);
  }
};

void BM_DetectorChainStereo60s(benchmark::State& state) {
  const std::vector<double> in[kChannels] = {testSignal(0), testSignal(1)};
  std::vector<double> out(kFrames);
  double rect[kChunk], fastEnv[kChunk], slowEnv[kChunk], ratio[kChunk], gain[kChunk],
      shaped[kChunk];
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      Channel ch;
      const double* x = in[c].data();
      for (int pos = 0; pos < kFrames; pos += kChunk) {
        const int n = std::min(kChunk, kFrames - pos);
        signalAbs(x + pos, rect, n);
        ch.fast.process(rect, fastEnv, n);
        ch.slow.process(rect, slowEnv, n);
        transientRatio(fastEnv, slowEnv, ratio, n);
        ch.knee.process(ratio, gain, n);
        for (int i = 0; i < n; ++i) shaped[i] = x[pos + i] * gain[i];
        applyGain(ch.trim, shaped, out.data() + pos, n, nullptr, nullptr);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * kChannels);
}
BENCHMARK(BM_DetectorChainStereo60s)->Unit(benchmark::kMillisecond);

void BM_FollowerAlone(benchmark::State& state) {
  const std::vector<double> x = testSignal(0);
  std::vector<double> rect(kFrames), y(kFrames);
  signalAbs(x.data(), rect.data(), kFrames);
  CAlphaEnvParams p;
  p.feedback = state.range(0) != 0;
  CAlphaEnvFollower f;
  f.setup(p, kFs);
  for (auto _ : state) {
    f.reset();
    for (int pos = 0; pos < kFrames; pos += kChunk)
      f.process(rect.data() + pos, y.data() + pos, std::min(kChunk, kFrames - pos));
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames});
}
BENCHMARK(BM_FollowerAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Followers one to four at a time over a minute in render chunks (Arg: how many), each on
// its own smoothed level, with the settings of the "Precise" detectors: one by one for 1, one
// interleaved group otherwise. Rates are follower samples per second.
void BM_FollowerGroup(benchmark::State& state) {
  const int n = int(state.range(0));
  std::vector<double> level[4];
  for (int j = 0; j < n; ++j) {
    const std::vector<double> x = testSignal(j);
    level[j].resize(kFrames);
    double m = 0.0;
    for (int i = 0; i < kFrames; ++i) level[j][i] = m += 0.1 * (std::fabs(x[i]) - m);
  }
  std::vector<double> y[4];
  for (int j = 0; j < n; ++j) y[j].resize(kFrames);
  // Attack, attack mode, release mode and min-rate of the four kinds of detector.
  const struct {
    double attack;
    std::int32_t attackMode, releaseMode;
    double minRate;
  } kinds[4] = {{0.0005, kEnvModeSlow, kEnvModeSlow, 0.001},
                {0.0005, kEnvModeFast, kEnvModeSlow, 0.2},
                {0.05, kEnvModeNormal, kEnvModeSlow, 0.2},
                {0.0001, kEnvModeSlow, kEnvModeNormal, 0.2}};
  CAlphaEnvFollower f[4];
  CAlphaEnvFollower* g[4];
  for (int j = 0; j < n; ++j) {
    CAlphaEnvParams p;
    p.attack = kinds[j].attack;
    p.release = 0.25;
    p.attackMode = kinds[j].attackMode;
    p.releaseMode = kinds[j].releaseMode;
    p.minRate = kinds[j].minRate;
    f[j].setup(p, kFs);
    g[j] = &f[j];
  }
  for (auto _ : state) {
    for (int j = 0; j < n; ++j) f[j].reset();
    for (int pos = 0; pos < kFrames; pos += kChunk) {
      const int count = std::min(kChunk, kFrames - pos);
      const double* in[4];
      double* out[4];
      for (int j = 0; j < n; ++j) in[j] = level[j].data() + pos, out[j] = y[j].data() + pos;
      if (n == 1 || !CAlphaEnvFollower::processGroup(g, in, out, n, count))
        for (int j = 0; j < n; ++j) f[j].process(in[j], out[j], count);
    }
    for (int j = 0; j < n; ++j) benchmark::DoNotOptimize(y[j].data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * n);
}
BENCHMARK(BM_FollowerGroup)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

// The two bands' leveller followers and the two followers each feeds (Arg: 0 the leaders as a
// group and then the four as a group, 1 the six as one chain; 2 the same chain in 256-bit lanes
// only) over a minute in render chunks. Rates are follower samples per second.
void BM_FollowerChain(benchmark::State& state) {
  const int mode = int(state.range(0));
  const CSimdLimitScope cap(mode == 2 ? ESimd::avx : ESimd::avx512);
  std::vector<double> level[2];
  for (int j = 0; j < 2; ++j) {
    const std::vector<double> x = testSignal(j);
    level[j].resize(kFrames);
    double m = 0.0;
    for (int i = 0; i < kFrames; ++i) level[j][i] = m += 0.1 * (std::fabs(x[i]) - m);
  }
  std::vector<double> y[6];
  for (std::vector<double>& v : y) v.resize(kFrames);
  CAlphaEnvFollower f[6];
  CAlphaEnvFollower* g[6];
  for (int j = 0; j < 6; ++j) {
    CAlphaEnvParams p;
    p.attack = j < 2 ? 0.0005 : (j % 2 ? 0.01 : 0.0005);
    p.attackMode = j < 2 ? kEnvModeSlow : (j % 2 ? kEnvModeNormal : kEnvModeFast);
    p.releaseMode = kEnvModeSlow;
    p.minRate = j < 2 ? 0.001 : 0.2;
    f[j].setup(p, kFs);
    g[j] = &f[j];
  }
  const int source[4] = {0, 0, 1, 1};
  for (auto _ : state) {
    for (CAlphaEnvFollower& one : f) one.reset();
    for (int pos = 0; pos < kFrames; pos += kChunk) {
      const int count = std::min(kChunk, kFrames - pos);
      const double* in[6] = {level[0].data() + pos, level[1].data() + pos};
      double* out[6];
      for (int j = 0; j < 6; ++j) out[j] = y[j].data() + pos;
      for (int j = 2; j < 6; ++j) in[j] = out[source[j - 2]];
      if (mode == 0 || !CAlphaEnvFollower::processChain(g, in, out, 2, source, 6, count)) {
        CAlphaEnvFollower::processGroup(g, in, out, 2, count);
        CAlphaEnvFollower::processGroup(g + 2, in + 2, out + 2, 4, count);
      }
    }
    for (const std::vector<double>& v : y) benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * 6);
}
BENCHMARK(BM_FollowerChain)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_KneeAlone(benchmark::State& state) {
  std::vector<double> r(kFrames), y(kFrames);
  for (int i = 0; i < kFrames; ++i)
    r[i] = 1e-15 + 30.0 * static_cast<double>((int64_t{i} * 7919) % 1000) / 1000.0;
  CAlphaCompParams p;
  p.threshold = 6.0;
  p.ratio = 0.25;
  CAlphaCompCurve k;
  k.setup(p);
  for (auto _ : state) {
    k.process(r.data(), y.data(), kFrames);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames});
}
BENCHMARK(BM_KneeAlone)->Unit(benchmark::kMillisecond);

// The kernels a benchmark argument picks: 0 the two-lane ones, 1 AVX, 2 AVX-512.
ESimd kernelsOf(int64_t arg) {
  return arg == 0 ? ESimd::base : arg < 2 ? ESimd::avx : ESimd::avx512;
}

// Gliding detectors, one, two, three or four at a time, over a minute in render chunks. Three
// (the three bands of the default setting) run as a pair and one alone (grouped 0) or as one
// group (grouped 1); four as two pairs or one group.
void BM_GlissDetectors(benchmark::State& state) {
  const int instances = int(state.range(0));
  const CSimdLimitScope cap(kernelsOf(state.range(1)));
  const bool grouped = state.range(2) != 0;
  const std::vector<double> x[2] = {testSignal(0), testSignal(1)};
  std::vector<std::vector<double>> y(4, std::vector<double>(kFrames));
  CGlissEnvParams p;
  p.useBias = true;
  p.type = 1;
  CGlissEnvDetector d[4];
  CGlissEnvDetector* g[4] = {&d[0], &d[1], &d[2], &d[3]};
  for (auto _ : state) {
    for (CGlissEnvDetector& e : d) e.setup(p, kFs), e.reset();
    for (int pos = 0; pos < kFrames; pos += kChunk) {
      const int n = std::min(kChunk, kFrames - pos);
      const double *a = x[0].data() + pos, *b = x[1].data() + pos;
      const double* main[4] = {a, b, b, a};
      const double* second[4] = {b, a, b, a};
      double* out[4] = {y[0].data() + pos, y[1].data() + pos, y[2].data() + pos,
                        y[3].data() + pos};
      if (grouped) {
        CGlissEnvDetector::processGroup(g, main, second, out, instances, n);
        continue;
      }
      for (int k = 0; k < instances; k += 2) {
        if (k + 1 < instances)
          CGlissEnvDetector::processPair(d[k], main[k], second[k], out[k], d[k + 1], main[k + 1],
                                         second[k + 1], out[k + 1], n);
        else
          d[k].process(main[k], second[k], out[k], n);
      }
    }
    benchmark::DoNotOptimize(y[0].data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * instances);
}
BENCHMARK(BM_GlissDetectors)
    ->ArgsProduct({{1, 2}, {0, 1}, {0}})
    ->ArgsProduct({{3, 4}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A gain-like input in (0, 1], as the detectors give the shapers.
std::vector<double> gainSignal() {
  const std::vector<double> x = testSignal(0);
  std::vector<double> in(kFrames);
  for (int i = 0; i < kFrames; ++i) in[i] = 1.0 / (1.0 + 10.0 * std::fabs(x[i]));
  return in;
}

// Release shapers, one, two, four or six at a time; six as a four and a pair (grouped 0) or
// in one call (grouped 1).
void BM_GlissReleases(benchmark::State& state) {
  const int instances = int(state.range(0));
  const CSimdLimitScope cap(kernelsOf(state.range(1)));
  const bool grouped = state.range(2) != 0;
  const std::vector<double> in = gainSignal();
  std::vector<std::vector<double>> y(6, std::vector<double>(kFrames));
  CGlissEnvRelease r[6];
  CGlissEnvRelease* g[6] = {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5]};
  for (auto _ : state) {
    for (int k = 0; k < 6; ++k) {
      r[k].setup(CGlissEnvRlsParams{k % 2 == 0, 0.001, 0.05 + 0.01 * k, 1.0}, kFs);
      r[k].reset();
    }
    for (int pos = 0; pos < kFrames; pos += kChunk) {
      const int n = std::min(kChunk, kFrames - pos);
      const double* src = in.data() + pos;
      const double* ins[6] = {src, src, src, src, src, src};
      double* outs[6];
      for (int k = 0; k < 6; ++k) outs[k] = y[k].data() + pos;
      if (instances == 6 && grouped) {
        CGlissEnvRelease::processSix(g, ins, outs, n);
      } else if (instances >= 4) {
        CGlissEnvRelease::processFour(g, ins, outs, n);
        if (instances == 6) CGlissEnvRelease::processPair(r[4], src, outs[4], r[5], src, outs[5], n);
      } else if (instances == 2) {
        CGlissEnvRelease::processPair(r[0], src, outs[0], r[1], src, outs[1], n);
      } else {
        r[0].process(src, outs[0], n);
      }
    }
    benchmark::DoNotOptimize(y[0].data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * instances);
}
BENCHMARK(BM_GlissReleases)
    ->ArgsProduct({{1, 2}, {0, 1}, {0}})
    ->ArgsProduct({{4}, {0, 1, 2}, {0}})
    ->ArgsProduct({{6}, {0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Three detectors (the bands) and the six release shapers they feed, over a minute in chunks
// of 8X-oversampled render blocks: one group call after the other (chained 0) or in one loop
// (chained 1, the shapers a few samples behind; AVX-512 only).
void BM_GlissDetectRelease(benchmark::State& state) {
  const bool chained = state.range(0) != 0;
  constexpr int kBlock = 4096;
  const std::vector<double> x[2] = {testSignal(0), testSignal(1)};
  std::vector<std::vector<double>> y(3, std::vector<double>(kFrames)),
      z(6, std::vector<double>(kFrames));
  CGlissEnvParams p;
  p.useBias = true;
  p.type = 1;
  CGlissEnvDetector d[3];
  CGlissEnvRelease r[6];
  CGlissEnvDetector* g[3] = {&d[0], &d[1], &d[2]};
  CGlissEnvRelease* rs[6] = {&r[0], &r[1], &r[2], &r[3], &r[4], &r[5]};
  const int source[6] = {0, 0, 1, 1, 2, 2};
  for (auto _ : state) {
    for (CGlissEnvDetector& e : d) e.setup(p, kFs), e.reset();
    for (int k = 0; k < 6; ++k) {
      r[k].setup(CGlissEnvRlsParams{k % 2 == 0, 0.001, 0.05 + 0.01 * k, 1.0}, kFs);
      r[k].reset();
    }
    for (int pos = 0; pos < kFrames; pos += kBlock) {
      const int n = std::min(kBlock, kFrames - pos);
      const double *a = x[0].data() + pos, *b = x[1].data() + pos;
      const double* main[3] = {a, b, b};
      const double* second[3] = {b, a, a};
      double* out[3] = {y[0].data() + pos, y[1].data() + pos, y[2].data() + pos};
      double* rOut[6];
      const double* rIn[6];
      for (int k = 0; k < 6; ++k) rOut[k] = z[k].data() + pos, rIn[k] = out[source[k]];
      if (chained &&
          CGlissEnvDetector::processChain(g, main, second, out, 3, rs, source, rOut, 6, n))
        continue;
      CGlissEnvDetector::processGroup(g, main, second, out, 3, n);
      CGlissEnvRelease::processSix(rs, rIn, rOut, n);
    }
    benchmark::DoNotOptimize(z[5].data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * 3);
}
BENCHMARK(BM_GlissDetectRelease)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Sustain gains, three at a time: in one 256-bit vector (wide 1) or as a pair and a single.
void BM_GlissSustains(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  const std::vector<double> in = gainSignal();
  std::vector<std::vector<double>> y(3, std::vector<double>(kFrames));
  CGlissEnvSustain s[3];
  CGlissEnvSustain* g[3] = {&s[0], &s[1], &s[2]};
  for (auto _ : state) {
    for (int k = 0; k < 3; ++k) {
      s[k].setup(CGlissEnvSusParams{false, 1.0 + k, 1, 500.0 * (k + 1)}, kFs);
      s[k].reset();
    }
    for (int pos = 0; pos < kFrames; pos += kChunk) {
      const int n = std::min(kChunk, kFrames - pos);
      const double* src = in.data() + pos;
      const double* ins[3] = {src, src, src};
      double* outs[3] = {y[0].data() + pos, y[1].data() + pos, y[2].data() + pos};
      if (wide && CGlissEnvSustain::processWide(g, ins, outs, 3, n)) continue;
      CGlissEnvSustain::processPair(s[0], src, outs[0], s[1], src, outs[1], n);
      s[2].process(src, outs[2], n);
    }
    benchmark::DoNotOptimize(y[2].data());
  }
  state.SetItemsProcessed(state.iterations() * int64_t{kFrames} * 3);
}
BENCHMARK(BM_GlissSustains)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
