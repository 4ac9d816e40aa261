// Meter records made on a render thread reach a level-meter base of the editor of the same
// instance: collector, loopback transport, the editor's visualisation exchange, the
// listener and the base's "sum-value".

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "BoundedWait.h"
#include "CAudioEnv.h"
#include "CAudioVizCollector.h"
#include "CLevelMeterBase.h"
#include "CRunLoop.h"
#include "CVizExchange.h"
#include "MeterListenerTypeRows.h"
#include "TestTypes.h"
#include "support/LoopAudioSide.h"
#include "support/ParamsTestSupport.h"

namespace zun {
namespace {

using test::str;

constexpr const char* kMeter = "out-meter";
constexpr double kBlockSeconds = 512.0 / 48000.0;

TEST(EditorLoopThread, MeterRecordsFromTheRenderThreadReachTheSummary) {
  test::AudioSideLoop in("interface-client");
  test::ensureParamsTestTypes();
  test::registerTypes({&meterListenerTypeRows});
  test::loadEditorTemplates(in.editorRoot);
  ASSERT_EQ(in.poll(), "");
  CObject* ui = in.client->getParent();
  CObject* data = nullptr;
  CError::free(ui->addChild(&data, CString("ui:window-shared-data"), CString("window-shared-data"),
                            false));
  test::make(ui, "ptest:group-selector", "groupsel");
  // No timer child: the test runs the exchange's ticks itself.
  auto* exchange = dynamic_cast<CVizExchange*>(test::make(
      ui, "ui:viz-exchange", "viz-exchange", {{"interface-client", "ui.interface-client"}}));
  ASSERT_NE(exchange, nullptr);
  // The listener comes before the meter initialises its children.
  test::CChildWay way;
  way.beforeChilds = [](CObject* meter) {
    test::make(meter, "ui:level-meter-listener", "listener",
               {{"viz-name", kMeter}, {"group-selector", "ui.groupsel"}});
  };
  std::string error;
  CObject* base = test::makeChild(ui, "ui:level-meter-base", "meter",
                                  {{"is-root-view", "true"},
                                   {"combo-mode", "max"},
                                   {"combo-mode-peak", "max"},
                                   {"out-format", "%.2f"}},
                                  &error, way);
  ASSERT_EQ(error, "");

  CAudioVizCollector* viz = in.side()->vizCollector();
  CAudioVizCollector::CSource* source = viz->acquireSource(CString(kMeter));
  std::atomic<bool> stop{false};
  // The render loop makes a record a block until the editor shows one: a record put while
  // a request holds the queues waits for a later block (and one beyond what the collector
  // keeps meanwhile is dropped), so blocks go on until then, as a host's do.
  std::thread render([&] {
    test::CWaitPause pause;
    double time = 0.0;
    while (!stop.load()) {
      in.vizChunk(time + kBlockSeconds);
      if (source->listeners > 0) {
        auto* record = poolNew<CAudioVizDataMeter>();
        record->time = time;
        record->level = 0.5;
        record->peak = 0.5;
        viz->putData(source, record);
      }
      time += kBlockSeconds;
      pause();
    }
  });
  std::string failure;
  EXPECT_TRUE(test::waitUntil("the summary -6.02 of the render thread's meter records", [&] {
    if (CError* e = exchange->onTimer()) {
      failure = "the exchange's tick failed";
      CError::free(e);
    }
    if (failure.empty()) failure = in.poll();
    return !failure.empty() || str(base->getAttrString("sum-value")) == "-6.02";
  }));
  stop.store(true);
  render.join();
  EXPECT_EQ(failure, "");
  EXPECT_NEAR(dynamic_cast<CLevelMeterBase*>(base)->summaryValue(), 20.0 * std::log10(0.5), 1e-9);
}

}  // namespace
}  // namespace zun
