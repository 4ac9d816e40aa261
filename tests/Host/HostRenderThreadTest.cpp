// The render thread as a host drives it with the editor open: 128-frame blocks render
// while the editor repaints at 60 frames per second (on this, the host's main thread, its
// clock moved by hand), structural changes arrive between blocks and from another
// thread, and the editor opens and closes again and again. No render call takes memory
// from the system allocator, blocks on a lock, waits, yields, sleeps or writes
// (RenderCounters; off in sanitized builds, ZUN_SANITIZED_TESTS, where the runs still
// look for races).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#include "AppKit.h"
#include "BoundedWait.h"
#include "CEditorHost.h"
#include "support/HostSuite.h"
#include "support/RenderCounters.h"
#include "support/StructuralChanges.h"

namespace hosttest {
namespace renderthread {
namespace {

constexpr UInt32 kBlock = 128;
constexpr double kRate = 48000;
constexpr double kFrame = 1.0 / 60;

class HostRenderThread : public HostSuite {
protected:
  void SetUp() override {
    HostSuite::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!GetParam().product) GTEST_SKIP() << "the test component has no editor or structure";
    openUnit(unit, kRate, 2, kBlock);
    if (HasFatalFailure()) return;
    in = makeSignal(Signal::noise, 2, kBlock, kRate);
    out.assign(2, std::vector<float>(kBlock));
    for (int i = 0; i < 8; ++i) ASSERT_EQ(render(false), nullptr);
    CError* e = contrastingState(unit, state);
    ASSERT_EQ(e, nullptr) << errorText(e);
    changes = structuralChanges(unit, state);
    ASSERT_FALSE(changes.empty());
    settle();
  }
  void TearDown() override {
    closeEditor();
    unit.close();
  }

  // One block; counted on this thread when asked. Non-finite output is an error too.
  CError* render(bool counted) {
    const float* ip[2] = {in[0].data(), in[1].data()};
    float* op[2] = {out[0].data(), out[1].data()};
    CError* e = nullptr;
    if (counted) {
      CountingScope scope;
      e = unit.render(ip, op, kBlock);
    } else {
      e = unit.render(ip, op, kBlock);
    }
    ++blocks;
    for (const auto& plane : out)
      for (float v : plane)
        if (!std::isfinite(v)) finite = false;
    return e;
  }

  // The editor's frames due by the audio rendered so far, each a full repaint.
  void repaintDue() {
    if (!editor.view()) return;
    while (frames * kFrame < double(blocks.load()) * kBlock / kRate) repaintOne();
  }
  void repaintOne() {
    editor.view()->setNeedsDisplay(YES);
    editor.advance(kFrame);
    ++frames;
    editorTime = frames * kFrame;
  }

  void openEditor() {
    CError* e = editor.open(GetParam().path, unit, 1.0);
    ASSERT_EQ(e, nullptr) << errorText(e);
    frames = std::ceil(double(blocks.load()) * kBlock / kRate / kFrame);
    editorTime = frames * kFrame;
    editorOpen = true;
  }
  void closeEditor() {
    editorOpen = false;
    editor.close();
  }

  // Lets what the builder makes be installed, with uncounted blocks.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      waitForBuilds(GetParam().path);
      for (int i = 0; i < 2; ++i) ASSERT_EQ(render(false), nullptr);
      repaintDue();
    }
  }

  // Every change between blocks, on this (the render) thread: the host parameters' calls,
  // the blocks right after them, those that install what the builder made and those that
  // follow are counted; the editor repaints between them.
  void changesBetweenBlocks() {
    for (const Change& c : changes) {
      SCOPED_TRACE(c.label);
      CError* e = countedIf(c.hostParameter(), [&] { return c.apply(unit); });
      ASSERT_EQ(e, nullptr) << errorText(e);
      for (int round = 0; round < 4; ++round) {
        if (round > 0) waitForBuilds(GetParam().path);
        for (int i = 0; i < 2; ++i) {
          e = render(true);
          ASSERT_EQ(e, nullptr) << errorText(e);
          repaintDue();
        }
      }
    }
  }

  // A render thread renders at least count blocks, and on while host has work left,
  // while another thread makes every change over and over and this thread runs the editor
  // (when open) by the audio's time and calls host (when given) between its frames.
  void renderOnAThread(int count, const std::function<bool(int)>& host = {}) {
    std::atomic<bool> done{false}, hostDone{!host};
    std::atomic<int> renderErrors{0}, changeErrors{0};
    // The blocks keep the editor's time, as a real-time host's do; the render thread
    // waits for it between render calls only.
    std::thread renderer([&] {
      for (int i = 0; i < count || !hostDone.load(); ++i) {
        EXPECT_TRUE(zun::test::waitUntil("the editor's frames up to the audio's time", [&] {
          return !editorOpen.load() || double(blocks.load()) * kBlock / kRate <= editorTime.load();
        }));
        if (CError* e = render(true)) {
          ++renderErrors;
          CError::free(e);
        }
      }
      done = true;
    });
    std::thread changer([&] {
      for (size_t round = 0; !done.load(); ++round)
        if (CError* e = changes[round % changes.size()].apply(unit)) {
          ++changeErrors;
          CError::free(e);
        }
    });
    int step = 0;
    using zun::test::EStep;
    EXPECT_TRUE(zun::test::waitStepping("the render thread's last block", [&] {
      if (done.load()) return EStep::kDone;
      EStep s = EStep::kIdle;
      if (editor.view() && frames * kFrame < double(blocks.load()) * kBlock / kRate + kFrame) {
        repaintOne();
        s = EStep::kBusy;
      }
      if (host && !hostDone.load()) {
        if (!host(step)) hostDone = true;
        s = EStep::kBusy;
      }
      ++step;
      return s;
    }, std::chrono::minutes(5), std::chrono::microseconds(100)));
    renderer.join();
    changer.join();
    EXPECT_EQ(renderErrors.load(), 0);
    EXPECT_EQ(changeErrors.load(), 0);
  }

  void expectNothingCounted(const char* where) {
    EXPECT_TRUE(finite) << where << ": non-finite output";
    expectNothingCountedSinceReset(where);
  }

  zun::CHostUnit unit;
  zun::CEditorHost editor;
  Planes in, out;
  std::vector<uint8_t> state;
  std::vector<Change> changes;
  std::atomic<long> blocks{0};
  double frames = 0;
  std::atomic<double> editorTime{0};
  std::atomic<bool> editorOpen{false};
  bool finite = true;
};

TEST_P(HostRenderThread, NoAllocationLockWaitOrYieldWithTheEditorOpenAndClosed) {
  resetRenderCounts();
  for (bool withEditor : {true, false}) {
    SCOPED_TRACE(withEditor ? "editor open" : "editor closed");
    if (withEditor) {
      openEditor();
      if (HasFatalFailure()) return;
      settle();
      resetRenderCounts();
    }
    changesBetweenBlocks();
    expectNothingCounted("changes between blocks");
    renderOnAThread(300);
    settle();
    expectNothingCounted("changes from another thread");
    closeEditor();
  }
}

TEST_P(HostRenderThread, NoAllocationLockWaitOrYieldWhileTheEditorOpensAndCloses) {
  resetRenderCounts();
  int opened = 0;
  // The editor opens, repaints for a few frames and closes, ten times, while blocks render
  // (three in the sanitized builds, where each opening costs seconds: the first, one after a
  // close and one after that still take every path).
#ifdef ZUN_SANITIZED_TESTS
  constexpr int kOpenings = 3;
#else
  constexpr int kOpenings = 10;
#endif
  long openedAt = 0;
  renderOnAThread(100, [&](int) {
    if (editor.view()) {
      if (blocks.load() - openedAt >= 12) closeEditor();
      return true;
    }
    if (opened == kOpenings) return false;
    openEditor();
    openedAt = blocks.load();
    ++opened;
    return true;
  });
  EXPECT_EQ(opened, kOpenings);
  settle();
  expectNothingCounted("editor opened and closed");
}

INSTANTIATE_TEST_SUITE_P(Components, HostRenderThread, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace
}  // namespace renderthread
}  // namespace hosttest
