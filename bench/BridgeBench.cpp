// The editor's parameter road over the loopback transport, against a small audio side
// (one parameter, its collector and the interface base): UI-parameter writes per second
// (each sent, applied to the bridge's cache, announced and answered by the poll that
// fetches the echo), and the round trip of a change made on the client until the audio
// side's update reaches the UI parameter's owner as "param-change".

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "CAudioEnv.h"
#include "CAudioInterfaceBase.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceDataProvider.h"
#include "CAudioParamCollector.h"
#include "CAudioParamDef.h"
#include "CNotifyServer.h"
#include "CParamBridge.h"
#include "CParamInterfaceLoopback.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

class Provider : public CAudioInterfaceDataProvider {
public:
  int32_t getInternalChannelCount() override { return 2; }
  int32_t getGroupCount() override { return 2; }
  int32_t getInputChannelCount() override { return 2; }
  int32_t getOutputChannelCount() override { return 2; }
  int32_t getSidechainChannelCount() override { return 0; }
  double getSampleRate() override { return 48000.0; }
  void beginParamGesture(CAudioParam*, uint32_t, uint32_t) override {}
  void endParamGesture(CAudioParam*, uint32_t, uint32_t) override {}
  void importChannelLabels() override {}
};

// Counts the changes its UI parameter reports.
class Owner : public CObject, public CUIParamUpdateHandler {
public:
  static CObject* create() { return poolNew<Owner>(); }
  CError* onUIParamChange(CUIParam*, int32_t, int32_t) override {
    ++changes;
    return nullptr;
  }
  int64_t changes = 0;
};

const CCreatorEntry kTypes[] = {
    {"bench:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {"bench:loopback-client", &CParamInterfaceLoopbackClient::create,
     &CParamInterfaceClientConnector::registerHandlers},
    {"bench:owner", &Owner::create, &CObject::registerHandlers},
    {nullptr, nullptr, nullptr},
};

CObject* make(CObject* parent, const char* type, const char* name,
              std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* child = nullptr;
  CError* e = parent->addChild(&child, CString(type), CString(name), false);
  for (const auto& [key, value] : attrs)
    if (!e) e = child->setAttr(CString(key), CString(value), false);
  if (!e) e = child->init();
  if (!e) e = child->initAttrs();
  if (!e) e = child->initChilds();
  if (e) {
    CError::print(e);
    std::abort();
  }
  return child;
}

struct Loop {
  Provider provider;
  CAudioParamCollector* collector = nullptr;
  CParamInterfaceLoopbackClient* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
  CUIParam* param = nullptr;
  Owner* owner = nullptr;

  Loop() {
    CError::free(registerSystemTypes());
    CError::free(CTypeRegistry::registerCreators(kTypes));
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    CObject* audio = make(shared, "core:object", "audio", {});
    CObject* cvt = make(audio, "core:object", "paramcvt", {});
    make(cvt, "audio:cvt-real", "real", {{"decimals", "2"}});
    // The visualisation collector's switch, which the interface base needs.
    make(audio, "audio:param", "param-enable-viz",
         {{"element-size", "1"},
          {"converter", "shared::audio.paramcvt.real"},
          {"min-values", "0"},
          {"max-values", "1"},
          {"def-values", "0"}});
    auto* def = dynamic_cast<CAudioParamDef*>(make(audio, "audio:param", "gain",
                                                   {{"element-size", "1"},
                                                    {"converter", "shared::audio.paramcvt.real"},
                                                    {"min-values", "0"},
                                                    {"max-values", "10"},
                                                    {"def-values", "5"}}));

    CObject* instance = poolNew<CObject>(poolNew<CNotifyServer>());
    make(instance, "audio:audio-env", "audio-env", {});
    collector = dynamic_cast<CAudioParamCollector*>(
        make(instance, "audio:param-collector", "param-collector", {{"env", "audio-env"}}));
    auto* base = dynamic_cast<CParamInterfaceLoopbackBase*>(
        make(instance, "bench:loopback-base", "base-connector", {}));
    make(instance, "audio:viz-collector", "viz-collector",
         {{"env", "audio-env"}, {"param-collector", "param-collector"}});
    auto* interface =
        dynamic_cast<CAudioInterfaceBase*>(make(instance, "audio:interface-base", "interface",
                                                {{"base-connector", "base-connector"},
                                                 {"param-collector", "param-collector"},
                                                 {"viz-collector", "viz-collector"}}));
    interface->setDataProvider(&provider);
    collector->acquireParam(CString("audio.gain"))->setDef(&def->info(), nullptr, nullptr);
    collector->bindParams();

    CObject* editor = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = nullptr;
    CError::free(editor->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    connector = dynamic_cast<CParamInterfaceLoopbackClient*>(
        make(ui, "bench:loopback-client", "connector", {}));
    if (!connector->connect(base)) std::abort();
    client = dynamic_cast<CAudioInterfaceClient*>(
        make(ui, "audio:interface-client", "client", {{"client-connector", "^.connector"}}));
    make(ui, "ui:param-bridge", "bridge",
         {{"interface-client", "^.client"}, {"param", "audio.gain"}});
    CError::free(connector->onTimer());
    owner = dynamic_cast<Owner*>(make(ui, "bench:owner", "owner", {}));
    param = dynamic_cast<CUIParam*>(make(owner, "ui:ui-param", "p", {{"bridge", "ui.bridge"}}));
    if (!param->updateActiveState()) std::abort();
  }

  // What the render thread would take over.
  void renderBlock() {
    CAudioParamChangeList* list = collector->takePendingChanges();
    collector->applyQueuedChanges(list);
    CAudioParamCollector::freeChangeList(list);
  }
};

Loop& loop() {
  static Loop l;
  return l;
}

// One UI-parameter write: change record out, cache and owner updated, echo polled back.
void BM_UIParamWrite(benchmark::State& state) {
  Loop& l = loop();
  int64_t n = 0;
  for (auto _ : state) {
    l.param->setNormalizedValue(0, -1, CUIParam::CValueSet{{double(n % 100) / 100.0}});
    if (++n % 256 == 0) l.renderBlock();
  }
  l.renderBlock();
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_UIParamWrite);

// A change made on the client (not applied locally) until the audio side's update has
// reached the owner as "param-change".
void BM_RoundTripToParamChange(benchmark::State& state) {
  Loop& l = loop();
  CParamBridge* bridge = l.param->bridge();
  int64_t n = 0;
  for (auto _ : state) {
    const int64_t before = l.owner->changes;
    const double v = double(n % 10);
    CAudioParamChange c;
    c.count = 1;
    c.values = &v;
    l.client->changeParam(bridge->listenId(), c, CParamBridge::kNone);
    CError::free(l.connector->onTimer());
    if (l.owner->changes == before) state.SkipWithError("no param-change arrived");
    if (++n % 256 == 0) l.renderBlock();
  }
  l.renderBlock();
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_RoundTripToParamChange);

}  // namespace

BENCHMARK_MAIN();
