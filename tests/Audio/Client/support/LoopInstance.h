#pragma once

// One plug-in instance's audio end built from the product's shared description (its
// parameter collector, master and routing registries and the interface object "interface",
// answering from a fake provider) and one editor joined to it by the loopback transport.
// The audio end is the stand-in (LoopAudioEnd) unless the maker given builds another.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "InterfaceTestSupport.h"
#include "LoopAudioEnd.h"

namespace zun::test {

// Keeps the description it gets and every value change, as an editor's parameter
// bridge would.
class ValueListener : public CParamInterfaceParamListener {
public:
  ~ValueListener() override;
  CError* onUpdateParamInfo(CInputStream& in) override;
  void onUpdateParam(const CAudioParamChange& change) override;

  CAudioParamInfo* info = nullptr;
  int infos = 0;
  // First value of every change, with its group (kNoValue for a change without values).
  static constexpr double kNoValue = -1e300;
  std::vector<std::pair<uint32_t, double>> values;
};

struct LoopInstance {
  using Attrs = std::vector<std::pair<const char*, const char*>>;
  // Makes the audio end "interface" below root, where the connector "base-connector" and
  // the collector are (makeAudioEnd does the common part).
  using AudioEndMaker = CParamInterfaceBase* (*)(LoopInstance& in);

  CObject* root = nullptr;  // the instance
  CAudioParamCollector* collector = nullptr;
  CAudioParamRegistry* master = nullptr;
  CAudioParamRegistry* routing = nullptr;
  CParamInterfaceBase* audio = nullptr;
  CParamInterfaceLoopbackBase* base = nullptr;
  FakeProvider provider;
  // Whatever the audio end needs kept as long as the instance (its provider, say).
  std::shared_ptr<void> audioEndData;

  CObject* editorRoot = nullptr;  // the editor
  CParamInterfaceLoopbackClient* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
  EventObserver* observer = nullptr;

  // clientName: the editor's interface client below "ui" ("interface-client" in a
  // complete editor). productMaster: the master registry is the product's own
  // ("param-registry", id "plugin", names relative to "plugin.modMain"), loading its
  // factory bank "FactoryROM.cbf" as the product's description has it, and the instance
  // holds every parameter the factory presets set; else a bare master "master" (id
  // "master", names relative to "plugin") without a factory bank.
  explicit LoopInstance(const char* clientName = "client", bool productMaster = false,
                        AudioEndMaker makeEnd = &standIn);
  ~LoopInstance();
  // The stand-in audio end, answering from provider.
  static CParamInterfaceBase* standIn(LoopInstance& in);
  // An audio end of that type below root with the connector, the collector, an undo history
  // of 32 steps and the attributes given.
  CParamInterfaceBase* makeAudioEnd(const char* type, const Attrs& more = {});
  // Another editor joined to the same audio side: its own root, "ui" event bridge,
  // loopback connector "connector" and interface client "client". The caller destroys
  // root before the instance goes.
  struct EditorTree {
    CObject* root = nullptr;
    CObject* ui = nullptr;
    CParamInterfaceLoopbackClient* connector = nullptr;
    CAudioInterfaceClient* client = nullptr;
  };
  EditorTree joinEditor();
  // Fetches and runs every queued update; the batch's error as text ("" for none).
  std::string poll();
  // The same for another editor.
  static std::string poll(const EditorTree& editor);
  // Takes the changes queued for the render thread over, as a render block does.
  void renderBlock();
  double value(const char* fullName, int32_t group = 0);
};

// The shared object from the product's description, app-data stores in a scratch
// folder and the test types, once.
void ensureLoopEnvironment();

}  // namespace zun::test
