// One thread changes values while another applies the queued changes, as the render
// thread does once per chunk (taking the list itself, or as the wrapper does, leaving the
// applied list for the next change to free); run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "BoundedWait.h"
#include "support/ParamTestSupport.h"

namespace zun::test {
namespace {

// Whether the render side applies through tryApplyPendingChanges.
class ParamCollectorThreadTest : public ::testing::TestWithParam<bool> {};

TEST_P(ParamCollectorThreadTest, ChangesReachTheRenderCopyInOrder) {
  Instance in;
  const auto apply = [&] {
    if (!GetParam()) {
      in.renderChunk();
      return;
    }
    // Held by the writer: the list waits for the next chunk, as on the render thread.
    while (!in.collector->tryApplyPendingChanges()) {
    }
  };
  CAudioParam* p = in.collector->acquireParam(CString("p"));
  p->setDef(&floatDef()->info(), nullptr, nullptr);
  in.renderChunk();
  uint8_t changed = 0;
  uint32_t mask = 0;
  const CAudioParamStorage* copy = nullptr;
  CAudioParamChangeSlot* slot = p->addChangeSlot(&copy, &changed, &mask, -1, -1);
  RecordingListener listener(in.collector, p);

  constexpr int kChanges = 2000;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int k = 1; k <= kChanges; ++k) {
      const double v[] = {double(k), double(-k)};
      CAudioParamChange r;
      r.group = uint32_t(k % 3);
      r.count = 2;
      r.truncate = 1;
      r.values = v;
      p->setValues(r, nullptr, nullptr);
    }
    done.store(true, std::memory_order_release);
  });
  // The render side: values only ever move forward.
  double last[3] = {0, 0, 0};
  bool finished = false;
  EXPECT_TRUE(test::waitUntil("the writer's " + std::to_string(kChanges) + " changes", [&] {
    finished = done.load(std::memory_order_acquire);
    apply();
    for (int g = 0; g < 3 && g < copy->groupCount(); ++g) {
      // Groups the writer has not reached yet still hold their defaults.
      if (copy->elementCount(g) < 2 || copy->groupValues(g)[1] >= 0) continue;
      const double v = copy->groupValues(g)[0];
      EXPECT_GE(v, last[g]);
      EXPECT_EQ(copy->groupValues(g)[1], -v);
      last[g] = v;
    }
    changed = 0;
    return finished;
  }, test::kWaitBound, std::chrono::microseconds(20)));
  writer.join();
  apply();
  EXPECT_EQ(copy->groupValues(kChanges % 3)[0], double(kChanges));
  EXPECT_EQ(listener.records.size(), size_t(kChanges));
  p->removeChangeSlot(slot);
}

INSTANTIATE_TEST_SUITE_P(RenderSide, ParamCollectorThreadTest, ::testing::Bool());

}  // namespace
}  // namespace zun::test
