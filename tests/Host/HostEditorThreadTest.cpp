// The editor side attached while the host renders on another thread: the editor reads
// parameters, texts, presets, latency and state and moves parameters while every block
// renders. Run under ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "support/EditorChurn.h"
#include "support/HostSuite.h"

namespace hosttest {
namespace {

using HostEditorThread = HostSuite;

TEST_P(HostEditorThread, EditorCallsWhileRenderingOnAnotherThread) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 256);
  std::vector<zun::SHostParam> params;
  ASSERT_EQ(unit.parameters(params), nullptr);
  ASSERT_FALSE(params.empty());

  std::atomic<bool> done{false};
  std::atomic<int> editorErrors{0};
  std::atomic<long> editorRounds{0};
  std::thread editor([&] {
    std::mt19937 rng(7);
    // The editor keeps going at least a few rounds even when rendering finishes first.
    while (!done.load() || editorRounds.load() < 5) {
      std::vector<zun::SHostParam> list;
      std::vector<std::string> presets;
      std::vector<uint8_t> state;
      UInt32 latency = 0;
      std::string text;
      float value = 0;
      const auto& p = params[rng() % params.size()];
      CError* errors[] = {
          unit.parameters(list),
          unit.getParameter(p.id, value),
          unit.valueToText(p.id, value, text),
          unit.setParameter(p.id,
                            std::uniform_real_distribution<float>(p.minValue, p.maxValue)(rng)),
          unit.presets(presets),
          unit.latencyFrames(latency),
          unit.saveState(state),
      };
      for (CError* e : errors) {
        if (e) {
          ++editorErrors;
          CError::free(e);
        }
      }
      ++editorRounds;
    }
  });
  const Planes in = makeSignal(Signal::sine, 2, 256, 48000);
  Planes out(2, std::vector<float>(256));
  const float* ip[2] = {in[0].data(), in[1].data()};
  float* op[2] = {out[0].data(), out[1].data()};
  bool clean = true;
  std::string renderError;
  for (int block = 0; block < 400 && renderError.empty(); ++block) {
    if (CError* e = unit.render(ip, op, 256)) renderError = errorText(e);
    clean = clean && firstUnclean(out[0]) < 0 && firstUnclean(out[1]) < 0;
  }
  done = true;
  editor.join();
  EXPECT_EQ(renderError, "");
  EXPECT_TRUE(clean);
  EXPECT_EQ(editorErrors.load(), 0);
  EXPECT_GE(editorRounds.load(), 5);
}

// Structural changes on one thread, editors attaching, listening (to real names and to
// invented ones) and detaching on others, while the host renders: every invented name is
// refused, every real one answered, and ids of released editors come back. HostBench's
// EditorChurn measures the heap around a longer run of the same.
TEST_P(HostEditorThread, StructuralChangesWhileEditorsComeAndGo) {
  zun::CHostUnit unit;
  openUnit(unit, 48000, 2, 256);
  constexpr int kEditors = 3, kRounds = 20;
  const EditorChurn run = runEditorChurn(unit, kEditors, kRounds, 100, 11, true);
  if (!run.transport) GTEST_SKIP() << "the effect has no editor transport";
  EXPECT_EQ(run.failures, 0);
  EXPECT_EQ(run.attached, kEditors * kRounds);
  EXPECT_EQ(run.listens, kEditors * kRounds * 3);
  EXPECT_EQ(run.refused, kEditors * kRounds * 3);
  EXPECT_GT(run.structuralChanges, 0);
  // Three crashed editors hold ids; the cap still leaves room for thirteen more.
  uint32_t ids[13];
  for (uint32_t& id : ids) {
    UInt32 n = 4;
    ASSERT_EQ(AudioUnitGetProperty(unit.unit(), 64000, kAudioUnitScope_Global, 0, &id, &n), noErr);
  }
}

INSTANTIATE_TEST_SUITE_P(Components, HostEditorThread, testing::ValuesIn(suiteComponents()),
                         caseName);

}  // namespace
}  // namespace hosttest
