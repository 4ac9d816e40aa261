#pragma once

// One plug-in instance's audio side built from the product's shared description (its
// parameter collector, master and routing registries, visualisation collector and the
// interface base with a fake data provider) and one editor joined to it by the loopback
// transport.

#include <atomic>
#include <string>
#include <vector>

#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceDataProvider.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "InterfaceTestSupport.h"

namespace zun::test {

class FakeProvider : public CAudioInterfaceDataProvider {
public:
  int32_t getInternalChannelCount() override { return 8; }
  int32_t getGroupCount() override { return 4; }
  int32_t getInputChannelCount() override { return 6; }
  int32_t getOutputChannelCount() override { return 4; }
  int32_t getSidechainChannelCount() override { return 2; }
  double getSampleRate() override { return sampleRate; }
  void beginParamGesture(CAudioParam*, uint32_t, uint32_t) override { ++gestures; }
  void endParamGesture(CAudioParam*, uint32_t, uint32_t) override { --gestures; }
  void importChannelLabels() override { ++imports; }

  double sampleRate = 96000.0;
  int gestures = 0;
  int imports = 0;
};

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
  CObject* root = nullptr;  // the instance
  CAudioParamCollector* collector = nullptr;
  CAudioParamRegistry* master = nullptr;
  CAudioParamRegistry* routing = nullptr;
  CAudioInterfaceBase* audio = nullptr;
  CParamInterfaceLoopbackBase* base = nullptr;
  FakeProvider provider;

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
  explicit LoopInstance(const char* clientName = "client", bool productMaster = false);
  ~LoopInstance();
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
  // The visualisation side of a render block ending at chunkEnd (audio clock seconds):
  // listener counts and slot names taken over, the chunk's end time set.
  void vizChunk(double chunkEnd);
  double value(const char* fullName, int32_t group = 0);
};

// The shared object from the product's description, app-data stores in a scratch
// folder and the test types, once.
void ensureLoopEnvironment();

}  // namespace zun::test
