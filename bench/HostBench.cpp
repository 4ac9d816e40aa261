// A 60 s stereo 48 kHz drum loop through the offline host's path (the component loaded
// from its library, driven through the host calls, 512-frame blocks) at default settings
// and with 8x linear-phase oversampling, then the table of the README: every algorithm at
// its default settings, and 2x, 4x and 8x oversampling with the half-band IIR filters and
// with the linear-phase filters. The "rtf" counter is the real-time factor: seconds of
// audio rendered per second of CPU time; "cpu_ms_per_s" the milliseconds of CPU time per second
// of audio.
// The product's component is used when its library exports the entry points, else the host
// tests' component (the label says which). ZUN_HOSTBENCH_COMPONENT names another build of
// the effect's library (an older one, to compare in the same run).
//
// Linear-phase oversampling is not a host parameter: the product keeps it as the user's
// preference in its local app-data store and reads it when an instance is made. The
// benchmark gives the component a scratch library folder and writes that preference
// there, as the editor would, before opening the oversampled instance.
//
// BM_HostEditorChurnHeap measures the heap while structural changes and editors come and
// go (see there).

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sndfile.h>

#include <time.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CHostUnit.h"
#include "support/EditorChurn.h"

namespace {

using zun::CError;

constexpr double kRate = 48000;
constexpr size_t kSeconds = 60;
constexpr UInt32 kBlock = 512;

// The bundled loop repeated to 60 s (a synthetic beat when the file is missing).
std::vector<std::vector<float>> loop60s() {
  const size_t frames = static_cast<size_t>(kRate) * kSeconds;
  std::vector<std::vector<float>> planes(2, std::vector<float>(frames));
  SF_INFO info{};
  SNDFILE* f = sf_open(ZUN_DRUMLOOP_PATH, SFM_READ, &info);
  std::vector<float> loop;
  if (f && info.channels == 2 && info.frames > 0) {
    loop.resize(static_cast<size_t>(info.frames) * 2);
    sf_readf_float(f, loop.data(), info.frames);
  }
  if (f) sf_close(f);
  if (loop.empty()) {
    loop.resize(2 * 24000);
    for (size_t i = 0; i < 24000; ++i)
      loop[2 * i] = loop[2 * i + 1] =
          static_cast<float>(std::sin(2 * M_PI * 60.0 * i / kRate) * std::exp(-i / 3000.0));
  }
  const size_t loopFrames = loop.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    planes[0][i] = loop[2 * (i % loopFrames)];
    planes[1][i] = loop[2 * (i % loopFrames) + 1];
  }
  return planes;
}

// A scratch user library for the component's app-data stores, set before it is loaded and
// removed at exit, so no real preference is read or written.
const std::string& scratchLibrary() {
  static const std::string path = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zunhostbenchXXXXXX").string();
    if (!::mkdtemp(pattern.data())) return std::string();
    ::setenv("ZUN_USER_LIBRARY_DIR", pattern.c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchLibrary(), ignored);
    });
    return pattern;
  }();
  return path;
}

// The product's local store (the same folder the component's own copy of the stores uses).
bool setLocalPreference(const char* name, const char* value) {
  zun::CAppDataLocal store(zun::CString("Tembrik"), zun::CString("Audio Plug-Ins"),
                           zun::CString("Surgewinder"));
  return zun::CAppData::writeString(&store, zun::CString(name), zun::CString(value), nullptr);
}

AudioComponent component(std::string& label) {
  scratchLibrary();
  AudioComponent c = nullptr;
  const char* other = std::getenv("ZUN_HOSTBENCH_COMPONENT");
  CError* e = zun::hostLoadComponent(other && *other ? other : ZUN_PRODUCT_COMPONENT_PATH,
                                     zun::EHostEntry::factory, c);
  if (!e) {
    label = "product";
    return c;
  }
  CError::free(e);
#ifdef ZUN_TEST_COMPONENT_PATH
  e = zun::hostLoadComponent(ZUN_TEST_COMPONENT_PATH, zun::EHostEntry::factory, c);
  if (!e) {
    label = "test component (product not loadable)";
    return c;
  }
  CError::free(e);
#endif
  return nullptr;
}

// Sets a parameter by its displayed text; a component without the parameter is left alone.
CError* setText(zun::CHostUnit& unit, const char* name, const char* alias, const char* text) {
  zun::SHostParam p;
  float v = 0;
  if (!unit.findParameter(name, p) && !unit.findParameter(alias, p)) return nullptr;
  CError* e = unit.textToValue(p.id, text, v);
  if (!e) e = unit.setParameter(p.id, v);
  return e;
}

CError* openUnit(zun::CHostUnit& unit, AudioComponent c, bool oversampled,
                 const char* factor = "8X", const char* algorithm = nullptr) {
  CError* e = unit.open(c);
  if (!e) e = unit.configure(kRate, 2, kBlock);
  if (!e && algorithm) e = setText(unit, "Algorit", "Algorithm", algorithm);
  if (e || !oversampled) return e;
  e = setText(unit, "Oversmp", "Oversampling", factor);
  // The oversampling stages are rebuilt by the render thread: a few blocks of silence
  // bring them (and the latency they report) in.
  std::vector<float> zeros(kBlock), sink0(kBlock), sink1(kBlock);
  const float* ip[2] = {zeros.data(), zeros.data()};
  float* op[2] = {sink0.data(), sink1.data()};
  for (int i = 0; i < 4 && !e; ++i) e = unit.render(ip, op, kBlock);
  return e;
}

// 8x with the half-band IIR filters (once, before the preference exists), then 8x with the
// linear-phase preference set: the FIR filters' delay shows in the latency, which proves the
// preference reached the instance. The component caches the preference once it has read it,
// so the probe must run before it is written.
CError* openLinearPhase(zun::CHostUnit& unit, AudioComponent c, std::string& why,
                        const char* factor = "8X") {
  static UInt32 iirLatency = 0;
  static const std::string probeWhy = [&] {
    zun::CHostUnit probe;
    CError* e = openUnit(probe, c, true);
    if (!e) e = probe.latencyFrames(iirLatency);
    if (e) return zun::hostTakeErrorText(e);
    if (!setLocalPreference("lp-oversampling-enable", "1"))
      return std::string("cannot write the preference");
    return std::string();
  }();
  why = probeWhy;
  if (!why.empty()) return nullptr;
  UInt32 firLatency = 0;
  if (CError* e = openUnit(unit, c, true, factor)) return e;
  if (CError* e = unit.latencyFrames(firLatency)) return e;
  if (firLatency <= iirLatency) why = "the component has no 8x linear-phase oversampling setting";
  return nullptr;
}

enum class EFilters { none, iir, linearPhase };

void renderLoop(benchmark::State& state, EFilters filters, const char* factor = "8X",
                const char* algorithm = nullptr) {
  static const auto input = loop60s();
  std::string label;
  AudioComponent c = component(label);
  if (!c) {
    state.SkipWithError("no component could be loaded");
    return;
  }
  zun::CHostUnit unit;
  std::string why;
  CError* e = filters == EFilters::linearPhase ? openLinearPhase(unit, c, why, factor)
                                               : openUnit(unit, c, filters == EFilters::iir,
                                                          factor, algorithm);
  if (e) why = zun::hostTakeErrorText(e);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  UInt32 latency = 0;
  if (CError* err = unit.latencyFrames(latency)) CError::free(err);
  std::vector<float> out0(kBlock), out1(kBlock);
  float* op[2] = {out0.data(), out1.data()};
  const size_t frames = input[0].size();
  // The thread's CPU time over the timed loop, for the table's milliseconds per second.
  auto threadCpu = [] {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
  };
  const double cpuStart = threadCpu();
  for (auto _ : state) {
    for (size_t at = 0; at + kBlock <= frames; at += kBlock) {
      const float* ip[2] = {input[0].data() + at, input[1].data() + at};
      if (CError* err = unit.render(ip, op, kBlock)) {
        state.SkipWithError(zun::hostTakeErrorText(err).c_str());
        return;
      }
    }
    benchmark::DoNotOptimize(out0.data());
  }
  state.SetLabel(label);
  state.counters["latency"] = latency;
  state.counters["rtf"] = benchmark::Counter(static_cast<double>(kSeconds),
                                             benchmark::Counter::kIsIterationInvariantRate);
  // Milliseconds of CPU per second of stereo audio (the README's table).
  const double cpu = threadCpu() - cpuStart;
  if (state.iterations() > 0)
    state.counters["cpu_ms_per_s"] = 1e3 * cpu / (double(state.iterations()) * kSeconds);
}

void BM_HostLoopDefault(benchmark::State& state) {
  renderLoop(state, EFilters::none);
}
void BM_HostLoopOversampled8xLinearPhase(benchmark::State& state) {
  renderLoop(state, EFilters::linearPhase);
}

// The algorithms by their displayed names ("Precise U" and "Precise B" show shortened).
const char* const kAlgorithms[] = {"Legacy", "Precise", "PrecisU", "PrecisB"};
const char* const kFactors[] = {"2X", "4X", "8X"};

void BM_HostTableAlgorithm(benchmark::State& state) {
  const char* name = kAlgorithms[state.range(0)];
  renderLoop(state, EFilters::none, "1X", name);
}
void BM_HostTableIIR(benchmark::State& state) {
  renderLoop(state, EFilters::iir, kFactors[state.range(0)]);
}
void BM_HostTableLinearPhase(benchmark::State& state) {
  renderLoop(state, EFilters::linearPhase, kFactors[state.range(0)]);
}

// Structural changes and editors attaching, listening (real and invented names) and
// detaching while the host renders (the threaded host test's run, longer): the heap in
// use (malloc's, which holds the pool's chunks) after a warm-up run, in which three
// editors crash and keep their ids, and after the timed runs, whose editors all detach. "growth" is the difference in bytes over all timed runs, "per-run" the
// same per run; a flat memory shows as a growth near 0 however many runs there are.
void BM_HostEditorChurnHeap(benchmark::State& state) {
  std::string label;
  AudioComponent c = component(label);
  zun::CHostUnit unit;
  CError* e = c ? openUnit(unit, c, false) : nullptr;
  if (!c || e) {
    state.SkipWithError(c ? zun::hostTakeErrorText(e).c_str() : "no component could be loaded");
    return;
  }
  if (!hosttest::runEditorChurn(unit, 3, 200, 400, 1, true).transport) {
    state.SkipWithError("the component has no editor transport");
    return;
  }
  const size_t before = mallinfo2().uordblks;
  long runs = 0, failures = 0;
  for (auto _ : state) {
    failures += hosttest::runEditorChurn(unit, 3, 200, 400, unsigned(2 + runs), false).failures;
    ++runs;
  }
  const double growth = double(mallinfo2().uordblks) - double(before);
  state.SetLabel(label);
  state.counters["heap-MB"] = double(before) / (1 << 20);
  state.counters["growth"] = growth;
  state.counters["per-run"] = runs ? growth / double(runs) : 0.0;
  state.counters["failures"] = double(failures);
}

// The half-band runs come before every linear-phase one: the component keeps the
// linear-phase preference once it has read it.
BENCHMARK(BM_HostLoopDefault)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HostTableAlgorithm)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HostTableIIR)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HostEditorChurnHeap)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_HostLoopOversampled8xLinearPhase)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HostTableLinearPhase)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
