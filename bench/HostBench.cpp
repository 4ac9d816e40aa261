// Block times around structural changes (algorithm, oversampling, presets) against the
// median block; and a 60 s stereo 48 kHz drum loop through the offline host's path (the component loaded
// from its library, driven through the host calls, 512-frame blocks) at default settings
// and with 8x linear-phase oversampling. The "rtf" counter is the real-time factor:
// seconds of audio rendered per second of wall time. The product's component is used
// when its library exports the entry points, else the host tests' component (the label
// says which).
//
// Linear-phase oversampling is not a host parameter: the product keeps it as the user's
// preference in its local app-data store and reads it when an instance is made. The
// benchmark gives the component a scratch library folder and writes that preference
// there, as the editor would, before opening the oversampled instance.

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CAppData.h"
#include "CHostUnit.h"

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
  CError* e = zun::hostLoadComponent(ZUN_PRODUCT_COMPONENT_PATH, zun::EHostEntry::factory, c);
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

CError* openUnit(zun::CHostUnit& unit, AudioComponent c, bool oversampled) {
  CError* e = unit.open(c);
  if (!e) e = unit.configure(kRate, 2, kBlock);
  // As the offline host: settings are in force from the next block on.
  if (!e) e = unit.setOffline(true);
  if (e || !oversampled) return e;
  zun::SHostParam p;
  float v = 0;
  if (!unit.findParameter("Oversmp", p) && !unit.findParameter("Oversampling", p)) return nullptr;
  e = unit.textToValue(p.id, "8X", v);
  if (!e) e = unit.setParameter(p.id, v);
  // The oversampling stages are rebuilt in the next block: a few blocks of silence bring
  // them (and the latency they report) in.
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
CError* openLinearPhase(zun::CHostUnit& unit, AudioComponent c, std::string& why) {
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
  if (CError* e = openUnit(unit, c, true)) return e;
  if (CError* e = unit.latencyFrames(firLatency)) return e;
  if (firLatency <= iirLatency) why = "the component has no 8x linear-phase oversampling setting";
  return nullptr;
}

void renderLoop(benchmark::State& state, bool oversampled) {
  static const auto input = loop60s();
  std::string label;
  AudioComponent c = component(label);
  if (!c) {
    state.SkipWithError("no component could be loaded");
    return;
  }
  zun::CHostUnit unit;
  std::string why;
  CError* e = oversampled ? openLinearPhase(unit, c, why) : openUnit(unit, c, false);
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
}

void BM_HostLoopDefault(benchmark::State& state) {
  renderLoop(state, false);
}
void BM_HostLoopOversampled8xLinearPhase(benchmark::State& state) {
  renderLoop(state, true);
}

// Block times around structural changes made between blocks, as a real-time host sees
// them: the change, then blocks while the component builds what it asks for away from
// the render thread, then the block that installs it and those after. "worst_us" is the
// slowest of those blocks, "median_us" the median block of the whole run.
void waitForBuilds() {
  void* lib = dlopen(ZUN_PRODUCT_COMPONENT_PATH, RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return;
  using WaitFn = void (*)();
  if (auto wait = reinterpret_cast<WaitFn>(dlsym(lib, "_ZN3zun13CAudioBuilder14waitSharedIdleEv")))
    wait();
  dlclose(lib);
}

// change(unit, flip) makes one change, flip alternating between two settings.
using ChangeFn = std::function<CError*(zun::CHostUnit&, bool)>;

void structuralChange(benchmark::State& state, const ChangeFn& change) {
  std::string label;
  AudioComponent c = component(label);
  if (!c || label != "product") {
    state.SkipWithError("the product component could not be loaded");
    return;
  }
  zun::CHostUnit unit;
  CError* e = unit.open(c);
  if (!e) e = unit.configure(kRate, 2, 256);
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
    waitForBuilds();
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

BENCHMARK(BM_HostChangeAlgorithm)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangeOversampling1xTo8x)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangeOversampling2xTo4x)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangePreset)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_HostChangeState)->Unit(benchmark::kMillisecond)->Iterations(40);

BENCHMARK(BM_HostLoopDefault)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HostLoopOversampled8xLinearPhase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
