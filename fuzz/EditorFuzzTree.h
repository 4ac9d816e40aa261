#pragma once

// An editor tree in memory for the fuzz targets of the editor's lists and meters: the
// event bridge "ui", its window shared data, an interface client ("ui.interface-client")
// joined by the loopback transport, a group selector ("ui.groupsel") and the converters
// descriptions name in a shared object of their own.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "CAudioInterfaceClient.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessageCatalogue.h"
#include "CUIParamUpdateHandler.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

namespace zun::fuzzeditor {

inline CObject* child(CObject* parent, const char* type, const char* name,
                      std::initializer_list<std::pair<const char*, std::string>> attrs,
                      bool finish = true) {
  CObject* c = nullptr;
  CError* e = parent->addChild(&c, CString(type), CString(name), false);
  for (const auto& [k, v] : attrs)
    if (!e && !v.empty()) e = c->setAttr(CString(k), CString(v.c_str()), false);
  if (!e) e = c->init();
  if (!e) e = c->initAttrs();
  if (!e && finish) e = c->initChilds();
  if (e) {
    // The fixed tree must build: say why it did not.
    CError::print(e);
    std::abort();
  }
  return c;
}

// "ui.palette", where root views take their colours from, with an empty colour list.
inline CObject* addPalette(CObject* ui) {
  CObject* palette = child(ui, "ui:dynamic-palette", "palette", {{"color-list", "ui.palette.list"}}, false);
  child(palette, "ui:value-list-manual", "list", {});
  if (CError* e = palette->initChilds()) {
    CError::print(e);
    std::abort();
  }
  return palette;
}

// "fuzz:owner": a bare owner of UI parameters.
class ParamOwner : public CObject, public CUIParamUpdateHandler {
public:
  static CObject* create() { return poolNew<ParamOwner>(); }
};

inline const CCreatorEntry kOwnerTypes[] = {
    {"fuzz:owner", &ParamOwner::create, &CObject::registerHandlers},
    {nullptr, nullptr, nullptr},
};

inline const CCreatorEntry kLoopTypes[] = {
    {"fuzz:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {"fuzz:loopback-client", &CParamInterfaceLoopbackClient::create,
     &CParamInterfaceClientConnector::registerHandlers},
    {nullptr, nullptr, nullptr},
};

struct Tree {
  CObject* root = nullptr;
  CObject* ui = nullptr;
  CAudioInterfaceClient* client = nullptr;

  Tree() {
    CError::free(registerSystemTypes());
    CError::free(CTypeRegistry::registerCreators(kLoopTypes));
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    CObject* audio = child(shared, "core:object", "audio", {});
    CObject* cvt = child(audio, "core:object", "paramcvt", {});
    child(cvt, "audio:cvt-real", "real", {{"decimals", "2"}});
    child(cvt, "audio:cvt-text", "text", {});
    child(cvt, "audio:cvt-enum", "enum", {});
    root = poolNew<CObject>(poolNew<CNotifyServer>());
    CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
    CObject* data = nullptr;
    CError::free(ui->addChild(&data, CString("ui:window-shared-data"),
                              CString("window-shared-data"), false));
    addPalette(ui);
    auto* base =
        dynamic_cast<CParamInterfaceLoopbackBase*>(child(ui, "fuzz:loopback-base", "base", {}));
    auto* connector = dynamic_cast<CParamInterfaceLoopbackClient*>(
        child(ui, "fuzz:loopback-client", "connector", {}));
    if (!base || !connector || !connector->connect(base)) std::abort();
    client = dynamic_cast<CAudioInterfaceClient*>(child(
        ui, "audio:interface-client", "interface-client", {{"client-connector", "^.connector"}}));
    if (!client) std::abort();
    child(ui, "ui:param-group-selector", "groupsel", {{"interface-client", "ui.interface-client"}});
  }

  // Runs one message from the audio side: its name, then the body.
  void deliver(const char* name, const uint8_t* body, size_t n) {
    CWriteSeqBuffer message;
    CError::free(message.writeString(CString(name)));
    CError::free(message.write(body, int32_t(n)));
    CByteBuffer bytes;
    message.copyTo(bytes);
    CError::free(
        client->runMessage(*client, bytes.data(), int32_t(bytes.size()), 0, kParamAllClients));
  }
};

}  // namespace zun::fuzzeditor
