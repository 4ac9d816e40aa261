// The element-wise kernels of the detector graph and the oversampling path, one call over a
// block of 4096 samples (a host block of 512 at 8x) or 512, on buffers that stay in the cache
// as they do in a render. Args: kernel, count, width in bits (0 the plain loop the kernel
// replaced, 128 two lanes, 256 and 512 where the processor has them). Rates are output samples
// per second.

#include "GainKernel.h"
#include "Leveler.h"
#include "SignalOps.h"
#include "SimdLevel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace zun;

enum EKernel { kAbs, kMix, kMixGain, kGain, kLevelerMax, kSum2Scaled, kStuffZeros, kTakeEven };
const char* const kNames[] = {"abs",         "mix",         "mix-gain",    "gain",
                              "leveler-max", "sum2-scaled", "stuff-zeros", "take-even"};

// The loops as they ran before the wide kernels, not vectorised by the compiler either (GCC's
// attribute; the clang builds compile the benchmarks without running them).
#if defined(__clang__)
#define ZUN_NOT_VECTORISED
#else
#define ZUN_NOT_VECTORISED [[gnu::optimize("no-tree-vectorize")]]
#endif
ZUN_NOT_VECTORISED void plain(int kernel, const double* a, const double* b, const double* w,
                              double* out, int n) {
  switch (kernel) {
    case kAbs:
      for (int i = 0; i < n; ++i) out[i] = std::fabs(a[i]);
      break;
    case kMix:
      for (int i = 0; i < n; ++i) out[i] = (a[i] - b[i]) * w[i] + b[i];
      break;
    case kMixGain:
      for (int i = 0; i < n; ++i) out[i] = ((a[i] - b[i]) * w[i] + b[i]) * 0.7;
      break;
    case kGain:
      for (int i = 0; i < n; ++i) out[i] = a[i] * 0.7;
      break;
    case kLevelerMax:
      for (int i = 0; i < n; ++i) out[i] = b[i] > a[i] ? b[i] : a[i];
      break;
    case kSum2Scaled:
      for (int i = 0; i < n; ++i) out[i] = (a[i] + b[i]) * 0.5;
      break;
    case kStuffZeros:
      for (int i = 0; i < n; ++i) {
        out[2 * i] = a ? 2.0 * a[i] : 0.0;
        out[2 * i + 1] = 0.0;
      }
      break;
    case kTakeEven:
      for (int i = 0; i < n; ++i) out[i] = a[2 * i];
      break;
  }
}

// The audio buffers' data is 16-byte aligned only (a 32-byte header after the allocation):
// here 16 bytes past a cache line, where a 512-bit load always spans two lines and a 256-bit one
// every other.
double* sixteenPastLine(std::vector<double>& v) {
  const uintptr_t p = reinterpret_cast<uintptr_t>(v.data());
  return reinterpret_cast<double*>(((p + 63) & ~uintptr_t(63)) + 16);
}

void BM_ElementWise(benchmark::State& state) {
  const int kernel = int(state.range(0));
  const int n = int(state.range(1));
  const int bits = int(state.range(2));
  if (bits > elementVectorBitsAvailable()) {
    state.SkipWithError("the processor lacks this vector width");
    return;
  }
  std::vector<double> sa(2 * n + 16), sb(n + 16), sw(n + 16), so(2 * n + 16);
  double* a = sixteenPastLine(sa);
  double* b = sixteenPastLine(sb);
  double* w = sixteenPastLine(sw);
  double* out = sixteenPastLine(so);
  for (int i = 0; i < 2 * n; ++i) a[i] = std::sin(0.01 * i);
  for (int i = 0; i < n; ++i) b[i] = std::cos(0.013 * i), w[i] = 0.5 + 0.4 * std::sin(0.002 * i);
  const CSignalMixGain mixGain{true, 0.7};
  const CGainSetting gain{false, true, 0.7};
  const CLevelerSetting leveler = levelerSetting(0, 0.0, 1.0, 0, 0);
  const double* pair[2] = {a, b};
  double* levelerOut[1] = {out};
  const CSimdLimitScope cap(bits >= 512 ? ESimd::avx512 : bits >= 256 ? ESimd::avx : ESimd::base);
  for (auto _ : state) {
    if (bits == 0) {
      plain(kernel, a, b, w, out, n);
    } else {
      switch (kernel) {
        case kAbs:
          signalAbs(a, out, n);
          break;
        case kMix:
          signalMix(CSignalMixGain{}, a, b, w, out, n);
          break;
        case kMixGain:
          signalMix(mixGain, a, b, w, out, n);
          break;
        case kGain:
          applyGain(gain, a, out, n, nullptr, nullptr);
          break;
        case kLevelerMax:
          levelerProcess(leveler, pair, 2, levelerOut, n);
          break;
        case kSum2Scaled:
          signalSumScaled(pair, 2, false, 0.5, out, n);
          break;
        case kStuffZeros:
          signalStuffZeros(a, 2.0, out, n);
          break;
        case kTakeEven:
          signalTakeEven(a, out, n);
          break;
      }
    }
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetLabel(kNames[kernel]);
  state.SetItemsProcessed(state.iterations() * int64_t(kernel == kStuffZeros ? 2 * n : n));
}

BENCHMARK(BM_ElementWise)
    ->ArgsProduct({benchmark::CreateDenseRange(kAbs, kTakeEven, 1),
                   {4096, 512},
                   {0, 128, 256, 512}});

// Two passes the graph chains, as two calls (fused 0) or one loop (fused 1) at the widest vectors:
// pair 0 the absolute values of two channels into their maximum (the leveller), pair 1 a gain
// into the mix that takes it as A; kept 1 writes the first pass's outputs too, as where another
// process reads them.
void BM_ElementWisePair(benchmark::State& state) {
  const int pairKind = int(state.range(0));
  const bool kept = state.range(1) != 0, fused = state.range(2) != 0;
  const int n = int(state.range(3));
  std::vector<double> s[6];
  double* p[6];
  for (int k = 0; k < 6; ++k) {
    s[k].resize(size_t(n) + 16);
    p[k] = sixteenPastLine(s[k]);
  }
  for (int i = 0; i < n; ++i)
    p[0][i] = std::sin(0.01 * i), p[1][i] = std::cos(0.013 * i),
    p[2][i] = 0.5 + 0.4 * std::sin(0.002 * i);
  const CSignalMixGain mixGain{true, 0.7};
  const CGainSetting gain = gainSetting(2.0, false, false);
  for (auto _ : state) {
    if (pairKind == 0) {
      if (fused) {
        signalAbsExtreme2(false, p[0], p[1], kept ? p[3] : nullptr, kept ? p[4] : nullptr, p[5],
                          n);
      } else {
        signalAbs(p[0], p[3], n);
        signalAbs(p[1], p[4], n);
        const double* both[2] = {p[3], p[4]};
        signalRunningExtreme(false, both, 2, p[5], n);
      }
    } else if (fused) {
      signalScaleMix(mixGain, p[0], gain.gain, p[0], p[2], kept ? p[3] : nullptr, p[5], n);
    } else {
      applyGain(gain, p[0], p[3], n, nullptr, nullptr);
      signalMix(mixGain, p[3], p[0], p[2], p[5], n);
    }
    benchmark::DoNotOptimize(p[5]);
    benchmark::ClobberMemory();
  }
  state.SetLabel(pairKind == 0 ? "abs-max" : "gain-mix");
  state.SetItemsProcessed(state.iterations() * int64_t(n));
}

BENCHMARK(BM_ElementWisePair)->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {4096, 512}});

}  // namespace

BENCHMARK_MAIN();
