// The whole effect: a generated 60 s stereo 48 kHz drum loop through the product's default
// main graph (rendered by the test graph driver in 512-frame chunks), reported as seconds of
// audio rendered per second, at the default settings and with 8x linear-phase oversampling.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "CAppData.h"
#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "driver/GraphDriver.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {
namespace {

constexpr double kRate = 48000.0;
constexpr int kSeconds = 60;

bool loadDescription() {
  static const bool ok = [] {
    ::setenv("ZUN_USER_LIBRARY_DIR", "/dev/null/zun-shaper-bench", 1);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CEmbeddedResources::index(g_zunEmbeddedResources);
    test::ensureGraphTypes();
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    CError* e = shared->loadXMLData(CString("SharedData.xml"), true);
    const bool loaded = e == nullptr;
    CError::free(e);
    return loaded;
  }();
  return ok;
}

// Kick on every beat, snare on 2 and 4, closed hats on eighths, at 120 bpm; the right
// channel has the hats a little louder.
std::vector<std::vector<double>> drumLoop() {
  const int n = int(kRate) * kSeconds;
  std::vector<std::vector<double>> out(2, std::vector<double>(size_t(n), 0.0));
  const int eighth = int(kRate * 0.25);
  uint32_t seed = 1u;
  auto rnd = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) * (2.0 / 16777216.0) - 1.0;
  };
  for (int at = 0, k = 0; at < n; at += eighth, ++k) {
    const bool kick = k % 2 == 0, snare = k % 4 == 2;
    for (int i = 0; i < int(kRate * 0.3) && at + i < n; ++i) {
      const double t = i / kRate;
      double v = 0.15 * rnd() * std::exp(-t / 0.01);  // hat
      double l = v, r = 1.3 * v;
      if (kick) {
        const double body =
            0.7 *
            std::sin(6.283185307179586 * (55.0 * t + 60.0 * 0.01 * (1.0 - std::exp(-t / 0.01)))) *
            std::exp(-t / 0.12);
        l += body;
        r += body;
      }
      if (snare) {
        const double s = 0.4 * rnd() * std::exp(-t / 0.05) +
                         0.3 * std::sin(6.283185307179586 * 190.0 * t) * std::exp(-t / 0.04);
        l += s;
        r += s;
      }
      out[0][size_t(at + i)] += l;
      out[1][size_t(at + i)] += r;
    }
  }
  return out;
}

void setParam(test::GraphDriver& d, const char* name, double value) {
  d.collector()->acquireParamRemapped(CString(name))->setValue(0, nullptr, nullptr, value);
}

void renderLoop(benchmark::State& state, bool oversampled) {
  if (!loadDescription()) {
    state.SkipWithError("description did not load");
    return;
  }
  static const std::vector<std::vector<double>> loop = drumLoop();
  const int n = int(loop[0].size());
  std::vector<double> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  const double* in[2] = {loop[0].data(), loop[1].data()};
  double* out[2] = {left.data(), right.data()};
  for (auto _ : state) {
    state.PauseTiming();
    auto* d = new test::GraphDriver();
    d->env()->sampleRate = kRate;
    CError* e = d->build();
    if (!e) e = d->setInputFormat(2);
    if (e) {
      CError::free(e);
      delete d;
      state.SkipWithError("graph did not build");
      return;
    }
    d->renderChunk(in, out, 0);
    if (oversampled) {
      setParam(*d, "plugin.modMain.lp-oversampling-enable", 1);
      setParam(*d, "plugin.modMain.oversampling", 4);
    }
    state.ResumeTiming();
    d->render(in, out, n, 512);
    benchmark::DoNotOptimize(left.data());
    state.PauseTiming();
    delete d;
    state.ResumeTiming();
  }
  state.counters["audio_s_per_s"] = benchmark::Counter(
      double(kSeconds) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ShaperDefault(benchmark::State& state) {
  renderLoop(state, false);
}
BENCHMARK(BM_ShaperDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShaperOversampled8xLinearPhase(benchmark::State& state) {
  renderLoop(state, true);
}
BENCHMARK(BM_ShaperOversampled8xLinearPhase)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zun
BENCHMARK_MAIN();
