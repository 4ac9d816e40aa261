// Level meters: meter records per second through the visualisation exchange, a listener
// and its base (8 channels x 4 bands, summaries and an output list), and one exchange tick
// with a packet of 32 records. With the meter tests' scene: frames per second of a stereo
// level meter (lamps, peaks, threshold marks; and in density mode) fed 150 records a
// second and painted at 60 frames a second, at window scales 1 and 2; the same frames of a
// ruler with its labels, of grid lines over a graph, and of a level-over-time graph with
// its time ruler fed 150 records a second; and microseconds per ruler layout.

#include <benchmark/benchmark.h>

#include "EditorFuzzTree.h"
#include "CAudioVizData.h"
#include "CLevelMeterBase.h"
#include "CLevelMeterListener.h"
#include "CMemoryReader.h"
#include "CValueList.h"
#include "CVizExchange.h"
#include "CWriteSeqBuffer.h"
#ifdef ZUN_METER_BENCH_PAINT
#include "support/GraphScene.h"
#include "support/GridScene.h"
#include "support/MeterScene.h"
#endif

using namespace zun;
using fuzzeditor::child;

namespace {

struct Meter {
  fuzzeditor::Tree tree;
  CVizExchange* exchange = nullptr;
  CLevelMeterBase* base = nullptr;
  CLevelMeterListener* listener = nullptr;

  Meter() {
    exchange = dynamic_cast<CVizExchange*>(child(
        tree.ui, "ui:viz-exchange", "viz-exchange", {{"interface-client", "ui.interface-client"}}));
    child(tree.ui, "ui:value-list-manual", "out", {});
    CObject* b = child(tree.ui, "ui:level-meter-base", "meter",
                       {{"is-root-view", "true"},
                        {"combo-mode", "rms"},
                        {"combo-mode-peak", "max"},
                        {"accept-single-band", "-1"},
                        {"out-value-list", "ui.out"},
                        {"out-format", "%.1f"}},
                       false);
    child(b, "ui:level-meter-listener", "listener",
          {{"viz-name", "levels"}, {"group-selector", "ui.groupsel"}});
    if (b->initChilds()) std::abort();
    base = dynamic_cast<CLevelMeterBase*>(b);
    listener = base->listeners[0];
  }
};

Meter& meter() {
  static Meter m;
  return m;
}

void BM_RecordThroughListenerAndBase(benchmark::State& state) {
  Meter& m = meter();
  CAudioVizDataMeter record;
  const CString name("levels");
  int64_t i = 0;
  for (auto _ : state) {
    record.channelIndex = uint32_t(i % 8);
    record.bandIndex = uint32_t((i / 8) % 4);
    record.level = 0.25 + 0.001 * double(i % 100);
    record.peak = record.level * 1.5;
    record.time = double(i) * 0.001;
    m.listener->onVizData(name, &record);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RecordThroughListenerAndBase);

void BM_TickWithPacketOf32(benchmark::State& state) {
  Meter& m = meter();
  // One packet: 32 records of the meter's name, all due at the packet's time.
  CWriteSeqBuffer out;
  const double time = 1.0;
  CError::free(out.write(&time, 8));
  const uint32_t count = 32;
  CError::free(out.write(&count, 4));
  CError::free(out.writeString(CString("levels")));
  for (uint32_t k = 0; k < count; ++k) {
    CAudioVizDataMeter r;
    r.channelIndex = k % 8;
    r.bandIndex = k / 8;
    r.level = 0.5;
    r.peak = 0.7;
    r.time = time;
    CError::free(CAudioVizData::writeFramed(out, r));
  }
  const uint32_t end = 0;
  CError::free(out.write(&end, 4));
  CByteBuffer packet;
  out.copyTo(packet);
  for (auto _ : state) {
    CMemoryReader in(packet.data(), int32_t(packet.size()));
    if (CError* e = m.exchange->processVizData(in)) {
      CError::free(e);
      state.SkipWithError("packet refused");
      break;
    }
    CError::free(m.exchange->onTimer());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TickWithPacketOf32);

}  // namespace

#ifdef ZUN_METER_BENCH_PAINT
namespace {

// One frame of 60 a second: 2.5 records on average (150 a second), then prepare and paint.
void BM_LevelMeterFrame(benchmark::State& state) {
  const int scale = int(state.range(0));
  const bool density = state.range(1) != 0;
  test::CMeterSetup setup;
  setup.threshold = true;
  setup.width = 24;
  setup.height = 100;
  setup.attrs = {{"is-vertical", "true"}, {"lamp-size", "5"}, {"is-peak-shown", "true"},
                 {"zone-red", "0"}, {"zone-yellow", "-18"},
                 {"is-density-mode", density ? "true" : "false"}};
  test::CMeterScene scene(setup);
  scene.layoutAt(scale);
  int64_t frame = 0, records = 0;
  for (auto _ : state) {
    const int64_t due = (frame + 1) * 150 / 60;
    for (; records < due; ++records) {
      const double level = -60.0 + double(records % 66);
      const int32_t c = int32_t(records & 1);
      scene.level(c, level, level + 3.0);
      scene.meter->onChannelLevel(0, c, double(records) / 150.0);
    }
    test::paintCells(scene.main, 0, 0);
    ++frame;
  }
  state.SetItemsProcessed(frame);
  state.counters["frames/s"] = benchmark::Counter(double(frame), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LevelMeterFrame)->Args({1, 0})->Args({2, 0})->Args({1, 1})->Args({2, 1})->UseRealTime();

void countFrames(benchmark::State& state, int64_t frames) {
  state.SetItemsProcessed(frames);
  state.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
}

// A left ruler (-60 .. 6 dB) with hairlines and labels: layout, then every cell painted.
void BM_RulerFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  test::CRulerScene scene("left");
  scene.tree.layoutAt(scale);
  int64_t frame = 0;
  for (auto _ : state) {
    scene.ruler->requestLayout();
    benchmark::DoNotOptimize(scene.ruler->layoutRuler());
    test::paintCells(scene.tree.main, 0, 0);
    ++frame;
  }
  countFrames(state, frame);
}
BENCHMARK(BM_RulerFrame)->Arg(1)->Arg(2)->UseRealTime();

// The ruler's layout pass alone (hairlines, label boxes, readouts), in microseconds.
void BM_RulerLayout(benchmark::State& state) {
  test::CRulerScene scene("bottom");
  scene.tree.layoutAt(1.0);
  for (auto _ : state) {
    scene.ruler->requestLayout();
    benchmark::DoNotOptimize(scene.ruler->layoutRuler());
  }
}
BENCHMARK(BM_RulerLayout)->Unit(benchmark::kMicrosecond);

// Logarithmic frequency and dB grid lines over a graph, painted each frame.
void BM_GridFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  test::GridScene scene(test::GridAttrs{{"gain-step", "6"}, {"is-hide-borderlines", "true"}});
  scene.tree.layoutAt(scale);
  int64_t frame = 0;
  for (auto _ : state) {
    scene.lines->invalidate();
    test::paintCells(scene.tree.main, 0, 0);
    ++frame;
  }
  countFrames(state, frame);
}
BENCHMARK(BM_GridFrame)->Arg(1)->Arg(2)->UseRealTime();

// The level-over-time graph fed 150 records a second and painted at 60 frames a second.
void BM_GraphFrame(benchmark::State& state) {
  const double scale = double(state.range(0));
  test::GraphScene scene;
  scene.tree.layoutAt(scale);
  int64_t frame = 0, records = 0;
  double time = 100.0;
  for (auto _ : state) {
    const int64_t due = (frame + 1) * 150 / 60;
    for (; records < due; ++records) {
      time += 1.0 / 150.0;
      const double v = std::pow(10.0, (-6.0 - double(records % 48)) / 20.0);
      scene.graph->onChannelLevelPair(0, 0, time, v, v);
    }
    if (scene.graph->sharedData) scene.graph->sharedData->frameTime = time;
    scene.graph->invalidate();
    test::paintCells(scene.tree.main, 0, 0);
    ++frame;
  }
  countFrames(state, frame);
}
BENCHMARK(BM_GraphFrame)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace
#endif

BENCHMARK_MAIN();
