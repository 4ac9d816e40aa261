// Meter records from a render loop on its own thread reach the editor of the same
// instance over the loopback transport, each once and in order, while the editor changes
// a parameter whose changes the render loop takes over block by block.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CAudioEnv.h"
#include "CAudioVizCollector.h"
#include "support/LoopAudioSide.h"

namespace zun {
namespace {


constexpr const char* kMeter = "out-meter";
constexpr int32_t kRecords = 3000;
// The render loop stays at most this far ahead of the editor: what the collector keeps
// while a request holds its queues (it drops what comes beyond), so that no record gives way.
constexpr int32_t kAhead = CAudioVizCollector::kHeldRecords;
constexpr double kBlockSeconds = 512.0 / 48000.0;

TEST(InterfaceLoopThread, MeterRecordsFromTheRenderThreadArriveOnceAndInOrder) {
  test::AudioSideLoop in;
  ASSERT_EQ(in.poll(), "");
  CAudioVizCollector* viz = in.side()->vizCollector();
  ASSERT_NE(viz, nullptr);
  CAudioEnv* env = viz->environment();
  ASSERT_NE(env, nullptr);
  // The meter module takes its source when it is set up, before rendering starts.
  CAudioVizCollector::CSource* source = viz->acquireSource(CString(kMeter));

  test::ValueListener gain;
  const uint32_t gainId = in.client->listenParam(CString("plugin.modMain.modOutGain.gain"), &gain);
  test::RecordingVizProcessor processor;
  in.client->setVizProcessor(&processor);
  const uint32_t vizId =
      in.client->listenViz(CAudioInterfaceClient::kOwnVizSource, CString(kMeter));
  ASSERT_NE(vizId, CAudioInterfaceClient::kNoListen);

  std::atomic<int32_t> received{0};
  std::atomic<bool> stop{false};
  std::thread render([&] {
    test::CWaitPause pause;
    int32_t produced = 0;
    double time = 0.0;
    // The blocks go on after the last record, as a host's do: one that came while a
    // request held the queues reaches them at a block.
    while (!stop.load()) {
      in.vizChunk(time + kBlockSeconds);
      in.renderBlock();
      // The meter runs only while somebody listens.
      if (source->listeners > 0 && produced < kRecords && produced - received.load() < kAhead) {
        auto* record = poolNew<CAudioVizDataMeter>();
        record->time = time;
        record->level = double(produced);
        record->peak = double(produced);
        viz->putData(source, record);
        ++produced;
      }
      time += kBlockSeconds;
      // Ahead by all it may be, or done: the editor's turn.
      if (produced == kRecords || produced - received.load() >= kAhead)
        pause();
      else
        pause.reset();
    }
  });

  // The editor's timer: ask for the records, run what arrived, now and then edit.
  double lastBodyTime = -1.0;
  int32_t round = 0;
  bool ok = true;
  const auto records = [&] {
    if (!ok) return long(kRecords);
    in.client->requestVizData(60.0);
    if (round % 16 == 0) {
      const double v = 1.0 + 0.001 * (round / 16);
      CAudioParamChange c;
      c.count = 1;
      c.values = &v;
      in.client->changeParam(gainId, c, CParamInterfaceClient::kNoUndoData);
    }
    const std::string error = in.poll();
    ok = error.empty();
    EXPECT_EQ(error, "");
    for (double t : processor.bodyTimes) {
      EXPECT_GE(t, lastBodyTime);
      lastBodyTime = t;
    }
    processor.bodyTimes.clear();
    received.store(int32_t(processor.records.size()));
    ++round;
    return ok ? long(received.load()) : long(kRecords);
  };
  EXPECT_TRUE(test::waitForCount("the render thread's meter records at the editor", records, kRecords));
  stop.store(true);
  render.join();

  ASSERT_EQ(processor.records.size(), size_t(kRecords));
  double lastTime = -1.0;
  for (int32_t i = 0; i < kRecords; ++i) {
    auto* m = dynamic_cast<CAudioVizDataMeter*>(processor.records[size_t(i)].record);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->level, double(i)) << "record " << i;
    EXPECT_GT(m->time, lastTime);
    lastTime = m->time;
    EXPECT_EQ(processor.records[size_t(i)].name, kMeter);
  }
  // The editor saw every change of the gain it made, in order.
  ASSERT_FALSE(gain.values.empty());
  const size_t edits = size_t((round - 1) / 16 + 1);
  ASSERT_GE(gain.values.size(), edits);
  for (size_t k = 0; k < edits; ++k)
    EXPECT_DOUBLE_EQ(gain.values[gain.values.size() - edits + k].second, 1.0 + 0.001 * double(k));

  in.client->unlistenViz(vizId);
  in.client->setVizProcessor(nullptr);
}

}  // namespace
}  // namespace zun
