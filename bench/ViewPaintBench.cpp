// Painting a 530 x 358 window of 300 views (the headless test window of the view tests
// with a grid of 280 more small views on its stage): every cell prepared and painted,
// as a full repaint does, at window scales 1 and 2, on the calling thread and as many
// workers as the window would use. Reported as frames per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <thread>

#include "CSectorMap.h"
#include "CWindowSharedData.h"
#include "support/ViewPaintSupport.h"

using namespace zun;
using namespace zun::test;

namespace {

constexpr int kGridViews = 280;

CView* addView(CObject* parent, const char* type, const std::string& name, CAttrList attrs) {
  return static_cast<CView*>(addInitialised(parent, type, name.c_str(), attrs));
}

// The painter's share of the machine: min(ceil(0.37 processors), 9) - 1 workers.
int windowWorkers() {
  const double cpus = std::thread::hardware_concurrency();
  return std::max(0, int(std::min(std::ceil(cpus * 0.37), 9.0)) - 1);
}

void BM_PaintWindow(benchmark::State& state) {
  const double scale = double(state.range(0));
  CPaintScene scene;
  if (!scene.loadError.empty() || !scene.main) {
    state.SkipWithError(("load: " + scene.loadError).c_str());
    return;
  }
  CView* grid = addView(scene.view("ui.main.stage"), "test:fill-view", "grid",
                        {{"placement", "full"}, {"width", "full-simple"}, {"height", "full-simple"},
                         {"outer-border", "L130"}, {"color", "Row"},
                         {"inline-alignment-h", "left"}, {"inline-alignment-v", "top"}});
  for (int i = 0; i < kGridViews; ++i)
    addView(grid, "test:fill-view", "g" + std::to_string(i),
            {{"placement", "inline"}, {"width", "10"}, {"height", "10"}, {"outer-border", "R2 B2"},
             {"color", i % 3 ? "ListItem" : "Cell"}, {"color-slots", i % 3 ? "" : ".|/Accent"},
             {"inset", "2"}});
  layoutWindow(scene.main, scale);
  const int workers = windowWorkers();
  for (auto _ : state) paintCells(scene.main, workers, workers);
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["views"] = double(CPaintScene::viewPaths().size() + 1 + kGridViews);
  state.counters["cells"] = double(scene.main->sectorMap->sectors.count());
  state.counters["workers"] = workers;
}

BENCHMARK(BM_PaintWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
