// Concurrency: a preset-selector change that applies presets while other threads hold
// member locks, automate host parameters and read the registry; all finish and leave
// the members as the last selector value asks. Factory presets, program and A/B
// switches against undo moves on another thread: none waits for the other forever.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "CAppData.h"
#include "CAudioExtParam.h"
#include "CAudioParamFilter.h"
#include "CWriteSeqBuffer.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

constexpr const char* kMin = "modSurgewinder.procmode-params.min-detectdelay";

void storeModes() {
  auto* bank = poolNew<CAudioPresetBank>();
  for (int i = 0; i < 4; ++i) {
    CAudioPreset* p = bank->addPreset();
    p->name = CString(("procmode:M" + std::to_string(i)).c_str());
    p->values.findOrInsert(CString("min-detectdelay"))->value = storedValues(
        "audio.modMain.modSurgewinder.procmode-params.min-detectdelay", {{100.0 * (i + 1)}});
  }
  writeBankList("procmode-presets", bank);
}

TEST(RegistryThreadTest, SelectorPresetsWhileOtherThreadsHoldParameterLocks) {
  ensureEnvironment();
  storeModes();
  TestInstance in;
  CAudioParamRegistry* master = in.addMaster();
  in.addModes();
  in.start(kAllParams);
  // The automatic filter reads the procmode members and the gains.
  CObject* child = nullptr;
  ASSERT_EQ(in.root->addChild(&child, CString("audio:param-filter-qw"), CString("qw"), false),
            nullptr);
  child->setAttr(CString("max-gain"), CString("18"), true);
  child->setAttr(
      CString("src"),
      CString("plugin.modMain.modSurgewinder.surgewind,plugin.modMain.modSurgewinder.susgain,"
              "plugin.modMain.modSurgewinder.procmode-params.min-detectdelay,"
              "plugin.modMain.modSurgewinder.procmode-params.max-detectdelay,"
              "plugin.modMain.modSurgewinder.procmode-params.min-contour,"
              "plugin.modMain.modSurgewinder.procmode-params.max-contour,"
              "plugin.modMain.modSurgewinder.auto,plugin.modMain.modSurgewinder.detectdelay,"
              "plugin.modMain.modSurgewinder.contour"),
      true);
  child->setAttr(CString("dst"),
                 CString("plugin.modMain.modSurgewinder.auto-detectdelay,"
                         "plugin.modMain.modSurgewinder.auto-contour"),
                 true);
  ASSERT_EQ(child->init(), nullptr);
  auto* def = static_cast<CAudioParamFilterDef*>(child);
  CAudioParamFilter* filter = def->createFilter();
  ASSERT_EQ(filter->init(def, in.collector, def->sources(), def->destinations()), nullptr);
  filter->update();
  in.setValue("modSurgewinder.auto", 1);

  auto* hostList = dynamic_cast<CAudioExtParamList*>(in.root->findObject(CString("ext-params")));
  ASSERT_NE(hostList, nullptr);
  CAudioParam* member = in.param(kMin);
  CAudioParam* gain = in.param("modSurgewinder.surgewind");
  constexpr int kRounds = 150;
  std::atomic<int> running{3};

  std::thread selector([&] {
    for (int i = 0; i < kRounds; ++i) in.setValue("modSurgewinder.procmode", i % 4);
    in.setValue("modSurgewinder.procmode", 2);
    --running;
  });
  std::thread holder([&] {
    for (int i = 0; i < kRounds; ++i) {
      {
        // An edit of a member under its own lock, as the editor's requests do: it writes
        // back the value it reads, so the selector's last preset still decides.
        CAudioParamLock lock(member, nullptr);
        const double v = member->getValue(0, 0);
        CAudioParamChange r;
        r.count = 1;
        r.values = &v;
        member->setValues(r, &lock, nullptr);
      }
      const double g = 1.0 + (i % 3);
      CAudioParamChange r;
      r.count = 1;
      r.values = &g;
      gain->setValues(r, nullptr, nullptr);
      // Registry operations take their own locks first, never inside a parameter's.
      CWriteSeqBuffer out;
      CError::free(master->acquirePreset(false, -1, -1, out));
    }
    --running;
  });
  std::thread host([&] {
    for (int i = 0; i < kRounds; ++i) {
      hostList->at(5)->setNormalizedValue((i % 10) / 10.0);  // group 0 surgewind
      hostList->at(7)->setNormalizedValue((i % 7) / 7.0);    // group 0 auto
      if (i % 25 == 0) master->updateShadowPreset();
    }
    --running;
  });
  selector.join();
  holder.join();
  host.join();
  EXPECT_EQ(running.load(), 0);
  // Every deferred application has run: the members follow the last selector value.
  EXPECT_EQ(in.value(kMin), 300.0);
  poolDelete(filter);
}

TEST(RegistryThreadTest, FilterSourcesChangedOnTwoThreads) {
  ensureEnvironment();
  TestInstance in;
  in.addMaster();
  in.start(kAllParams);
  CObject* child = nullptr;
  ASSERT_EQ(
      in.root->addChild(&child, CString("audio:param-filter-bypass-os"), CString("os"), false),
      nullptr);
  child->setAttr(CString("src"),
                 CString("plugin.modMain.oversampling,plugin.modMain.host-oversampling-mode"),
                 true);
  child->setAttr(CString("dst"), CString("plugin.modMain.oversampling-bypass"), true);
  ASSERT_EQ(child->init(), nullptr);
  auto* def = static_cast<CAudioParamFilterDef*>(child);
  CAudioParamFilter* filter = def->createFilter();
  ASSERT_EQ(filter->init(def, in.collector, def->sources(), def->destinations()), nullptr);
  filter->update();
  // Each thread changes one source while the filter reads both.
  std::thread a([&] {
    for (int i = 0; i < 300; ++i) in.setValue("oversampling", i % 5);
    in.setValue("oversampling", 1);
  });
  std::thread b([&] {
    for (int i = 0; i < 300; ++i) in.setValue("host-oversampling-mode", (i % 7) - 3);
    in.setValue("host-oversampling-mode", 0);
  });
  a.join();
  b.join();
  EXPECT_EQ(in.value("oversampling-bypass"), 1.0);
  in.setValue("oversampling", 2);
  EXPECT_EQ(in.value("oversampling-bypass"), 0.0);
  poolDelete(filter);
}

// Undo moves rename the program (deferred work that takes the registry's lock) while the
// other thread activates factory presets, switches programs and A/B and renames, each of
// which reaches the history under or after the registry's lock. Both run to the end.
TEST(RegistryThreadTest, FactoryPresetsAndProgramsAgainstUndoMoves) {
  ensureEnvironment();
  TestInstance in;
  const std::string path = writeFactory("factory-undo-threads.cbf", 6);
  CAudioParamRegistry* master = in.addMaster({{"file", path.c_str()}});
  in.start(kAllParams);
  constexpr int kRounds = 1000;
  std::thread presets([&] {
    for (int i = 0; i < kRounds; ++i) {
      master->activateFactoryPreset(i % 6);
      if (i % 20 == 7) master->setCurrentProgram(i % 2, nullptr);
      if (i % 20 == 11) master->exchangeShadowPreset();
      if (i % 20 == 13) master->renamePreset(master->getCurrentProgram(), CString("R"), nullptr);
    }
  });
  std::thread moves([&] {
    for (int i = 0; i < kRounds; ++i) {
      const int32_t n = in.undo->entryCount();
      in.undo->setHistoryPos(i % 2 ? 0 : n, true);
    }
  });
  presets.join();
  moves.join();
  // Both threads are done: the last factory preset, then the history's end.
  master->activateFactoryPreset(3);
  EXPECT_EQ(in.value("modSurgewinder.detectthresh"), 7.0);
  EXPECT_EQ(in.text("plugin.preset-name"), "F3");
}

}  // namespace
}  // namespace zun::test
