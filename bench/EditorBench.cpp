// The product's editor as the offline host shows it: the time from the view factory to
// the first painted window, and full repaints per second, at backing scales 1 and 2.
// The instance runs silence (48 kHz stereo) between frames, so the editor's connection
// polls live data while it paints.

#include <benchmark/benchmark.h>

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
    if (e) {
      CError::free(e);
      delete u;
      return static_cast<CHostUnit*>(nullptr);
    }
    return u;
  }();
  return unit;
}

void renderBlock(CHostUnit& unit) {
  static std::vector<float> in(kBlock), out0(kBlock), out1(kBlock);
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
}
BENCHMARK(BM_EditorRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
