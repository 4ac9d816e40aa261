// Block times around structural changes (algorithm, oversampling, presets) against the
// median block; and a 60 s stereo 48 kHz drum loop through the offline host's path (the component loaded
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

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CHostUnit.h"
#include "ScratchFolder.h"
#include "support/EditorChurn.h"
#include "support/StructuralChanges.h"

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
const std::string& scratchLibrary() { return zun::test::useScratchLibrary("zunhostbench"); }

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
  // As the offline host: settings are in force from the next block on.
  if (!e) e = unit.setOffline(true);
  if (!e && algorithm) e = setText(unit, "Algorit", "Algorithm", algorithm);
  if (e || !oversampled) return e;
  e = setText(unit, "Oversmp", "Oversampling", factor);
  // The oversampling stages are rebuilt in the next block: a few blocks of silence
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

// Block times around structural changes made between blocks, as a real-time host sees
// them: the change, then blocks while the component builds what it asks for away from
// the render thread, then the block that installs it and those after. "worst_us" is the
// slowest of those blocks, "median_us" the median block of the whole run.

// change(unit, flip) makes one change, flip alternating between two settings.
using ChangeFn = std::function<CError*(zun::CHostUnit&, bool)>;

// setup, when given, runs once before the first blocks (a setting the changes start from).
void structuralChange(benchmark::State& state, const ChangeFn& change,
                      const std::function<CError*(zun::CHostUnit&)>& setup = nullptr) {
  std::string label;
  AudioComponent c = component(label);
  if (!c || label != "product") {
    state.SkipWithError("the product component could not be loaded");
    return;
  }
  zun::CHostUnit unit;
  CError* e = unit.open(c);
  if (!e) e = unit.configure(kRate, 2, 256);
  if (!e && setup) e = setup(unit);
  static const auto input = loop60s();
  std::vector<float> out0(256), out1(256);
  float* op[2] = {out0.data(), out1.data()};
  size_t at = 0;
  std::vector<double> times;
  double worst = 0;
  const auto block = [&](bool afterChange) {
    if (at + 256 > input[0].size()) at = 0;
    const float* ip[2] = {input[0].data() + at, input[1].data() + at};
    at += 256;
    const auto t0 = std::chrono::steady_clock::now();
    CError* err = unit.render(ip, op, 256);
    const double us =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    if (err && !e) e = err;
    else if (err) CError::free(err);
    times.push_back(us);
    if (afterChange && us > worst) worst = us;
  };
  for (int i = 0; i < 16 && !e; ++i) block(false);
  bool flip = false;
  for (auto _ : state) {
    if (e) break;
    flip = !flip;
    e = change(unit, flip);
    for (int i = 0; i < 4 && !e; ++i) block(true);
    hosttest::waitForBuilds(ZUN_PRODUCT_COMPONENT_PATH);
    for (int i = 0; i < 8 && !e; ++i) block(true);
  }
  if (e) {
    state.SkipWithError(zun::hostTakeErrorText(e).c_str());
    return;
  }
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["worst_us"] = worst;
}

ChangeFn setParam(const char* name, float a, float b) {
  return [=](zun::CHostUnit& unit, bool flip) -> CError* {
    zun::SHostParam p;
    if (!unit.findParameter(name, p)) return nullptr;
    return unit.setParameter(p.id, flip ? a : b);
  };
}

void BM_HostChangeAlgorithm(benchmark::State& state) {
  structuralChange(state, setParam("Algorit", 1, 3));
}
void BM_HostChangeOversampling1xTo8x(benchmark::State& state) {
  structuralChange(state, setParam("Oversmp", 4, 1));
}
void BM_HostChangeOversampling2xTo4x(benchmark::State& state) {
  structuralChange(state, setParam("Oversmp", 3, 2));
}
void BM_HostChangePreset(benchmark::State& state) {
  structuralChange(state, [](zun::CHostUnit& unit, bool flip) {
    return unit.applyPreset(flip ? "Mix Bus Punch" : "Legacy Drums");
  });
}
void BM_HostChangeLinearPhase(benchmark::State& state) {
  // At 8X, switched on and off by an editor, as the user does (it is no host parameter).
  structuralChange(
      state,
      [](zun::CHostUnit& unit, bool flip) -> CError* {
        const OSStatus s = hosttest::editorSetValue(unit, "plugin.modMain.lp-oversampling-enable",
                                                    flip ? 1.0 : 0.0);
        return s == noErr ? nullptr
                          : CError::make(nullptr, zun::CString("HostBench"), __LINE__,
                                         zun::CString(), zun::CString("editor change refused"));
      },
      [](zun::CHostUnit& unit) -> CError* {
        zun::SHostParam over;
        return unit.findParameter("Oversmp", over) ? unit.setParameter(over.id, 4) : nullptr;
      });
}
void BM_HostChangeState(benchmark::State& state) {
  // Two states: Precise B at 4X and the defaults.
  std::vector<uint8_t> blobs[2];
  structuralChange(state, [&blobs](zun::CHostUnit& unit, bool flip) -> CError* {
    if (blobs[0].empty()) {
      zun::SHostParam algo, over;
      if (!unit.findParameter("Algorit", algo) || !unit.findParameter("Oversmp", over))
        return nullptr;
      CError* e = unit.saveState(blobs[1]);
      if (!e) e = unit.setParameter(algo.id, 3);
      if (!e) e = unit.setParameter(over.id, 3);
      if (!e) e = unit.saveState(blobs[0]);
      if (e) return e;
    }
    return unit.loadState(blobs[flip ? 0 : 1]);
  });
}

double threadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// A host restoring a project on a real-time unit: after Initialize and before its first
// render, from its main thread, it sets every host parameter one by one (Arg 0), each to
// another value (the algorithm to "Precise B" and the oversampling to 4X among them), or
// loads a state holding those values (Arg 1: the state gives every parameter one by one
// too, then the instance's own settings), then renders. "set_all_ms" is the time of the
// setting calls (or of the state load), "per_setting_us" that over the number of
// parameters, "first_block_us" the render call after them; all CPU time of the calling
// thread, which does the work (a loaded machine moves wall times far more).
void BM_HostEveryParameterBeforeAudio(benchmark::State& state) {
  const bool viaState = state.range(0) == 1;
  std::string label;
  AudioComponent c = component(label);
  if (!c || label != "product") {
    state.SkipWithError("the product component could not be loaded");
    return;
  }
  std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
  for (size_t i = 0; i < kBlock; ++i) in[i] = static_cast<float>(0.5 * std::sin(0.1 * double(i)));
  const float* ip[2] = {in.data(), in.data()};
  float* op[2] = {out0.data(), out1.data()};
  double setMs = 0, firstUs = 0;
  size_t count = 0;
  for (auto _ : state) {
    zun::CHostUnit unit;
    CError* e = unit.open(c);
    if (!e) e = unit.configure(kRate, 2, kBlock);
    std::vector<zun::SHostParam> params;
    if (!e) e = unit.parameters(params);
    // Every parameter but Bypass, to a value away from its default.
    std::vector<std::pair<AudioUnitParameterID, float>> values;
    for (const zun::SHostParam& p : params) {
      if (p.name == "Bypass") continue;
      float v = p.defaultValue < 0.5f ? 0.8f : 0.2f;
      if (p.name == "Algorit") v = 1.0f;   // Precise B
      if (p.name == "Oversmp") v = 0.75f;  // 4X
      values.emplace_back(p.id, v);
    }
    std::vector<uint8_t> blob;
    if (!e && viaState) {
      zun::CHostUnit source;
      e = source.open(c);
      for (const auto& [id, v] : values)
        if (!e) e = source.setParameter(id, v);
      if (!e) e = source.saveState(blob);
    }
    const double t0 = threadCpuSeconds();
    if (viaState) {
      if (!e) e = unit.loadState(blob);
    } else {
      for (const auto& [id, v] : values)
        if (!e) e = unit.setParameter(id, v);
    }
    const double t1 = threadCpuSeconds();
    if (!e) e = unit.render(ip, op, kBlock);
    const double t2 = threadCpuSeconds();
    if (e) {
      state.SkipWithError(zun::hostTakeErrorText(e).c_str());
      return;
    }
    setMs += 1e3 * (t1 - t0);
    firstUs += 1e6 * (t2 - t1);
    count = values.size();
    benchmark::DoNotOptimize(out0.data());
  }
  const double n = double(state.iterations());
  state.SetLabel(label);
  state.counters["parameters"] = double(count);
  state.counters["set_all_ms"] = setMs / n;
  state.counters["per_setting_us"] = 1e3 * setMs / n / double(count ? count : 1);
  state.counters["first_block_us"] = firstUs / n;
}

BENCHMARK(BM_HostEveryParameterBeforeAudio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_HostChangeAlgorithm)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangeOversampling1xTo8x)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangeOversampling2xTo4x)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangePreset)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangeState)->Unit(benchmark::kMillisecond)->Iterations(40);

// The half-band runs come before every linear-phase one: the component keeps the
// linear-phase preference once it has read it.
BENCHMARK(BM_HostLoopDefault)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HostTableAlgorithm)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HostTableIIR)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HostEditorChurnHeap)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_HostLoopOversampled8xLinearPhase)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HostTableLinearPhase)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HostChangeLinearPhase)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

BENCHMARK_MAIN();
