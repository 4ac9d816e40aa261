// Descriptions and change records from transport bytes reach a parameter bridge through
// its editor-side client, with UI parameters of two groups attached; then the trailing
// bytes drive reads and writes through those UI parameters. Input: records of {kind byte
// (even: "update-param-info", odd: "update-param"), u16 length, body after the listen id},
// then operation bytes. Whatever arrives, the bridge must refuse cleanly and stay usable.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "CAudioInterfaceClient.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamBridge.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessageCatalogue.h"
#include "CUIParam.h"
#include "CUIParamUpdateHandler.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

// Reads everything it is told about.
class Owner : public CObject, public CUIParamUpdateHandler {
public:
  static CObject* create() { return poolNew<Owner>(); }
  CError* onUIParamChange(CUIParam* p, int32_t first, int32_t count) override {
    for (int32_t e = first; e < first + count && e < first + 8; ++e) {
      (void)p->getValue(e, -1);
      (void)p->getValueText(e, 0, -1, 0);
    }
    (void)p->getNormalizedValue(0, -1);
    return nullptr;
  }
};

const CCreatorEntry kTypes[] = {
    {"fuzz:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {"fuzz:loopback-client", &CParamInterfaceLoopbackClient::create,
     &CParamInterfaceClientConnector::registerHandlers},
    {"fuzz:owner", &Owner::create, &CObject::registerHandlers},
    {nullptr, nullptr, nullptr},
};

CObject* child(CObject* parent, const char* type, const char* name,
               std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name), false);
  for (const auto& [k, v] : attrs)
    if (!e) e = c->setAttr(CString(k), CString(v), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e) e = c->initChilds();
  if (e) std::abort();
  return c;
}

struct Editor {
  CAudioInterfaceClient* client = nullptr;
  CParamBridge* bridge = nullptr;
  CUIParam* params[3] = {};

  Editor() {
    CError::free(registerSystemTypes());
    CError::free(CTypeRegistry::registerCreators(kTypes));
    // The converters descriptions may name, in a shared object of their own.
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    CObject* audio = child(shared, "core:object", "audio", {});
    CObject* cvt = child(audio, "core:object", "paramcvt", {});
    child(cvt, "audio:cvt-real", "real", {{"decimals", "2"}});
    child(cvt, "audio:cvt-text", "text", {});
    child(cvt, "audio:cvt-enum", "enum", {});

    CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject* ui = nullptr;
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    auto* base =
        dynamic_cast<CParamInterfaceLoopbackBase*>(child(ui, "fuzz:loopback-base", "base", {}));
    auto* connector = dynamic_cast<CParamInterfaceLoopbackClient*>(
        child(ui, "fuzz:loopback-client", "connector", {}));
    if (!base || !connector || !connector->connect(base)) std::abort();
    client = dynamic_cast<CAudioInterfaceClient*>(
        child(ui, "audio:interface-client", "client", {{"client-connector", "^.connector"}}));
    bridge = dynamic_cast<CParamBridge*>(child(
        ui, "ui:param-bridge", "bridge", {{"interface-client", "^.client"}, {"param", "fuzzed"}}));
    CObject* owner = child(ui, "fuzz:owner", "owner", {});
    params[0] =
        dynamic_cast<CUIParam*>(child(owner, "ui:ui-param", "g0", {{"bridge", "ui.bridge"}}));
    params[1] = dynamic_cast<CUIParam*>(
        child(owner, "ui:ui-param", "g1", {{"bridge", "ui.bridge"}, {"group-selector", "1"}}));
    params[2] = dynamic_cast<CUIParam*>(
        child(owner, "ui:ui-param", "e2", {{"bridge", "ui.bridge"}, {"element", "2"}}));
    if (!client || !bridge || !params[0] || !params[1] || !params[2]) std::abort();
  }

  void deliver(const char* name, const uint8_t* body, size_t n) {
    CWriteSeqBuffer message;
    CError::free(message.writeString(CString(name)));
    const uint32_t id = bridge->listenId();
    CError::free(message.write(&id, 4));
    CError::free(message.write(body, int32_t(n)));
    CByteBuffer bytes;
    message.copyTo(bytes);
    CError::free(
        client->runMessage(*client, bytes.data(), int32_t(bytes.size()), 0, kParamAllClients));
  }

  void operate(uint8_t op, uint8_t arg) {
    CUIParam* p = params[arg % 3];
    const double x = double(arg) / 200.0 - 0.1;
    switch (op % 8) {
      case 0:
        p->setNormalizedValue(arg % 5, -1, CUIParam::CValueSet{{x, x, x, x}});
        break;
      case 1:
        p->setValue(arg % 7, arg % 3, CUIParam::CValueSet{{x * 100.0}});
        break;
      case 2:
        p->setValueText(arg % 4, CString(arg & 1 ? "3.5" : "x"), arg % 2);
        break;
      case 3:
        p->beginChange(arg & 1, arg, nullptr, arg & 2);
        break;
      case 4:
        p->endChange(arg & 1);
        break;
      case 5:
        bridge->copyGroupValues(arg % 4, (arg >> 2) % 4, arg);
        break;
      case 6:
        p->resetToDefault(arg % 3, arg & 1, arg & 2, -1, -1);
        break;
      default: {
        bridge->setValues(arg % 4, int32_t(arg) - 128, nullptr);
        (void)bridge->getElementText(arg % 4, arg % 9 - 1, arg % 3, arg % 4 - 1);
        CByteBuffer raw;
        (void)p->getRawValue(arg % 3, 0, raw);
        break;
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Editor editor;
  if (size > 1 << 20) return 0;
  // Each input starts from a bridge without description or values.
  const uint8_t none[4] = {0, 0, 0, 0};
  editor.deliver(msg::kUpdateParamInfo, none, sizeof none);
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t kind = data[at];
    const size_t n = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
    at += 3;
    if (kind == 0xFF || n > size - at) break;
    editor.deliver(kind % 2 ? msg::kUpdateParam : msg::kUpdateParamInfo, data + at, n);
    at += n;
  }
  for (; at + 1 < size; at += 2) editor.operate(data[at], data[at + 1]);
  // Leave the next input a clean gesture state.
  for (CUIParam* p : editor.params)
    while (p->changeDepth() > 0) p->endChange(true);
  return 0;
}
