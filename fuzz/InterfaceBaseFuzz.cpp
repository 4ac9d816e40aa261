// Request bytes into the audio side of the parameter interface, as a transport hands
// them over: each input is a run of messages, each prefixed by the client it comes from
// (one byte; 0xFF: unknown) and its length (two bytes, little-endian). Every message must
// be answered or refused without a crash, an overread or an unbounded allocation.

#include <cstddef>
#include <cstdint>

#include "CAppData.h"
#include "CAudioEnv.h"
#include "CAudioInterfaceBase.h"
#include "CAudioParamRegistry.h"
#include "CAudioVizCollector.h"
#include "CClassInfo.h"
#include "CResourceReader.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamInterfaceLoopback.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

using namespace zun;

namespace {

constexpr uint32_t kClients = 4;
// The instance is made again now and then, so that what inputs create (parameters by
// name, listens) does not pile up over a long run.
constexpr int kInputsPerInstance = 2000;

const CCreatorEntry kTypes[] = {
    {"fuzz:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {nullptr, nullptr, nullptr},
};

CObject* make(CObject* parent, const char* type, const char* name,
              std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* child = nullptr;
  CError* e = parent->addChild(&child, CString(type), CString(name), false);
  for (const auto& [key, value] : attrs)
    if (!e) e = child->setAttr(CString(key), CString(value), true);
  if (!e) e = child->init();
  if (!e) e = child->initAttrs();
  if (!e) e = child->initChilds();
  CError::free(e);
  return child;
}

struct Instance {
  CObject* root = nullptr;
  CAudioEnv* env = nullptr;
  CAudioVizCollector* viz = nullptr;
  CParamInterfaceLoopbackBase* connector = nullptr;

  Instance() {
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    env = static_cast<CAudioEnv*>(make(root, "audio:audio-env", "audio-env", {}));
    make(root, "audio:param-collector", "param-collector", {{"env", "audio-env"}});
    viz = static_cast<CAudioVizCollector*>(
        make(root, "audio:viz-collector", "viz-collector",
             {{"env", "audio-env"}, {"param-collector", "param-collector"}}));
    connector = static_cast<CParamInterfaceLoopbackBase*>(
        make(root, "fuzz:loopback-base", "connector", {}));
    make(root, "audio:interface-base", "interface-base",
         {{"base-connector", "connector"},
          {"param-collector", "param-collector"},
          {"viz-collector", "viz-collector"}});
    make(root, "audio:param-registry", "param-registry",
         {{"param-collector", "param-collector"},
          {"param-undo", "interface-base"},
          {"id", "master"},
          {"hierarchy", "plugin"},
          {"def-name-remap", "plugin=audio"},
          {"is-master", "true"},
          {"preset-name-param", "plugin.modMain.preset-name"}});
    for (uint32_t i = 0; i < kClients; ++i) connector->allocClientId();
  }
  ~Instance() { root->destroy(); }

  void renderBlock(double clock) {
    CAudioVizCollector::CLocalChangeList* pending = nullptr;
    bool changed = false;
    {
      CSpinLockGuard guard(env->spinLock);
      env->clock = clock;
      env->chunkEndTime = clock;
      pending = viz->takePendingLocalChanges();
      changed = viz->takeSlotNamesChanged();
    }
    viz->onRenderChunk(pending, changed);
  }
  void drain() {
    CByteBuffer m;
    for (uint32_t c = 0; c < kClients; ++c)
      while (connector->popClientPacket(c, m)) {
      }
  }
};

Instance* g_instance = nullptr;
int g_inputs = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
  CEmbeddedResources::index(g_zunEmbeddedResources);
  CError::free(registerSystemTypes());
  CError::free(CTypeRegistry::registerCreators(kTypes));
  CObject* shared = poolNew<CObject>(nullptr);
  CObject::setSharedObject(shared);
  CError::free(shared->loadXMLData(CString("SharedData.xml"), true));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!g_instance || g_inputs++ >= kInputsPerInstance) {
    delete g_instance;
    g_instance = new Instance();
    g_inputs = 0;
  }
  Instance& in = *g_instance;
  size_t pos = 0;
  double clock = 0.0;
  while (pos + 3 <= size) {
    const uint32_t sender = data[pos] == 0xFF ? kParamAllClients : uint32_t(data[pos]) % kClients;
    const size_t length = size_t(data[pos + 1]) | size_t(data[pos + 2]) << 8;
    pos += 3;
    const size_t n = length < size - pos ? length : size - pos;
    CError::free(in.connector->processClientData(data + pos, int32_t(n), 0, sender));
    pos += n;
    in.renderBlock(clock += 0.01);
  }
  in.drain();
  return 0;
}
