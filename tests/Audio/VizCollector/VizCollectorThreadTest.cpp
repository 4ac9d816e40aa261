// The collector with a render thread of its own: listener changes, requests and export
// slots used from the message thread while records are put.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "CAudioVizCollector.h"
#include "support/VizCollectorTestSupport.h"

namespace zun {
namespace {

using test::meter;
using test::VizInstance;

TEST(VizCollectorThread, RecordsArriveOnceAndInOrderWhileListenersChange) {
  test::CountedMeter::live = 0;
  VizInstance exporter(true);
  VizInstance reader(true);
  exporter.setSlotParam(0, 40);  // slot number 39
  auto* source = exporter.viz->acquireSource(CString("m"));
  auto* other = exporter.viz->acquireSource(CString("n"));
  exporter.viz->addLocalListener(source);
  reader.viz->addSlotListener(39, CString("m"));

  constexpr int kBlocks = 3000;
  std::atomic<bool> done{false};
  std::thread render([&] {
    double time = 0.0;
    for (int block = 0; block < kBlocks; ++block) {
      exporter.renderBlock(block * 0.01);
      for (int i = 0; i < 3; ++i) {
        time += 1.0;
        exporter.viz->putData(source, meter(0, time, time));
        exporter.viz->putData(other, meter(0, time, time));
      }
    }
    done = true;
  });

  double lastLocal = 0.0;
  double lastExported = 0.0;
  int toggles = 0;
  bool ordered = true;
  auto drain = [&] {
    for (const auto& r : exporter.request().records) {
      if (r.name != "m") continue;
      ordered = ordered && r.time > lastLocal;
      lastLocal = r.time;
    }
    // Slot records carry no time of their own (the level holds the put order) and come
    // newest first within one request; each request brings only newer ones.
    const auto exported = reader.request().records;
    double previous = 0.0;
    for (const auto& r : exported) {
      if (r.name != "m") continue;
      ordered = ordered && r.level > lastExported && r.exportSlot == 39;
      ordered = ordered && (previous == 0.0 || r.level < previous);
      previous = r.level;
    }
    for (const auto& r : exported) {
      if (r.name != "m") continue;
      lastExported = r.level;
      break;
    }
  };
  // The message thread's rounds until the render thread is done, each after a pause that
  // leaves the render thread the core.
  EXPECT_TRUE(test::waitUntil("the end of the render thread's 3000 blocks", [&] {
    if (done) return true;
    drain();
    // A second local listener comes and goes; the first one keeps the source on.
    if (++toggles % 2)
      exporter.viz->addLocalListener(source);
    else
      exporter.viz->removeLocalListener(source);
    // So does a reader of a second name through the slot.
    if (toggles % 2)
      reader.viz->addSlotListener(39, CString("n"));
    else
      reader.viz->removeSlotListener(39, CString("n"));
    return false;
  }));
  render.join();
  drain();
  EXPECT_TRUE(ordered);
  EXPECT_GT(lastLocal, 0.0);
  EXPECT_GT(lastExported, 0.0);
  reader.viz->removeSlotListener(39, CString("m"));
  if (toggles % 2) reader.viz->removeSlotListener(39, CString("n"));
}

// A record put while a request holds the queues waits beside them; the next render block
// queues it even when no record follows (a producer that paused, or one that waits for the
// editor to read what it sent, as a meter limited to a few records ahead does).
TEST(VizCollectorThread, ARecordPutWhileARequestHoldsTheQueuesArrivesWithoutAnotherPut) {
  VizInstance instance(false);
  auto* source = instance.viz->acquireSource(CString("m"));
  instance.viz->addLocalListener(source);
  instance.renderBlock(0.0);

  // Each record is put once; then only render blocks follow until the editor has it. Both
  // sides pause between their looks, so that on a loaded machine each hand-over costs a
  // wake-up, not a time slice.
  constexpr int kRecords = 10000;
  std::atomic<int> received{0};
  std::atomic<bool> stalled{false};
  std::thread render([&] {
    for (int i = 1; i <= kRecords && !stalled; ++i) {
      instance.viz->putData(source, meter(0, double(i), double(i)));
      const bool came = test::waitUntil("record " + std::to_string(i) + " at the editor", [&] {
        if (received.load() >= i || stalled) return true;
        instance.renderBlock(0.01 * i);
        return received.load() >= i;
      });
      EXPECT_TRUE(came) << "with nothing but render blocks after it";
      if (!came) stalled = true;
    }
  });
  int expected = 1;
  bool ordered = true;
  EXPECT_TRUE(test::waitForCount("the records at the editor", [&] {
    for (const auto& r : instance.request().records) {
      ordered = ordered && r.level == double(expected);
      ++expected;
    }
    received.store(expected - 1);
    return stalled ? long(kRecords) : long(received.load());
  }, kRecords));
  stalled = true;  // the render thread gives up too, if it has not ended
  render.join();
  EXPECT_EQ(received.load(), kRecords);
  EXPECT_TRUE(ordered);
}

}  // namespace
}  // namespace zun
