// The window renderer at work on a 530 x 358 window of 300 views (the window paint test
// window with a grid of small views on its stage), at window scales 1 and 2: a full
// repaint and the repaint of one view through a render tick, on the calling thread alone
// (0) and with the workers the cost formula gives (-1); frames per second. And the cost
// of one routed mouse move, in microseconds.

#include <benchmark/benchmark.h>

#include <string>

#include "CSectorMap.h"
#include "CWindowRenderer.h"
#include "NSEvent.h"
#include "support/WindowTestSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

constexpr int kGridViews = 287;  // with the 13 of the description: 300

void addGrid(CPaintEditor& editor) {
  CObject* stage = editor.root->findObject(CString("ui.main.stage"));
  CObject* grid = addInitialised(stage, "test:fill-view", "grid",
                      {{"placement", "overlay"}, {"width", "full-simple"}, {"height", "full-simple"},
                       {"outer-border", "L160"}, {"color", "Side"},
                       {"inline-alignment-h", "left"}, {"inline-alignment-v", "top"}});
  for (int i = 0; i < kGridViews; ++i)
    addInitialised(grid, "test:fill-view", ("g" + std::to_string(i)).c_str(),
        {{"placement", "inline"}, {"width", "10"}, {"height", "10"}, {"outer-border", "R2 B2"},
         {"color", i % 3 ? "Cell" : "Accent"}});
  CError::free(static_cast<CView*>(editor.main)->ensureLayout());
}

void BM_FullRepaint(benchmark::State& state) {
  CPaintEditor editor(false, double(state.range(0)));
  addGrid(editor);
  editor.window->forcedPaintWorkers = int32_t(state.range(1));
  editor.paintAll();
  for (auto _ : state) {
    editor.main->invalidate();
    editor.main->invalidateChilds();
    editor.tick();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["workers"] = editor.window->lastPaintWorkers;
}

void BM_OneViewRepaint(benchmark::State& state) {
  CPaintEditor editor(false, double(state.range(0)));
  addGrid(editor);
  editor.window->forcedPaintWorkers = int32_t(state.range(1));
  editor.paintAll();
  auto* cell = dynamic_cast<CView*>(editor.root->findObject(CString("ui.main.row.cell2")));
  for (auto _ : state) {
    cell->invalidate();
    editor.tick();
  }
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RoutedMouseMove(benchmark::State& state) {
  CPaintEditor editor(false, 1.0);
  addGrid(editor);
  NSWindow* w = editor.nativeWindow();
  NSInputStandIn::enter(w);
  int i = 0;
  for (auto _ : state) {
    NSInputStandIn::move(w, 170 + (i % 300), 110 + (i % 200), 0);
    ++i;
  }
  state.counters["us_per_move"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Scale, workers (-1: as the cost formula says).
BENCHMARK(BM_FullRepaint)->Args({1, 0})->Args({1, -1})->Args({2, 0})->Args({2, -1})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneViewRepaint)->Args({1, 0})->Args({1, -1})->Args({2, 0})->Args({2, -1})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_RoutedMouseMove)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
