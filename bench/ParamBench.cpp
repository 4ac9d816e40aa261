// Parameter layer costs: a dragged control (many changes of one element merged in the
// queue), one render chunk applying changes of many parameters, and value texts.

#include <benchmark/benchmark.h>

#include <string>

#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioParamConverterLog.h"
#include "CNotifyServer.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

struct Setup {
  CObject* root;
  CAudioParamCollector* collector;
  Setup() {
    CError::free(registerSystemTypes());
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* env = nullptr;
    CObject* col = nullptr;
    CError::free(root->addChild(&env, CString("audio:audio-env"), CString("env"), false));
    CError::free(root->addChild(&col, CString("audio:param-collector"), CString("c"), false));
    collector = static_cast<CAudioParamCollector*>(col);
    collector->setEnvironment(static_cast<CAudioEnv*>(env));
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

// A parameter with one value per element and defaults {0} in group 0.
CAudioParam* makeParam(const std::string& name) {
  CAudioParam* p = setup().collector->acquireParam(CString(name.c_str()));
  const double zero = 0;
  CAudioParamChange r;
  r.group = kParamAllGroups;
  r.count = 1;
  r.truncate = 1;
  r.values = &zero;
  p->setValues(r, nullptr, nullptr);
  return p;
}

void render() {
  CAudioParamChangeList* list = setup().collector->takePendingChanges();
  setup().collector->applyQueuedChanges(list);
  CAudioParamCollector::freeChangeList(list);
}

void BM_DragOneElement(benchmark::State& state) {
  CAudioParam* p = makeParam("drag");
  render();
  double v = 0;
  for (auto _ : state) {
    for (int k = 0; k < 64; ++k) p->setValue(0, nullptr, nullptr, v += 1);
    render();
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_DragOneElement);

void BM_ChunkOfManyParams(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<CAudioParam*> params;
  for (int k = 0; k < n; ++k) params.push_back(makeParam("many" + std::to_string(k)));
  render();
  double v = 0;
  for (auto _ : state) {
    for (CAudioParam* p : params) p->setValue(0, nullptr, nullptr, v += 1);
    CAudioParamChangeList* list = setup().collector->takePendingChanges();
    setup().collector->applyQueuedChanges(list);
    CAudioParamCollector::freeChangeList(list);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ChunkOfManyParams)->Arg(16)->Arg(256);

// Several controls dragged at once: every parameter changes four times per chunk, and
// each later change must find its parameter's queued change among all the others.
void BM_DragManyParams(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<CAudioParam*> params;
  for (int k = 0; k < n; ++k) params.push_back(makeParam("dragged" + std::to_string(k)));
  render();
  double v = 0;
  for (auto _ : state) {
    for (int round = 0; round < 4; ++round)
      for (CAudioParam* p : params) p->setValue(0, nullptr, nullptr, v += 1);
    render();
  }
  state.SetItemsProcessed(state.iterations() * n * 4);
}
BENCHMARK(BM_DragManyParams)->Arg(16)->Arg(256);

void BM_FrequencyText(benchmark::State& state) {
  double v = 20;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CAudioParamConverterFreq::formatValue(0, v));
    v = v > 20000 ? 20 : v * 1.01;
  }
}
BENCHMARK(BM_FrequencyText);

}  // namespace

BENCHMARK_MAIN();
