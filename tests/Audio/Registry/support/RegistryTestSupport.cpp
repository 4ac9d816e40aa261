#include "RegistryTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "CAppData.h"
#include "CAudioParamDef.h"
#include "CAudioParamUndo.h"
#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "ObjectTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"
#include "TestTree.h"

extern const zun::CEmbeddedResource g_zunRegistryTestResources[];

namespace zun::test {

const std::initializer_list<const char*> kAllParams = {
    "bypass-enable",
    "oversampling",
    "host-oversampling-mode",
    "oversampling-bypass",
    "io-params.ms-pairs",
    "mid-side-bypass",
    "modOutGain.gain",
    "modSurgewinder.mainalgo",
    "modSurgewinder.detectdelay",
    "modSurgewinder.contour",
    "modSurgewinder.surgewind",
    "modSurgewinder.susgain",
    "modSurgewinder.auto",
    "modSurgewinder.procmode",
    "modSurgewinder.detectthresh",
    "modSurgewinder.translen",
    "modSurgewinder.transdecay",
    "modSurgewinder.auto-detectdelay",
    "modSurgewinder.auto-contour",
    "modSurgewinder.procmode-params.min-detectdelay",
    "modSurgewinder.procmode-params.max-detectdelay",
    "modSurgewinder.procmode-params.min-contour",
    "modSurgewinder.procmode-params.max-contour"};

void ensureEnvironment() {
  static const bool done = [] {
    useScratchLibrary("zunreg");
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CEmbeddedResources::index(g_zunRegistryTestResources);
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows});
    // The plain undo history: "audio:interface-base" is the whole audio side of the
    // parameter interface, which needs a connector and a visualisation collector.
    static const CCreatorEntry kTestTypes[] = {
        {"test:undo-history", &CAudioParamUndo::create, &CObject::registerHandlers},
        {nullptr, nullptr, nullptr}};
    CError::free(CTypeRegistry::registerCreators(kTestTypes));
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    if (CError* e = shared->loadXMLData(CString("RegistryShared.xml"), true)) {
      CError::print(e);
      CError::free(e);
    }
    return true;
  }();
  (void)done;
}

std::string scratchFolder() {
  ensureEnvironment();
  return processScratchFolder("zunreg").slashed();
}

CByteBuffer storedValues(const char* definition,
                         std::initializer_list<std::vector<double>> groups) {
  CAudioParamStorage storage;
  storage.reset(CAudioParamFormat{1, kParamDataFloat, false, false});
  storage.setGroupCount(static_cast<int32_t>(groups.size()));
  uint32_t g = 0;
  for (const std::vector<double>& values : groups) {
    CAudioParamChange r;
    r.group = g++;
    r.count = static_cast<int32_t>(values.size());
    r.truncate = 1;
    r.values = values.empty() ? nullptr : values.data();
    storage.applyChange(r);
  }
  CWriteSeqBuffer out;
  CError::free(out.writeString(CString(definition)));
  CError::free(storage.save(out, -1));
  CByteBuffer bytes;
  out.copyTo(bytes);
  return bytes;
}

CByteBuffer storedText(const char* definition, const char* text) {
  CAudioParamStorage storage;
  storage.reset(CAudioParamFormat{1, kParamDataString, false, false});
  storage.setGroupCount(1);
  CAudioParamData items;
  const double id = items.addString(CString(text));
  CAudioParamChange r;
  r.count = 1;
  r.truncate = 1;
  r.dataType = kParamDataString;
  r.values = &id;
  r.data = &items;
  storage.applyChange(r);
  CWriteSeqBuffer out;
  CError::free(out.writeString(CString(definition)));
  CError::free(storage.save(out, -1));
  CByteBuffer bytes;
  out.copyTo(bytes);
  return bytes;
}

CAudioPreset* addPreset(CAudioPresetBank& bank, const char* name, double thresh, double delay) {
  CAudioPreset* p = bank.addPreset();
  p->name = CString(name);
  p->values.findOrInsert(CString("modMain.modSurgewinder.detectthresh"))->value =
      storedValues("audio.modMain.modSurgewinder.detectthresh", {{thresh}});
  p->values.findOrInsert(CString("modMain.modSurgewinder.detectdelay"))->value =
      storedValues("audio.modMain.modSurgewinder.detectdelay", {{delay}});
  // Presets carry their display name, as captured presets do.
  CString prefix, display;
  splitNamePrefix(p->name, prefix, display);
  p->values.findOrInsert(CString("preset-name"))->value =
      storedText("audio.preset-name", str(display).c_str());
  return p;
}

std::string writeFactory(const char* file, int presets) {
  CAudioPresetBank bank;
  bank.name = CString("Factory");
  for (int i = 0; i < presets; ++i)
    addPreset(bank, ("master:F" + std::to_string(i)).c_str(), 4 + i, 0.020 + 0.010 * i);
  const std::string path = scratchFolder() + file;
  EXPECT_EQ(bank.saveFile(CString(path.c_str())), nullptr);
  return path;
}

void writeBankList(const char* item, CAudioPresetBank* bank) {
  CAudioPresetBankList list;
  list.banks.add(bank);
  CWriteSeqBuffer out;
  ASSERT_EQ(list.save(out), nullptr);
  CByteBuffer bytes;
  out.copyTo(bytes);
  ASSERT_TRUE(CAppData::local()->write(CString(item), bytes, nullptr, kBankListTag));
}

TestInstance::TestInstance() {
  ensureEnvironment();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  if (CError* e = root->loadXMLData(CString("RegistryInstance.xml"), true)) {
    CError::print(e);
    CError::free(e);
  }
  collector = dynamic_cast<CAudioParamCollector*>(root->findObject(CString("param-collector")));
  undo = dynamic_cast<CAudioParamUndo*>(root->findObject(CString("undo")));
}

TestInstance::~TestInstance() {
  root->destroy();
}

CAudioParamRegistry* TestInstance::addRegistry(const char* name, Attrs attrs, CError** err) {
  CTreeAttrs all = {{"param-collector", "param-collector"}, {"param-undo", "undo"}};
  for (const auto& [key, value] : attrs) all.push_back({key, value});
  CObject* child = nullptr;
  CError* e = buildChild(child, root, "audio:param-registry", name, all, applyNowWay());
  if (err)
    *err = e;
  else if (e) {
    CError::print(e);
    CError::free(e);
  }
  return dynamic_cast<CAudioParamRegistry*>(child);
}

CAudioParamRegistry* TestInstance::addMaster(Attrs extra) {
  CAudioParamRegistry* r = addRegistry("master", {{"id", "master"},
                                                  {"hierarchy", "plugin"},
                                                  {"def-name-remap", "plugin=audio"},
                                                  {"is-master", "true"},
                                                  {"preset-naming", "Master preset"},
                                                  {"preset-name-param", "plugin.preset-name"}});
  for (const auto& [key, value] : extra) {
    CError* e = r->setAttr(CString(key), CString(value), true);
    if (!e) e = r->init();
    CError::free(e);
  }
  return r;
}

CAudioParamRegistry* TestInstance::addModes() {
  return addRegistry("procmode-registry",
                     {{"id", "procmode"},
                      {"hierarchy", "plugin.modMain.modSurgewinder.procmode-params"},
                      {"def-name-remap", "plugin=audio"},
                      {"is-enumerated", "true"},
                      {"store-name", "procmode-presets"}});
}

CAudioParam* TestInstance::param(const char* rel) {
  return collector->acquireParam(CString("plugin.modMain.") + CString(rel));
}

void TestInstance::start(std::initializer_list<const char*> rels) {
  for (const char* rel : rels) param(rel);
  collector->bindParams();
}

double TestInstance::value(const char* rel, int32_t group, int32_t element) {
  CAudioParam* p = param(rel);
  CAudioParamLock lock(p, nullptr);
  return p->getValue(group, element);
}

void TestInstance::setValue(const char* rel, double v, int32_t group, CAudioParamUndoEntry* undo) {
  CAudioParam* p = param(rel);
  CAudioParamChange r;
  r.group = static_cast<uint32_t>(group);
  r.count = 1;
  r.values = &v;
  CAudioParamChangeContext context;
  context.undo = undo ? &undo->data : nullptr;
  p->setValues(r, nullptr, &context);
}

std::string TestInstance::text(const char* full) {
  CAudioParam* p = collector->acquireParam(CString(full));
  CAudioParamLock lock(p, nullptr);
  return str(p->getString(0, 0));
}

void TestInstance::renderChunk() {
  CAudioParamChangeList* list = collector->takePendingChanges();
  collector->applyQueuedChanges(list);
  CAudioParamCollector::freeChangeList(list);
}

}  // namespace zun::test
