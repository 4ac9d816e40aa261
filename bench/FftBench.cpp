// Forward plus inverse real FFT, in place with the caller's work buffer (as the
// convolution engine calls it), orders 5 to 22 (from 16 on, depending on the variant,
// through the large-transform engine); when the build found FFTW
// (ZUN_HAVE_FFTW), also against its in-place r2c + c2r. After the benchmark run one line
// per order: order, our time, FFTW's time, ratio.

#include "Fft.h"

#include <benchmark/benchmark.h>
#ifdef ZUN_HAVE_FFTW
#include <fftw3.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zun;

struct CTimes {
  double ours = -1;
  double fftw = -1;
};
std::map<int, CTimes> timesByOrder;

std::vector<double> signal(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<double>((i * 7919) % 1000) / 1000.0 - 0.5;
  return x;
}

void benchOurs(benchmark::State& state) {
  const auto order = static_cast<std::int32_t>(state.range(0));
  std::uint32_t specBytes = 0, initBytes = 0;
  std::int32_t workBytes = 0;
  if (fftGetSizes(order, 8, 1, &specBytes, &initBytes, &workBytes) != statusOk) {
    state.SkipWithError("order refused");
    return;
  }
  std::vector<std::uint8_t> mem(specBytes), init(initBytes),
      work(static_cast<std::size_t>(workBytes) + 1);
  CFFTSpec* spec = nullptr;
  fftInitSpec(&spec, order, 8, 1, mem.data(), init.data());
  const std::size_t n = std::size_t(1) << order;
  // 64 bytes of slack so the data can start on a boundary, like pool blocks.
  std::vector<double> buf(n + 8);
  double* data = reinterpret_cast<double*>((reinterpret_cast<std::uintptr_t>(buf.data()) + 63) &
                                           ~std::uintptr_t(63));
  const std::vector<double> x = signal(n);
  std::copy(x.begin(), x.end(), data);
  std::uint8_t* w = workBytes > 0 ? work.data() : nullptr;
  for (auto _ : state) {
    fftForwardReal(data, data, spec, w);
    fftInverseReal(data, data, spec, w);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

#ifdef ZUN_HAVE_FFTW
void benchFftw(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  const int n = 1 << order;
  double* data = fftw_alloc_real(static_cast<std::size_t>(n) + 2);
  auto* spectrum = reinterpret_cast<fftw_complex*>(data);
  fftw_plan fwd = fftw_plan_dft_r2c_1d(n, data, spectrum, FFTW_MEASURE);
  fftw_plan inv = fftw_plan_dft_c2r_1d(n, spectrum, data, FFTW_MEASURE);
  const std::vector<double> x = signal(static_cast<std::size_t>(n));
  std::copy(x.begin(), x.end(), data);
  for (auto _ : state) {
    fftw_execute(fwd);
    fftw_execute(inv);
    benchmark::ClobberMemory();
  }
  fftw_destroy_plan(fwd);
  fftw_destroy_plan(inv);
  fftw_free(data);
  state.SetItemsProcessed(state.iterations());
}
#endif  // ZUN_HAVE_FFTW

// Keeps the per-iteration real time of every run for the summary.
class CCollectingReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0 || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.benchmark_name();
      const auto slash = name.rfind('/');
      const int order = std::stoi(name.substr(slash + 1));
      const double ns = r.real_accumulated_time * 1e9 / static_cast<double>(r.iterations);
      if (name.rfind("Ours", 0) == 0)
        timesByOrder[order].ours = ns;
      else
        timesByOrder[order].fftw = ns;
    }
  }
};

// --fft_type=N selects the variant of processor type code N (cpuSelectVariantByType,
// e.g. 33 for variant 2) instead of this processor's own; the option is taken out of
// the arguments before the benchmark library sees them.
FftStatus selectVariant(int& argc, char** argv) {
  static const std::string option = "--fft_type=";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind(option, 0) != 0) continue;
    const int type = std::atoi(arg.c_str() + option.size());
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    return cpuSelectVariantByType(type);
  }
  return cpuSelectVariant();
}

}  // namespace

int main(int argc, char** argv) {
  const FftStatus st = selectVariant(argc, argv);
  std::printf("FFT variant %d (selection status %d)\n", cpuGetVariant(), st);
  for (int order = 5; order <= 22; ++order) {
    benchmark::RegisterBenchmark("Ours/fwd+inv", benchOurs)->Arg(order);
#ifdef ZUN_HAVE_FFTW
    benchmark::RegisterBenchmark("Fftw/fwd+inv", benchFftw)->Arg(order);
#endif
  }
  benchmark::Initialize(&argc, argv);
  CCollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\norder      ours ns      fftw ns   ratio\n");
  for (const auto& [order, t] : timesByOrder) {
    if (t.ours < 0) {
      std::printf("%5d   (refused)  fftw %10.1f\n", order, t.fftw);
      continue;
    }
    std::printf("%5d %12.1f %12.1f %7.3f\n", order, t.ours, t.fftw,
                t.fftw > 0 ? t.ours / t.fftw : 0.0);
  }
  return 0;
}
