// The parameter registry: membership and remaps, the start-up program, programs,
// factory presets, preset and bank transfers, names, the default preset, A/B
// comparison, user banks of enumerated registries with their selector, and "User" marks.

#include <gtest/gtest.h>

#include "CAppData.h"
#include "CAudioParamInfo.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "support/RegistryTestSupport.h"

namespace zun::test {
namespace {

constexpr const char* kThresh = "modSurgewinder.detectthresh";
constexpr const char* kDelay = "modSurgewinder.detectdelay";

// Counts the registry's notifications.
class Counter : public CUpdateListener {
public:
  explicit Counter(CAudioParamRegistry* r) { attach(r, nullptr); }
  ~Counter() override { detach(); }
  void onUpdate(const void* data) override {
    ++count;
    sender = static_cast<const CAudioParamRegistryUpdate*>(data)->sender;
  }
  int count = 0;
  const void* sender = nullptr;
};

std::string bytesOf(const CAudioPreset& p) {
  CWriteSeqBuffer out;
  EXPECT_EQ(p.save(out), nullptr);
  CByteBuffer b;
  out.copyTo(b);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}
std::string bytesOf(const CAudioPresetBank& b) {
  CWriteSeqBuffer out;
  EXPECT_EQ(b.save(out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<std::string> undoLabels(CAudioParamUndo* undo) {
  CStringList list;
  uint32_t pos = 0;
  undo->getHistory(list, pos);
  std::vector<std::string> out;
  for (int i = 1; i < list.count(); ++i) out.push_back(str(list.at(i)));
  return out;
}

struct Master {
  TestInstance in;
  CAudioParamRegistry* r;
  explicit Master(const char* factory = nullptr, int presets = 0) {
    if (factory) {
      const std::string path = writeFactory(factory, presets);
      r = in.addMaster({{"file", path.c_str()}});
    } else {
      r = in.addMaster();
    }
    in.start({kThresh, kDelay, "bypass-enable", "oversampling-bypass"});
  }
  double thresh() { return in.value(kThresh); }
  std::string presetName() { return in.text("plugin.preset-name"); }
};

TEST(RegistryTest, RemapPairs) {
  ensureEnvironment();
  TestInstance in;
  struct Case {
    const char* text;
    int pairs;
    bool fails;
  } cases[] = {{"plugin=audio", 1, false},
               {"a=b  c=d", 2, false},
               {"a=b c", 1, true},
               {"a=b=c", 0, true},
               {"=x", 0, true}};
  int n = 0;
  for (const Case& c : cases) {
    CError* e = nullptr;
    CAudioParamRegistry* r =
        in.addRegistry(("r" + std::to_string(n++)).c_str(), {{"def-name-remap", c.text}}, &e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->remaps().count(), c.pairs) << c.text;
    const std::string message = takeMessage(e);
    if (c.fails)
      EXPECT_EQ(message, std::string("Invalid remapping string '") + c.text + "' defined.");
    else
      EXPECT_EQ(message, "");
  }
}

TEST(RegistryTest, WithoutUndoNothingIsRecorded) {
  ensureEnvironment();
  TestInstance in;
  CAudioParamRegistry* r = in.addRegistry("master", {{"id", "master"},
                                                     {"hierarchy", "plugin"},
                                                     {"def-name-remap", "plugin=audio"},
                                                     {"is-master", "true"},
                                                     {"param-undo", "nowhere"}});
  in.start(kAllParams);
  EXPECT_EQ(r->undo(), nullptr);
  CAudioPreset preset;
  preset.name = CString("master:P");
  preset.values.findOrInsert(CString("modMain.modSurgewinder.detectthresh"))->value =
      storedValues("audio.modMain.modSurgewinder.detectthresh", {{8}});
  const std::string bytes = bytesOf(preset);
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(r->activatePreset(reader, false, 1), nullptr);
  EXPECT_EQ(in.value(kThresh, 1), 8.0);
  r->renamePreset(0, CString("N"), nullptr);
  r->activateDefaultPreset();
  EXPECT_EQ(in.undo->entryCount(), 0);
}

TEST(RegistryTest, MembershipByPrefix) {
  ensureEnvironment();
  TestInstance in;
  CAudioParamRegistry* plain = in.addRegistry("plain", {{"hierarchy", "plugin.modMain.io-params"}});
  CAudioParamRegistry* none = in.addRegistry("none", {});
  EXPECT_EQ(str(none->prefix()), ".");
  in.param("io-params.ms-pairs");
  in.param("io-paramsX");
  EXPECT_EQ(plain->memberCount(), 0);  // offered when the collector binds its parameters
  in.collector->bindParams();
  in.param(kThresh);
  EXPECT_EQ(plain->memberCount(), 1);
  EXPECT_EQ(none->memberCount(), 0);
  EXPECT_TRUE(none->addParam(CString(".x"), in.collector->acquireParam(CString(".x"))));
  EXPECT_EQ(none->memberCount(), 1);
}

TEST(RegistryTest, CollectorKeepsRegistriesAndOffersEnumeratedFirst) {
  ensureEnvironment();
  TestInstance in;
  CAudioParamRegistry* master = in.addMaster();
  CAudioParamRegistry* modes = in.addRegistry(
      "procmode-registry", {{"id", "procmode"},
                            {"hierarchy", "plugin.modMain.modSurgewinder.procmode-params"},
                            {"is-enumerated", "true"}});
  CAudioParamRegistry* plain = in.addRegistry("plain", {{"hierarchy", "plugin.modMain.io-params"}});
  EXPECT_EQ(in.collector->findRegistry(modes->getFullName()), modes);
  EXPECT_EQ(in.collector->findRegistry(CString("nowhere")), nullptr);
  // Shorter hierarchy prefixes first.
  CArray<CAudioParamRegistry*> list;
  in.collector->getRegistries(list);
  ASSERT_EQ(list.count(), 3);
  EXPECT_TRUE(list[0] == master && list[1] == plain && list[2] == modes);

  in.start({"modSurgewinder.procmode-params.min-detectdelay", "io-params.ms-pairs", kThresh});
  // An enumerated registry that takes a parameter keeps it from the others.
  EXPECT_EQ(modes->memberCount(), 1);
  EXPECT_EQ(plain->memberCount(), 1);
  CAudioPreset captured;
  master->capturePreset(captured, -1);
  EXPECT_EQ(captured.values.find(CString("modMain.modSurgewinder.procmode-params.min-detectdelay")),
            nullptr);
  EXPECT_NE(captured.values.find(CString("modMain.modSurgewinder.detectthresh")), nullptr);
  EXPECT_NE(captured.values.find(CString("modMain.io-params.ms-pairs")), nullptr);
  // Once bound, a new parameter is offered at once, and only once.
  in.param("io-params.extra");
  in.param("io-params.extra");
  EXPECT_EQ(plain->memberCount(), 2);
  // A registry that goes away is no longer offered parameters nor found.
  const CString plainName = plain->getFullName();
  plain->destroy();
  EXPECT_EQ(in.collector->findRegistry(plainName), nullptr);
  in.param("io-params.later");
  in.collector->getRegistries(list);
  EXPECT_EQ(list.count(), 2);
}

TEST(RegistryTest, DefinitionThroughRemapPairs) {
  ensureEnvironment();
  TestInstance in;
  CAudioParamRegistry* r = in.addRegistry("r", {{"def-name-remap", "other=x plugin=audio"}});
  ASSERT_EQ(r->remaps().count(), 2);
  CAudioParam* known = in.param(kThresh);
  CAudioParam* unknown = in.collector->acquireParam(CString("elsewhere.modSurgewinder.x"));
  EXPECT_TRUE(known->bindDefRemapped(r->remaps(), nullptr, nullptr));
  ASSERT_NE(known->info(), nullptr);
  EXPECT_EQ(str(known->info()->name), "audio.modMain.modSurgewinder.detectthresh");
  EXPECT_EQ(known->getValue(0, 0), 11.0);  // the description's default
  EXPECT_FALSE(unknown->bindDefRemapped(r->remaps(), nullptr, nullptr));
  EXPECT_EQ(unknown->info(), nullptr);
}

TEST(RegistryTest, MasterWithoutFactoryHasOneDefaultProgram) {
  Master m;
  CStringList names;
  int32_t current = 9;
  m.r->getPresetNames(false, names, current);
  ASSERT_EQ(names.count(), 1);
  EXPECT_EQ(str(names.at(0)), "master:Default");
  EXPECT_EQ(current, 0);
  m.r->getPresetNames(true, names, current);
  EXPECT_EQ(names.count(), 0);
  EXPECT_EQ(current, -1);
  // The empty program puts every member back to its description's default.
  m.in.setValue(kThresh, 20);
  m.r->setCurrentProgram(0, nullptr);
  EXPECT_EQ(m.thresh(), 20.0);
  m.r->activateFactoryPreset(0);
  EXPECT_EQ(m.thresh(), 20.0);
  // A preset without entries puts every member back to its description's default.
  CAudioPreset empty;
  empty.name = CString("master:Default");
  const std::string bytes = bytesOf(empty);
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(m.r->activatePreset(reader, false, -1), nullptr);
  EXPECT_EQ(m.thresh(), 11.0);
  CWriteSeqBuffer out;
  ASSERT_EQ(m.r->acquirePreset(false, 0, -1, out), nullptr);
  // The definition bound through "plugin=audio"; the empty instance name is back.
  EXPECT_NE(m.in.param(kThresh)->info(), nullptr);
  EXPECT_EQ(m.in.text("plugin.modMain.instance-name"), "Untitled");
}

TEST(RegistryTest, FactoryPresetsAndPrograms) {
  Master m("factory6.cbf", 6);
  Counter counter(m.r);
  EXPECT_EQ(m.r->getProgramCount(), 6);
  EXPECT_EQ(m.thresh(), 4.0);  // program 0 at start-up
  m.r->activateFactoryPreset(2);
  EXPECT_EQ(m.thresh(), 6.0);
  EXPECT_NEAR(m.in.value(kDelay), 0.040, 1e-12);
  EXPECT_EQ(m.presetName(), "F2");
  EXPECT_EQ(str(m.r->getCurrentProgramName()), "master:F2");
  EXPECT_EQ(undoLabels(m.in.undo), std::vector<std::string>{"ROM preset activate"});
  m.r->activateFactoryPreset(6);
  EXPECT_EQ(m.in.undo->entryCount(), 1);

  // Switching programs stores the live values into the program left behind.
  const int before = counter.count;
  for (int bad : {0, -1, 6}) m.r->setCurrentProgram(bad, nullptr);
  EXPECT_EQ(counter.count, before);
  m.r->setCurrentProgram(3, &counter);
  EXPECT_GT(counter.count, before);
  EXPECT_EQ(m.thresh(), 7.0);
  EXPECT_EQ(m.presetName(), "F3");
  EXPECT_EQ(m.in.undo->entryCount(), 0);  // program 3's own history
  m.r->setCurrentProgram(0, nullptr);
  EXPECT_EQ(m.thresh(), 6.0);
  EXPECT_EQ(undoLabels(m.in.undo), std::vector<std::string>{"ROM preset activate"});
  EXPECT_EQ(str(m.r->getProgramName(0)), "master:F2");
}

TEST(RegistryTest, RenamingPrograms) {
  Master m("factory3.cbf", 3);
  Counter counter(m.r);
  m.r->renamePreset(0, CString("Loud"), nullptr);
  EXPECT_EQ(str(m.r->getProgramName(0)), "master:Loud");
  EXPECT_EQ(m.presetName(), "Loud");
  EXPECT_EQ(undoLabels(m.in.undo), std::vector<std::string>{"Program name change"});
  const int before = counter.count;
  m.r->renamePreset(2, CString("Soft"), nullptr);
  EXPECT_EQ(str(m.r->getProgramName(2)), "master:Soft");
  EXPECT_EQ(counter.count, before + 1);
  EXPECT_EQ(m.in.undo->entryCount(), 1);
  m.r->renamePreset(3, CString("Nowhere"), nullptr);
  EXPECT_EQ(counter.count, before + 1);
  // An edit of the preset-name parameter renames the current program.
  CAudioParam* name = m.in.collector->acquireParam(CString("plugin.preset-name"));
  name->setString(0, 0, CString("Typed"), nullptr, nullptr, nullptr);
  EXPECT_EQ(str(m.r->getCurrentProgramName()), "master:Typed");
}

TEST(RegistryTest, PresetsInAndOut) {
  Master m("factory3.cbf", 3);
  m.in.setValue(kThresh, 15);
  CWriteSeqBuffer out;
  ASSERT_EQ(m.r->acquirePreset(false, -1, -1, out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);
  CAudioPreset captured;
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(captured.load(reader), nullptr);
  EXPECT_EQ(str(captured.name), "master:F0");
  // Storable members only: the global bypass parameters are not in it.
  EXPECT_NE(captured.values.find(CString("modMain.modSurgewinder.detectthresh")), nullptr);
  EXPECT_EQ(captured.values.find(CString("modMain.bypass-enable")), nullptr);
  EXPECT_NE(captured.values.find(CString("preset-name")), nullptr);  // persistent

  m.in.setValue(kThresh, 9);
  captured.name = CString("master:Mine");
  const std::string good = bytesOf(captured);
  CMemoryReader in1(good.data(), int32_t(good.size()));
  ASSERT_EQ(m.r->activatePreset(in1, false, -1), nullptr);
  EXPECT_EQ(m.thresh(), 15.0);
  EXPECT_EQ(m.presetName(), "Mine");
  CMemoryReader in2(good.data(), int32_t(good.size()));
  ASSERT_EQ(m.r->activatePreset(in2, false, 2), nullptr);
  EXPECT_EQ(undoLabels(m.in.undo),
            (std::vector<std::string>{"Master preset activate", "Master preset activate (3)"}));
  for (const char* other : {"masterX:Mine", "Mine", "maste:x"}) {
    captured.name = CString(other);
    const std::string bad = bytesOf(captured);
    CMemoryReader in3(bad.data(), int32_t(bad.size()));
    EXPECT_EQ(takeMessage(m.r->activatePreset(in3, false, -1)), "Incompatible preset.") << other;
  }
  CMemoryReader cut(good.data(), int32_t(good.size() - 3));
  EXPECT_NE(takeMessage(m.r->activatePreset(cut, false, -1)), "");
  EXPECT_EQ(m.thresh(), 15.0);

  CWriteSeqBuffer sink;
  EXPECT_EQ(takeMessage(m.r->acquirePreset(true, 3, -1, sink)),
            "Invalid preset index 3 specified.");
  EXPECT_EQ(takeMessage(m.r->acquirePreset(false, 5, -1, sink)),
            "Invalid preset index 5 specified.");
  ASSERT_EQ(m.r->acquirePreset(true, 1, -1, sink), nullptr);
}

TEST(RegistryTest, BanksInAndOut) {
  Master m("factory6b.cbf", 6);
  m.r->setCurrentProgram(5, nullptr);
  const double live = m.thresh();
  Counter counter(m.r);
  CAudioPresetBank three;
  addPreset(three, "master:B0", 20, 0.5);
  addPreset(three, "master:B1", 21, 0.5);
  addPreset(three, "master:B2", 22, 0.5);
  const std::string bytes = bytesOf(three);
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  ASSERT_EQ(m.r->activateBank(reader, true), nullptr);
  EXPECT_EQ(m.r->getProgramCount(), 6);
  EXPECT_EQ(str(m.r->getProgramName(2)), "master:B2");
  EXPECT_EQ(str(m.r->getProgramName(3)), "master:F3");
  EXPECT_EQ(m.thresh(), live);
  EXPECT_EQ(counter.count, 1);

  // A damaged or foreign bank changes nothing.
  CMemoryReader cut(bytes.data(), int32_t(bytes.size()) - 1);
  EXPECT_NE(takeMessage(m.r->activateBank(cut, true)), "");
  three.at(1)->name = CString("other:B1");
  const std::string foreign = bytesOf(three);
  CMemoryReader f(foreign.data(), int32_t(foreign.size()));
  EXPECT_EQ(takeMessage(m.r->activateBank(f, true)), "Incompatible bank.");
  EXPECT_EQ(str(m.r->getProgramName(1)), "master:B1");

  // The current program is replaced and applied when the bank reaches it.
  m.r->setCurrentProgram(1, nullptr);
  EXPECT_EQ(m.thresh(), 21.0);
  three.at(1)->name = CString("master:B1");
  CMemoryReader again(bytes.data(), int32_t(bytes.size()));
  m.in.setValue(kThresh, 3);
  ASSERT_EQ(m.r->activateBank(again, true), nullptr);
  EXPECT_EQ(m.thresh(), 21.0);

  // Acquiring the bank captures the live values of the current program.
  m.in.setValue(kThresh, 23);
  CWriteSeqBuffer out;
  ASSERT_EQ(m.r->acquireBank(false, out), nullptr);
  CByteBuffer saved;
  out.copyTo(saved);
  CAudioPresetBank back;
  CMemoryReader r2(saved.data(), int32_t(saved.size()));
  ASSERT_EQ(back.load(r2), nullptr);
  ASSERT_EQ(back.count(), 6);
  EXPECT_EQ(str(back.name), "Session Bank");
  CByteBuffer live23;
  m.in.param(kThresh)->saveValues(live23, nullptr, -1);
  auto* entry = back.at(1)->values.find(CString("modMain.modSurgewinder.detectthresh"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry->value.data()), entry->value.size()),
            std::string(reinterpret_cast<const char*>(live23.data()), live23.size()));
  CAudioParamRegistry* plain = m.in.addRegistry("plain", {{"hierarchy", "plugin.x"}});
  EXPECT_EQ(takeMessage(plain->acquireBank(false, out)),
            "Acquiring bank in a non-master registry is an error.");
}

TEST(RegistryTest, DefaultPreset) {
  Master m("factory3c.cbf", 3);
  m.in.setValue(kThresh, 18);
  m.in.setValue(kDelay, 0.3);
  CAudioPreset preset;
  preset.name = CString("master:Init");
  preset.values.findOrInsert(CString("modMain.modSurgewinder.detectthresh"))->value =
      storedValues("audio.modMain.modSurgewinder.detectthresh", {{12}});
  const std::string bytes = bytesOf(preset);
  CMemoryReader reader(bytes.data(), int32_t(bytes.size()));
  m.r->setDefaultPreset(reader);
  EXPECT_EQ(m.thresh(), 18.0);
  EXPECT_EQ(m.in.undo->entryCount(), 0);
  m.r->activateDefaultPreset();
  EXPECT_EQ(m.thresh(), 12.0);
  EXPECT_NEAR(m.in.value(kDelay), 0.020, 1e-12);  // program 0 of the start-up
  EXPECT_EQ(undoLabels(m.in.undo), std::vector<std::string>{"Master reset"});
  // A member that arrived after the last walk is reset too.
  m.in.param("modSurgewinder.translen");
  m.in.setValue("modSurgewinder.translen", 0.05);
  m.r->activateDefaultPreset();
}

TEST(RegistryTest, StoredDefaultPresetReplacesProgramZero) {
  ensureEnvironment();
  CAudioPreset preset;
  preset.name = CString("master:Stored");
  preset.values.findOrInsert(CString("preset-name"))->value =
      storedText("audio.preset-name", "Stored");
  preset.values.findOrInsert(CString("modMain.modSurgewinder.detectthresh"))->value =
      storedValues("audio.modMain.modSurgewinder.detectthresh", {{17}});
  CWriteSeqBuffer out;
  ASSERT_EQ(preset.save(out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);
  ASSERT_TRUE(CAppData::local()->write(CString("default-preset"), bytes, nullptr, kPresetTag));
  {
    Master m("factory2.cbf", 2);
    EXPECT_EQ(str(m.r->getProgramName(0)), "master:Stored");
    EXPECT_EQ(m.thresh(), 17.0);
  }
  CByteBuffer junk;
  junk.resize(3);
  ASSERT_TRUE(CAppData::local()->write(CString("default-preset"), junk, nullptr, kPresetTag));
  Master m("factory2.cbf", 2);
  EXPECT_EQ(str(m.r->getProgramName(0)), "master:F0");
  ASSERT_TRUE(
      CAppData::local()->write(CString("default-preset"), CByteBuffer(), nullptr, kPresetTag));
}

TEST(RegistryTest, ABComparison) {
  Master m("factory3d.cbf", 3);
  m.in.setValue(kThresh, 10);
  m.r->exchangeShadowPreset();  // the first exchange keeps the values
  EXPECT_EQ(m.thresh(), 10.0);
  m.in.setValue(kThresh, 20);
  m.r->exchangeShadowPreset();
  EXPECT_EQ(m.thresh(), 10.0);
  m.r->exchangeShadowPreset();
  EXPECT_EQ(m.thresh(), 20.0);
  // The shadow keeps its own undo history; A/B records nothing.
  m.in.setValue(kThresh, 5);
  m.r->updateShadowPreset();
  m.in.setValue(kThresh, 6);
  m.r->exchangeShadowPreset();
  EXPECT_EQ(m.thresh(), 5.0);
  EXPECT_EQ(m.in.undo->entryCount(), 0);
}

TEST(RegistryTest, UserBankAndSelector) {
  ensureEnvironment();
  auto* bank = poolNew<CAudioPresetBank>();
  for (int i = 0; i < 4; ++i) {
    CAudioPreset* p = bank->addPreset();
    p->name = CString(("procmode:M" + std::to_string(i)).c_str());
    p->values.findOrInsert(CString("min-detectdelay"))->value = storedValues(
        "audio.modMain.modSurgewinder.procmode-params.min-detectdelay", {{100.0 * (i + 1)}});
  }
  writeBankList("procmode-presets", bank);

  for (int reload = 0; reload < 2; ++reload) {
    TestInstance in;
    in.addMaster();
    CAudioParamRegistry* modes = in.addModes();
    ASSERT_NE(modes->userBank(), nullptr);
    ASSERT_EQ(modes->userBank()->count(), 4);
    EXPECT_EQ(str(modes->userBank()->at(3)->name), "procmode:M3");
    in.start(kAllParams);
    const char* minDelay = "modSurgewinder.procmode-params.min-detectdelay";
    // Binding the selector's description was a change of all groups that selected preset 0:
    // its values became the members' defaults, which a selection outside the bank restores.
    EXPECT_NEAR(in.value(minDelay), 100, 1e-12);
    struct Case {
      double selector;
      double expected;
    } cases[] = {{2.5, 400}, {-0.5, 100}, {1, 200}, {4, 100}, {-0.4, 100}, {3, 400}, {0, 100}};
    for (const Case& c : cases) {
      in.setValue("modSurgewinder.procmode", c.selector);
      EXPECT_NEAR(in.value(minDelay), c.expected, 1e-12) << c.selector;
    }
    CWriteSeqBuffer out;
    EXPECT_EQ(modes->acquireBank(false, out) != nullptr, true);
  }
}

TEST(RegistryTest, EditsMarkLinkedPresetNamesUser) {
  ensureEnvironment();
  TestInstance in;
  in.addMaster();
  CAudioParamRegistry* routing =
      in.addRegistry("routing", {{"id", "routing"},
                                 {"hierarchy", "plugin.modMain.io-params"},
                                 {"def-name-remap", "plugin=audio"},
                                 {"preset-name-param", "plugin.preset-name"}});
  in.start(kAllParams);
  (void)routing;
  CAudioParam* ms = in.param("io-params.ms-pairs");
  CAudioParamUndoEntry* entry = CAudioParamUndo::newEntry(CString("edit"));
  {
    CAudioParamLock lock(ms, nullptr);
    ms->setLinkedToUser(&lock, 0, &entry->data);
  }
  EXPECT_EQ(in.text("plugin.preset-name"), "User");
  in.undo->addEntry(entry);
  EXPECT_EQ(in.undo->entryCount(), 1);
  // Already "User": untouched, nothing recorded.
  CAudioParamUndoEntry* again = CAudioParamUndo::newEntry(CString("edit"));
  ms->setLinkedToUser(nullptr, 0, &again->data);
  in.undo->addEntry(again);
  EXPECT_EQ(in.undo->entryCount(), 1);
  // A parameter outside the routing registry is not linked.
  in.undo->setHistoryPos(0, true);
  in.param(kThresh)->setLinkedToUser(nullptr, 0, nullptr);
  EXPECT_NE(in.text("plugin.preset-name"), "User");
}

}  // namespace
}  // namespace zun::test
