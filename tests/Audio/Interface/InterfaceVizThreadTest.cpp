// A render loop on its own thread hands meter records to the collector while an editor
// listens and polls through the audio side: every record arrives once and in order.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CAudioVizDataBody.h"
#include "CMemoryReader.h"
#include "CZunMemAllocator.h"
#include "support/InterfaceTestSupport.h"

namespace zun {
namespace {

using test::audio_side::Instance;
using test::audio_side::msg;

struct Levels : CAudioVizDataBody::CSink {
  std::vector<double> levels;
  void onRecord(const CString&, CAudioVizData* record) override {
    if (auto* m = dynamic_cast<CAudioVizDataMeter*>(record)) levels.push_back(m->level);
    poolDelete(record);
  }
};

TEST(InterfaceVizThread, MeterRecordsFromARenderThreadReachTheListeningClient) {
  constexpr int kRecords = 600;
  Instance in;
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  // Records the client has read. The collector drops records past what it holds while a
  // request has its queues (a lossy meter feed by design), so the render thread keeps
  // fewer than that in flight: on a loaded machine it may loop many times per request.
  std::atomic<int> received{0};
  constexpr int kInFlight = CAudioVizCollector::kHeldRecords / 2;
  std::thread render([&] {
    CAudioVizCollector::CSource* source = in.viz->acquireSource(CString("modMeterOut"));
    started = true;
    int produced = 0;
    double clock = 0.0;
    while (!stop.load()) {
      in.renderBlock(clock += 0.01);
      // The meter runs while somebody listens.
      if (source->listeners > 0 && produced < kRecords && produced - received.load() < kInFlight) {
        auto* m = poolNew<CAudioVizDataMeter>();
        m->level = double(produced++);
        in.viz->putData(source, m);
      }
      std::this_thread::yield();
    }
  });
  if (const auto came = test::waitUntil("the render thread's start", [&] { return started.load(); }); !came) {
    stop = true;
    render.join();
    FAIL() << came.message();
  }

  const uint32_t listen = (2u << 16) + 1;
  ASSERT_EQ(in.send(2, msg("listen-viz").i32(-1).str("modMeterOut").u32(listen)), "");
  Levels got;
  std::string failure;
  EXPECT_TRUE(test::waitForCount("the render thread's records at the editor", [&] {
    failure = in.send(2, msg("request-viz-data").u32(2).f64(60.0));
    for (const auto& m : in.take(2)) {
      CMemoryReader reader(m.data(), int32_t(m.size()));
      CString name;
      if (failure.empty() && reader.readString(name) != nullptr) failure = "a body without its name";
      double now = 0;
      if (failure.empty()) failure = test::takeMessage(CAudioVizDataBody::read(reader, now, got));
    }
    received = int(got.levels.size());
    return failure.empty() ? long(got.levels.size()) : long(kRecords);
  }, kRecords));
  EXPECT_EQ(failure, "");
  EXPECT_EQ(in.send(2, msg("unlisten-viz").u32(listen)), "");
  stop = true;
  render.join();

  ASSERT_EQ(got.levels.size(), size_t(kRecords));
  for (int i = 0; i < kRecords; ++i) EXPECT_EQ(got.levels[size_t(i)], double(i)) << i;
}

}  // namespace
}  // namespace zun
