// The instance across threads: host events queued on one thread while another renders
// arrive exactly once, and activation on a third thread never overlaps a render call.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "BoundedWait.h"
#include "support/WrapperTestSupport.h"

using namespace zun;
using namespace zuntest;

namespace {

// The longest pause of the render loops below between two blocks.
constexpr std::chrono::microseconds kBetweenBlocks{50};

class WrapperThreads : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(ensureApplication());
    ASSERT_EQ(w.start(), "");
    w.setSampleRate(48000.0);
    w.setInputFormat(2, false, false, 0, false, false);
    w.setOutputFormat(2, false, false);
    w.deactivate();
    w.activate();
  }

  void renderBlock() {
    const void* ins[2] = {in, in};
    void* outs[2] = {left, right};
    w.process(ins, outs, 64);
  }

  TestWrapper w;
  float in[64] = {};
  float left[64] = {}, right[64] = {};
};

TEST_F(WrapperThreads, EventsQueuedWhileRenderingArriveOnce) {
  constexpr int kEvents = 2000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int i = 0; i < kEvents; ++i) {
      CAudioWrapperEvent e;
      e.frame = i % 64;
      e.type = CAudioWrapperEvent::kMidi;
      e.midi = {0x90, 0, uint32_t(i & 0x7F), uint32_t(i >> 7)};
      w.queueEvent(e);
    }
    done.store(true);
  });
  // The render thread runs blocks until the producer is done and one more block has
  // taken what it queued last; a short pause after each, as between a host's blocks, lets
  // the producer have the core on a loaded machine.
  std::thread render([&] {
    EXPECT_TRUE(test::waitUntil("the producer's end", [&] {
      renderBlock();
      return done.load();
    }, test::kWaitBound, kBetweenBlocks));
    renderBlock();
  });
  producer.join();
  render.join();
  ASSERT_EQ(w.deliveries.size(), size_t(kEvents));
  // Every event once: the MIDI bytes carry the event number.
  std::vector<int> seen(kEvents, 0);
  for (const auto& d : w.deliveries) {
    ASSERT_LT(d.midi, uint32_t(kEvents));
    ++seen[d.midi];
  }
  for (int i = 0; i < kEvents; ++i) EXPECT_EQ(seen[size_t(i)], 1) << i;
  EXPECT_EQ(w.eventsLeft(), 0);
}

TEST_F(WrapperThreads, ActivationAndRenderDoNotOverlap) {
  std::atomic<bool> stop{false};
  std::thread render([&] {
    EXPECT_TRUE(test::waitUntil("the end of the activations", [&] {
      renderBlock();
      return stop.load();
    }, test::kWaitBound, kBetweenBlocks));
  });
  for (int i = 0; i < 200; ++i) {
    w.deactivate();
    w.activate();
  }
  stop.store(true);
  render.join();
  EXPECT_EQ(w.environment()->active, 1);
}

}  // namespace
