// A 60 s stereo 48 kHz drum loop through the offline host's path (the component loaded
// from its library, driven through the host calls, 512-frame blocks) at default settings
// and with 8x linear-phase oversampling. The "rtf" counter is the real-time factor:
// seconds of audio rendered per second of wall time. The product's component is used
// when its library exports the entry points, else the host tests' component (the label
// says which).

#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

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

AudioComponent component(std::string& label) {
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

bool setByText(zun::CHostUnit& unit, const char* name, const char* text) {
  zun::SHostParam p;
  float v = 0;
  if (!unit.findParameter(name, p)) return false;
  CError* e = unit.textToValue(p.id, text, v);
  if (!e) e = unit.setParameter(p.id, v);
  if (e) CError::free(e);
  return e == nullptr;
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
  CError* e = unit.open(c);
  if (!e) e = unit.configure(kRate, 2, kBlock);
  if (e) {
    state.SkipWithError(zun::hostTakeErrorText(e).c_str());
    return;
  }
  if (oversampled && (!setByText(unit, "Oversampling", "8X") ||
                      !(setByText(unit, "Linear-phase oversampling enable", "On") ||
                        setByText(unit, "Linear-phase oversampling enable", "1")))) {
    state.SkipWithError("the component has no 8x linear-phase oversampling setting");
    return;
  }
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
  state.counters["rtf"] = benchmark::Counter(static_cast<double>(kSeconds),
                                             benchmark::Counter::kIsIterationInvariantRate);
}

void BM_HostLoopDefault(benchmark::State& state) {
  renderLoop(state, false);
}
void BM_HostLoopOversampled8xLinearPhase(benchmark::State& state) {
  renderLoop(state, true);
}

BENCHMARK(BM_HostLoopDefault)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_HostLoopOversampled8xLinearPhase)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
