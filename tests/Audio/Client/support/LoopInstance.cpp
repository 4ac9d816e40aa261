#include "LoopInstance.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "CAppData.h"
#include "CAudioEnv.h"
#include "CAudioPreset.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "ScratchFolder.h"
#include "TestTree.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun::test {

namespace {

// The shared object holding the product's description, made once.
CObject* g_productShared = nullptr;

const char* const kParams[] = {
    "plugin.modMain.modOutGain.gain",
    "plugin.modMain.modSurgewinder.susgain",
    "plugin.modMain.modSurgewinder.mainalgo",
    "plugin.modMain.io-params.group-names",
    "plugin.modMain.preset-name",
};

}  // namespace

void ensureLoopEnvironment() {
  static const bool done = [] {
    useScratchLibrary("zunloop");
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    ensureInterfaceTypes();
    CEmbeddedResources::index(g_zunEmbeddedResources);
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    g_productShared = shared;
    CObject::setSharedObject(shared);
    if (CError* e = shared->loadXMLData(CString("SharedData.xml"), true)) {
      CError::print(e);
      CError::free(e);
    }
    return true;
  }();
  (void)done;
  // Picture fixtures leave no shared object behind them: the product's comes back.
  if (!CObject::sharedObject()) CObject::setSharedObject(g_productShared);
}

ValueListener::~ValueListener() {
  poolDelete(info);
}

CError* ValueListener::onUpdateParamInfo(CInputStream& in) {
  uint32_t present = 0;
  if (CError* e = CParamMessageReader::readU32(in, present)) return e;
  ++infos;
  if (!present) {
    poolDelete(info);
    info = nullptr;
    return nullptr;
  }
  return loadParamInfo(&info, in);
}

void ValueListener::onUpdateParam(const CAudioParamChange& change) {
  if (!info || !(change.format() == info->format())) return;
  values.push_back({change.group, change.count > 0 && change.values ? change.values[0] : kNoValue});
}

CParamInterfaceBase* LoopInstance::standIn(LoopInstance& in) {
  auto* end = dynamic_cast<LoopAudioEnd*>(in.makeAudioEnd("itest:loop-audio-end"));
  if (end) end->provider = &in.provider;
  return end;
}

CParamInterfaceBase* LoopInstance::makeAudioEnd(const char* type, const Attrs& more) {
  Attrs attrs = {{"base-connector", "base-connector"},
                 {"param-collector", "param-collector"},
                 {"undo-count-max", "32"}};
  attrs.insert(attrs.end(), more.begin(), more.end());
  return dynamic_cast<CParamInterfaceBase*>(makeChild(root, type, "interface", attrs));
}

LoopInstance::LoopInstance(const char* clientName, bool productMaster, AudioEndMaker makeEnd) {
  ensureLoopEnvironment();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  makeChild(root, "audio:audio-env", "audio-env", {});
  collector = dynamic_cast<CAudioParamCollector*>(
      makeChild(root, "audio:param-collector", "param-collector", {{"env", "audio-env"}}));
  base = dynamic_cast<CParamInterfaceLoopbackBase*>(
      makeChild(root, "itest:loopback-base", "base-connector", {}));
  audio = makeEnd(*this);
  // The bare master ("master", names relative to "plugin"), or the product description's
  // own (SharedData.xml, template "plugin") with its factory bank.
  std::vector<std::pair<const char*, const char*>> masterAttrs = {
      {"param-collector", "param-collector"},
      {"param-undo", "interface"},
      {"id", productMaster ? "plugin" : "master"},
      {"hierarchy", productMaster ? "plugin.modMain" : "plugin"},
      {"def-name-remap", "plugin=audio"},
      {"is-master", "true"},
      {"preset-naming", "Master preset"},
      {"preset-name-param", "plugin.modMain.preset-name"}};
  if (productMaster) {
    masterAttrs.push_back({"group-names-param", "plugin.modMain.io-params.group-names"});
    masterAttrs.push_back({"file", "FactoryROM.cbf"});
  }
  master = dynamic_cast<CAudioParamRegistry*>(
      makeChild(root, "audio:param-registry", productMaster ? "param-registry" : "master", masterAttrs));
  // The parameters the factory presets set exist in the instance, as in the product's.
  if (master && master->factoryBank())
    for (const CAudioPreset* preset : master->factoryBank()->presets)
      for (auto* v = preset->values.first(); v; v = CAudioPreset::CValues::next(v))
        collector->acquireParam(CString("plugin.modMain.") + v->key);
  routing = dynamic_cast<CAudioParamRegistry*>(makeChild(root, "audio:param-registry", "routing",
                                                   {{"param-collector", "param-collector"},
                                                    {"param-undo", "interface"},
                                                    {"id", "routing"},
                                                    {"hierarchy", "plugin.modMain.io-params"},
                                                    {"def-name-remap", "plugin=audio"}}));
  for (const char* name : kParams) collector->acquireParam(CString(name));
  collector->bindParams();

  editorRoot = poolNew<CObject>(poolNew<CNotifyServer>());
  // The editor's objects live below its event bridge, which takes children only before
  // its own initialisation runs.
  CObject* ui = nullptr;
  if (CError* e = editorRoot->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false))
    CError::free(e);
  connector = dynamic_cast<CParamInterfaceLoopbackClient*>(
      makeChild(ui, "itest:loopback-client", "connector", {}));
  if (!connector || !connector->connect(base)) ADD_FAILURE() << "no client id";
  observer = dynamic_cast<EventObserver*>(makeChild(ui, "itest:observer", "observer", {}));
  client = dynamic_cast<CAudioInterfaceClient*>(
      makeChild(ui, "audio:interface-client", clientName,
          {{"client-connector", "^.connector"},
           {"group-names-param", "plugin.modMain.io-params.group-names"}}));
  if (client) observer->watch(client);
}

LoopInstance::~LoopInstance() {
  editorRoot->destroy();
  root->destroy();
}

LoopInstance::EditorTree LoopInstance::joinEditor() {
  EditorTree t;
  t.root = poolNew<CObject>(poolNew<CNotifyServer>());
  if (CError* e = t.root->addChild(&t.ui, CString("ui:ui-event-bridge"), CString("ui"), false))
    CError::free(e);
  t.connector = dynamic_cast<CParamInterfaceLoopbackClient*>(makeChild(t.ui, "itest:loopback-client", "connector", {}));
  if (!t.connector || !t.connector->connect(base)) ADD_FAILURE() << "no client id";
  t.client = dynamic_cast<CAudioInterfaceClient*>(
      makeChild(t.ui, "audio:interface-client", "client", {{"client-connector", "^.connector"}}));
  return t;
}

namespace {

std::string pollConnector(CParamInterfaceLoopbackClient* connector) {
  CError* e = connector->onTimer();
  std::string text = e ? str(e->lines().at(0)) : std::string();
  CError::free(e);
  return text;
}

}  // namespace

std::string LoopInstance::poll() {
  return pollConnector(connector);
}

std::string LoopInstance::poll(const EditorTree& editor) {
  return editor.connector ? pollConnector(editor.connector) : std::string();
}

void LoopInstance::renderBlock() {
  CAudioParamChangeList* list = collector->takePendingChanges();
  collector->applyQueuedChanges(list);
  CAudioParamCollector::freeChangeList(list);
}

double LoopInstance::value(const char* fullName, int32_t group) {
  CAudioParam* p = collector->acquireParam(CString(fullName));
  CAudioParamLock lock(p, nullptr);
  return p->getValue(group, 0);
}

}  // namespace zun::test
