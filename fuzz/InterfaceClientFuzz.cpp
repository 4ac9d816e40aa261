// Update messages from transport bytes run on an editor-side client that holds a few
// listens: the first byte picks the update, the rest are its fields. Whatever arrives,
// the client must fail cleanly, keep its listens and stay usable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CAudioInterfaceClient.h"
#include "CAudioVizDataBody.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessageCatalogue.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

const char* const kUpdates[] = {
    msg::kUpdateUndoHistory,
    msg::kUpdateParamInfo,
    msg::kUpdateParam,
    msg::kUpdateRegistry,
    msg::kRegistryData,
    msg::kClearClient,
    msg::kStartViz,
    msg::kStopViz,
    msg::kUpdateInternalChannelCount,
    msg::kUpdateGroupCount,
    msg::kUpdateIoChannelCounts,
    msg::kUpdateSampleRate,
    msg::kVizData,
    msg::kExportSlotNames,
};
constexpr size_t kUpdateCount = sizeof kUpdates / sizeof kUpdates[0];

class Registry : public CParamInterfaceRegistryListener {
public:
  void onRegistryListen() override {}
};

class Viz : public CAudioInterfaceVizProcessor {
public:
  void startViz() override {}
  void stopViz() override {}
  void clearViz() override {}
  CError* processVizData(CInputStream& in) override {
    struct Sink : CAudioVizDataBody::CSink {
      void onRecord(const CString&, CAudioVizData* record) override {
        CAudioVizData::releaseRef(record);
      }
    } sink;
    double now = 0.0;
    return CAudioVizDataBody::read(in, now, sink);
  }
  CError* onExportSlotNames(CInputStream& in) override {
    CMap<int32_t, CString> names;
    return CAudioVizDataBody::readSlotNames(in, names);
  }
};

const CCreatorEntry kTypes[] = {
    {"fuzz:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {"fuzz:loopback-client", &CParamInterfaceLoopbackClient::create,
     &CParamInterfaceClientConnector::registerHandlers},
    {nullptr, nullptr, nullptr},
};

CObject* child(CObject* parent, const char* type, const char* name, const char* connector) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name), false);
  if (!e && connector) e = c->setAttr(CString("client-connector"), CString(connector), false);
  if (!e && connector) e = c->setAttr(CString("group-names-param"), CString("names"), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e) e = c->initChilds();
  if (e) std::abort();
  return c;
}

struct Editor {
  CAudioInterfaceClient* client = nullptr;
  Registry registry;
  Viz viz;
  uint32_t registryId = 0;

  Editor() {
    CError::free(registerSystemTypes());
    CError::free(CTypeRegistry::registerCreators(kTypes));
    CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
    auto* base = dynamic_cast<CParamInterfaceLoopbackBase*>(
        child(root, "fuzz:loopback-base", "base", nullptr));
    auto* connector = dynamic_cast<CParamInterfaceLoopbackClient*>(
        child(root, "fuzz:loopback-client", "connector", nullptr));
    if (!base || !connector || !connector->connect(base)) std::abort();
    client = dynamic_cast<CAudioInterfaceClient*>(
        child(root, "audio:interface-client", "client", "^.connector"));
    if (!client) std::abort();
    // Listen id 1 of each kind: the group names, a registry, a visualisation source.
    client->listenRegistry(CString("registry"), &registry, &registryId);
    client->listenViz(CAudioInterfaceClient::kOwnVizSource, CString("meter"));
    client->setVizProcessor(&viz);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Editor editor;
  if (size < 1 || size > 1 << 20) return 0;
  CWriteSeqBuffer message;
  CError::free(message.writeString(CString(kUpdates[data[0] % kUpdateCount])));
  CError::free(message.write(data + 1, int32_t(size - 1)));
  CByteBuffer bytes;
  message.copyTo(bytes);
  CAudioInterfaceClient& client = *editor.client;
  CError::free(client.runMessage(client, bytes.data(), int32_t(bytes.size()), 0, kParamAllClients));
  if (!client.isListeningRegistry(editor.registryId)) std::abort();
  for (int32_t g = -1; g < 3; ++g) (void)client.getGroupName(g);
  return 0;
}
