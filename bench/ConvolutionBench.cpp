// The FFT block convolution engine against a direct-form FIR and, when FFTW is
// available (ZUN_HAVE_FFTW), against a uniform overlap-save on FFTW's real transforms,
// for a 661-tap response (the steep oversampling filter at 44.1 kHz) and a 48000-tap
// one, and the engine with the oversampling filters' own first blocks (taps, first block):
// the soft filter (65, 32) and the steep ones (661, 64) and (1063, 128). The soft filter
// also runs as the delayed direct form that replaces the engine at the oversampled rates:
// every output of plain input, every output of zero-stuffed input (behind an interpolator),
// and every other output (ahead of a decimator), and its inner runs alone in each form
// (two-lane, AVX, AVX-512F). Every benchmark streams blocks of 512 samples; the rate is in
// samples per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "CDelayedDirectFIR.h"
#include "CFFTConvolver.h"
#include "DirectFIRRuns.h"
#include "SimdLevel.h"

#ifdef ZUN_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

using namespace zun;

constexpr int32_t kBlock = 512;
constexpr int32_t kFirstBlock = 128;

std::vector<double> response(size_t taps) {
  std::vector<double> h(taps);
  for (size_t i = 0; i < taps; ++i) h[i] = double((i * 7919) % 1000) / 1000.0 - 0.5;
  return h;
}

std::vector<double> input() {
  std::vector<double> x(kBlock);
  for (size_t i = 0; i < x.size(); ++i) x[i] = double((i * 104729) % 1000) / 1000.0 - 0.5;
  return x;
}

void benchConvolver(benchmark::State& state) {
  const std::vector<double> h = response(size_t(state.range(0)));
  CFFTConvolver conv;
  const int32_t firstBlock = state.range(1) > 0 ? int32_t(state.range(1)) : kFirstBlock;
  if (CError* error =
          conv.init(&CPooledSampleBuffers::shared(), firstBlock, h.data(), uint32_t(h.size()))) {
    CError::free(error);
    state.SkipWithError("convolver set-up failed");
    return;
  }
  const std::vector<double> x = input();
  std::vector<double> y(kBlock);
  for (auto _ : state) {
    conv.processAll(x.data(), y.data(), kBlock);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
  state.counters["stages"] = conv.stageCount();
}

// Direct form with the history stored twice, so the newest taps are contiguous.
void benchDirect(benchmark::State& state) {
  const std::vector<double> h = response(size_t(state.range(0)));
  const size_t n = h.size();
  std::vector<double> history(2 * n, 0.0);
  size_t p = 0;
  const std::vector<double> x = input();
  std::vector<double> y(kBlock);
  for (auto _ : state) {
    for (int32_t i = 0; i < kBlock; ++i) {
      p = p == 0 ? n - 1 : p - 1;
      history[p] = history[p + n] = x[size_t(i)];
      const double* w = history.data() + p;
      double sum = 0.0;
      for (size_t j = 0; j < n; ++j) sum += h[j] * w[j];
      y[size_t(i)] = sum;
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

// The delayed direct form behind the engine's latency for that first block (range 1: 0 plain
// input, 1 zero-stuffed input, 2 decimated output).
void benchDelayedDirect(benchmark::State& state) {
  const std::vector<double> h = response(size_t(state.range(0)));
  CDelayedDirectFIR fir;
  if (CError* error = fir.init(&CPooledSampleBuffers::shared(), h.data(), uint32_t(h.size()), 32)) {
    CError::free(error);
    state.SkipWithError("filter set-up failed");
    return;
  }
  std::vector<double> x = input();
  if (state.range(1) == 1)
    for (size_t i = 1; i < x.size(); i += 2) x[i] = 0.0;
  std::vector<double> y(kBlock);
  for (auto _ : state) {
    if (state.range(1) == 2)
      fir.processDecimated(x.data(), y.data(), kBlock, 0);
    else
      fir.process(x.data(), y.data(), kBlock);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
}

// The delayed direct form's inner runs on their own, in each form (range 0: 0 two-lane, 1 AVX,
// 2 AVX-512F), for the soft filter's two uses at the oversampled rates (range 1: 0 its 33
// even taps over the 256 outputs of one phase of a block, stride 2, as behind a zero-stuffing
// interpolator; 1 its 33 even and 32 odd taps over the two phases, stride 2, as ahead of a
// decimator). Items are outputs.
void benchDirectFirRuns(benchmark::State& state) {
  using Form = void (*)(const double*, uint32_t, const double*, const double*, uint32_t,
                        const double*, double*, int32_t, int32_t);
  const Form forms[] = {directFirRunsTwoSets, directFirRunsTwoSetsWide,
                        directFirRunsTwoSetsWide512};
  const char* const needs[] = {nullptr, "avx", "avx512f"};
  const int64_t form = state.range(0);
  if ((form == 1 && simdProcessorLevel() < ESimd::avx) ||
      (form == 2 && simdProcessorLevel() < ESimd::avx512)) {
    state.SkipWithError((std::string("the processor lacks ") + needs[form]).c_str());
    return;
  }
  const std::vector<double> h = response(65);
  std::vector<double> even, odd;
  for (size_t k = 0; k < h.size(); ++k) (k & 1 ? odd : even).push_back(h[k]);
  const std::vector<double> x = input();
  std::vector<double> phaseA(kBlock / 2 + 64), phaseB(kBlock / 2 + 64);
  for (size_t r = 0; r < phaseA.size(); ++r) {
    phaseA[r] = x[(2 * r) % x.size()];
    phaseB[r] = x[(2 * r + 1) % x.size()];
  }
  const int32_t outs = kBlock / 2;
  const bool twoSets = state.range(1) == 1;
  std::vector<double> y(kBlock);
  for (auto _ : state) {
    // The outputs reach back 32 samples of each phase.
    forms[form](even.data(), uint32_t(even.size()), phaseA.data() + 32, odd.data(),
                twoSets ? uint32_t(odd.size()) : 0u, twoSets ? phaseB.data() + 32 : nullptr,
                y.data(), outs, 2);
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * outs);
}

#ifdef ZUN_HAVE_FFTW
// Uniform overlap-save: one transform of N >= 2 * taps per N - taps + 1 new samples.
void benchFftwOverlapSave(benchmark::State& state) {
  const std::vector<double> h = response(size_t(state.range(0)));
  size_t N = 1;
  while (N < 2 * h.size()) N *= 2;
  const size_t L = N - h.size() + 1;
  double* frame = fftw_alloc_real(N);
  fftw_complex* spectrum = fftw_alloc_complex(N / 2 + 1);
  fftw_complex* filter = fftw_alloc_complex(N / 2 + 1);
  fftw_plan forward = fftw_plan_dft_r2c_1d(int(N), frame, spectrum, FFTW_MEASURE);
  fftw_plan inverse = fftw_plan_dft_c2r_1d(int(N), spectrum, frame, FFTW_MEASURE);
  std::fill(frame, frame + N, 0.0);
  std::copy(h.begin(), h.end(), frame);
  fftw_execute(forward);
  std::memcpy(filter, spectrum, sizeof(fftw_complex) * (N / 2 + 1));
  std::vector<double> history(N, 0.0), pending(L, 0.0);
  size_t filled = 0, emitted = 0;
  const std::vector<double> x = input();
  std::vector<double> y(kBlock);
  const double scale = 1.0 / double(N);
  for (auto _ : state) {
    for (int32_t i = 0; i < kBlock;) {
      const size_t take = std::min(size_t(kBlock - i), L - filled);
      std::copy(x.begin() + i, x.begin() + i + int32_t(take), history.begin() + (N - L) + filled);
      for (size_t t = 0; t < take; ++t) y[size_t(i) + t] = pending[(emitted + t) % L];
      emitted += take;
      filled += take;
      i += int32_t(take);
      if (filled == L) {
        std::copy(history.begin(), history.end(), frame);
        fftw_execute(forward);
        for (size_t k = 0; k <= N / 2; ++k) {
          const double re = spectrum[k][0] * filter[k][0] - spectrum[k][1] * filter[k][1];
          const double im = spectrum[k][0] * filter[k][1] + spectrum[k][1] * filter[k][0];
          spectrum[k][0] = re * scale;
          spectrum[k][1] = im * scale;
        }
        fftw_execute(inverse);
        std::copy(frame + (N - L), frame + N, pending.begin());
        std::copy(history.begin() + L, history.end(), history.begin());
        filled = 0;
        emitted = 0;
      }
    }
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kBlock);
  fftw_destroy_plan(forward);
  fftw_destroy_plan(inverse);
  fftw_free(frame);
  fftw_free(spectrum);
  fftw_free(filter);
}
BENCHMARK(benchFftwOverlapSave)->Arg(661)->Arg(48000);
#endif

BENCHMARK(benchConvolver)
    ->Args({661, 0})
    ->Args({48000, 0})
    ->Args({65, 32})
    ->Args({661, 64})
    ->Args({1063, 128});
BENCHMARK(benchDirect)->Arg(65)->Arg(661)->Arg(48000);
BENCHMARK(benchDelayedDirect)->Args({65, 0})->Args({65, 1})->Args({65, 2});
BENCHMARK(benchDirectFirRuns)->ArgsProduct({{0, 1, 2}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
