// The element-wise kernels of the detector graph and the oversampling path, one call over a
// block of 4096 samples (a host block of 512 at 8x) or 512, on buffers that stay in the cache
// as they do in a render. Args: kernel, count, width in bits (0 the plain loop the kernel
// replaced, 128 two lanes, 256 and 512 where the processor has them). Rates are output samples
// per second.

#include "GainKernel.h"
#include "Leveler.h"
#include "SignalOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

using namespace zun;

enum EKernel { kAbs, kMix, kMixGain, kGain, kLevelerMax, kSum2Scaled, kStuffZeros, kTakeEven };
const char* const kNames[] = {"abs",       "mix",        "mix-gain",    "gain",
                              "leveler-max", "sum2-scaled", "stuff-zeros", "take-even"};

// The loops as they ran before the wide kernels, not vectorised by the compiler either.
[[gnu::optimize("no-tree-vectorize")]] void plain(int kernel, const double* a, const double* b,
                                                    const double* w, double* out, int n) {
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

void BM_ElementWise(benchmark::State& state) {
  const int kernel = int(state.range(0));
  const int n = int(state.range(1));
  const int bits = int(state.range(2));
  if (bits > elementVectorBitsAvailable()) {
    state.SkipWithError("the processor lacks this vector width");
    return;
  }
  std::vector<double> a(2 * n), b(n), w(n), out(2 * n);
  for (int i = 0; i < 2 * n; ++i) a[i] = std::sin(0.01 * i);
  for (int i = 0; i < n; ++i) b[i] = std::cos(0.013 * i), w[i] = 0.5 + 0.4 * std::sin(0.002 * i);
  const CSignalMixGain mixGain{true, 0.7};
  const CGainSetting gain{false, true, 0.7};
  const CLevelerSetting leveler = levelerSetting(0, 0.0, 1.0, 0, 0);
  const double* pair[2] = {a.data(), b.data()};
  double* levelerOut[1] = {out.data()};
  const int saved = elementVectorBitsLimit;
  elementVectorBitsLimit = bits;
  for (auto _ : state) {
    if (bits == 0) {
      plain(kernel, a.data(), b.data(), w.data(), out.data(), n);
    } else {
      switch (kernel) {
        case kAbs:
          signalAbs(a.data(), out.data(), n);
          break;
        case kMix:
          signalMix(CSignalMixGain{}, a.data(), b.data(), w.data(), out.data(), n);
          break;
        case kMixGain:
          signalMix(mixGain, a.data(), b.data(), w.data(), out.data(), n);
          break;
        case kGain:
          applyGain(gain, a.data(), out.data(), n, nullptr, nullptr);
          break;
        case kLevelerMax:
          levelerProcess(leveler, pair, 2, levelerOut, n);
          break;
        case kSum2Scaled:
          signalSumScaled(pair, 2, false, 0.5, out.data(), n);
          break;
        case kStuffZeros:
          signalStuffZeros(a.data(), 2.0, out.data(), n);
          break;
        case kTakeEven:
          signalTakeEven(a.data(), out.data(), n);
          break;
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  elementVectorBitsLimit = saved;
  state.SetLabel(kNames[kernel]);
  state.SetItemsProcessed(state.iterations() * int64_t(kernel == kStuffZeros ? 2 * n : n));
}

BENCHMARK(BM_ElementWise)
    ->ArgsProduct({benchmark::CreateDenseRange(kAbs, kTakeEven, 1), {4096, 512}, {0, 128, 256, 512}});

}  // namespace

BENCHMARK_MAIN();
