// The product's editor as the offline host shows it: the time from the view factory to
// the first painted window, and full repaints per second, at backing scales 1 and 2.
// Between frames the instance renders a drum-like input (48 kHz stereo, offline, so the
// meters it feeds are switched on within the render call): every repaint shows live
// meters and a moving graph. Also the resident memory of an editor left open over a
// ten-minute render.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AppKit.h"
#include "CEditorHost.h"
#include "CHostUnit.h"

namespace {

using namespace zun;

constexpr UInt32 kBlock = 1200;  // one editor frame at 40 per second
constexpr double kRate = 48000.0;

// The instance the editor shows; null when the product cannot be opened.
CHostUnit* instance() {
  static CHostUnit* unit = [] {
    AudioComponent component = nullptr;
    if (CError* e = hostLoadComponent(ZUN_PRODUCT_COMPONENT_PATH, EHostEntry::factory, component)) {
      CError::free(e);
      return static_cast<CHostUnit*>(nullptr);
    }
    auto* u = new CHostUnit();
    CError* e = u->open(component);
    if (!e) e = u->configure(kRate, 2, kBlock);
    if (!e) e = u->setOffline(true);
    if (e) {
      CError::free(e);
      delete u;
      return static_cast<CHostUnit*>(nullptr);
    }
    return u;
  }();
  return unit;
}

// A decaying 110 Hz thump every quarter of a second, the same on both channels.
void renderBlock(CHostUnit& unit) {
  static std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
  static uint64_t frame = 0;
  for (UInt32 i = 0; i < kBlock; ++i, ++frame) {
    const double t = std::fmod(double(frame) / kRate, 0.25);
    in[i] = float(0.8 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 110.0 * t));
  }
  const float* ins[2] = {in.data(), in.data()};
  float* outs[2] = {out0.data(), out1.data()};
  if (CError* e = unit.render(ins, outs, kBlock)) CError::free(e);
}

// Factory to first paint: the window opens after the opener's wait, so the clock runs
// until the view holds a painted picture.
void BM_EditorOpen(benchmark::State& state) {
  CHostUnit* unit = instance();
  if (!unit) {
    state.SkipWithError("the product component cannot be opened");
    return;
  }
  const double scale = double(state.range(0));
  for (auto _ : state) {
    CEditorHost editor;
    if (CError* e = editor.open(ZUN_PRODUCT_COMPONENT_PATH, *unit, scale)) {
      CError::free(e);
      state.SkipWithError("the editor does not open");
      return;
    }
    editor.advance(0.3);
    benchmark::DoNotOptimize(editor.view()->pixelAt(0, 0));
    state.PauseTiming();
    editor.close();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EditorOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One frame: a block of audio, the whole view marked for drawing, one frame time of the
// editor's clock; items per second = repaints per second.
void BM_EditorRepaint(benchmark::State& state) {
  CHostUnit* unit = instance();
  if (!unit) {
    state.SkipWithError("the product component cannot be opened");
    return;
  }
  CEditorHost editor;
  if (CError* e = editor.open(ZUN_PRODUCT_COMPONENT_PATH, *unit, double(state.range(0)))) {
    CError::free(e);
    state.SkipWithError("the editor does not open");
    return;
  }
  editor.advance(0.3);
  for (auto _ : state) {
    renderBlock(*unit);
    editor.view()->setNeedsDisplay(YES);
    editor.advance(kBlock / kRate);
  }
  state.SetItemsProcessed(state.iterations());
  // 1 when the output meter showed lit (green) lamps at the end: the frames were live.
  const int64_t scale = state.range(0);
  NSView* view = editor.view();
  const bool painted = view->pixelsWide() > 469 * scale && view->pixelsHigh() > 170 * scale;
  const unsigned char* p = painted ? view->pixelAt(469 * scale, 170 * scale) : nullptr;
  state.counters["meters_live"] = p && p[1] > p[0] + 20 ? 1 : 0;
}
BENCHMARK(BM_EditorRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Resident memory of the process, in bytes.
double residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The editor open over a long render, as the offline host keeps it: its clock follows the
// audio's time, so ten minutes of audio are ten minutes of the editor's timers and
// repaints. Reports how much resident memory grew from the first minute to the tenth
// (flat memory keeps this within a few megabytes) and the draw records the view kept.
void BM_EditorMemoryOverLongRender(benchmark::State& state) {
  CHostUnit* unit = instance();
  if (!unit) {
    state.SkipWithError("the product component cannot be opened");
    return;
  }
  for (auto _ : state) {
    CEditorHost editor;
    if (CError* e = editor.open(ZUN_PRODUCT_COMPONENT_PATH, *unit, double(state.range(0)))) {
      CError::free(e);
      state.SkipWithError("the editor does not open");
      return;
    }
    const long blocksPerMinute = long(60 * kRate) / kBlock;
    double atOneMinute = 0;
    for (long block = 0; block < 10 * blocksPerMinute; ++block) {
      if (block == blocksPerMinute) atOneMinute = residentBytes();
      renderBlock(*unit);
      editor.advance(kBlock / kRate);
    }
    const double atTenMinutes = residentBytes();
    state.counters["rss_1min_MB"] = atOneMinute / 1e6;
    state.counters["rss_10min_MB"] = atTenMinutes / 1e6;
    state.counters["growth_1_to_10min_MB"] = (atTenMinutes - atOneMinute) / 1e6;
    state.counters["draw_records"] = double(editor.view()->draws().size());
  }
}
BENCHMARK(BM_EditorMemoryOverLongRender)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
