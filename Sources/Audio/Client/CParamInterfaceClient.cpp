#include "CParamInterfaceClient.h"

#include "CAudioParamChange.h"
#include "CAudioParamStorage.h"
#include "CAudioPreset.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CParamInterfaceClientConnector.h"
#include "CParamMessageCatalogue.h"
#include "CStream.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Other/CParamInterfaceClient";

template <CError* (CParamInterfaceClient::*Slot)()>
CError* forward(CObject* object) {
  auto* self = static_cast<CParamInterfaceClient*>(object);
  if (CError* e = (self->*Slot)()) return ZUN_LOCATION(kPath, e, self->getFullName());
  return nullptr;
}

}  // namespace

CParamInterfaceClient::CParamInterfaceClient() = default;

CParamInterfaceClient::~CParamInterfaceClient() = default;

void CParamInterfaceClient::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  info->addHandler(msg::kUpdateUndoHistory, &forward<&CParamInterfaceClient::onUpdateUndoHistory>);
  info->addHandler(msg::kUpdateParamInfo, &forward<&CParamInterfaceClient::onUpdateParamInfo>);
  info->addHandler(msg::kUpdateParam, &forward<&CParamInterfaceClient::onUpdateParam>);
  info->addHandler(msg::kUpdateRegistry, &forward<&CParamInterfaceClient::onUpdateRegistry>);
  info->addHandler(msg::kRegistryData, &forward<&CParamInterfaceClient::onRegistryData>);
}

CError* CParamInterfaceClient::init() {
  if (CError* e = CObject::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectByAttr(&m_connector, CString("client-connector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_clientId = uint32_t(m_connector->setClient(this));
  requestUndoHistory();
  return nullptr;
}

void CParamInterfaceClient::deinit() {
  for (auto& listen : m_paramListens) {
    CParamMessageBuilder m{CString(msg::kUnlistenParam)};
    m.u32(uint32_t(listen.key));
    send(m);
  }
  for (auto& listen : m_registryListens) {
    CParamMessageBuilder m{CString(msg::kUnlistenRegistry)};
    m.u32(uint32_t(listen.key));
    send(m);
  }
  if (m_connector) m_connector->clearClient();
  CObject::deinit();
}

uint32_t CParamInterfaceClient::groupLimit() const {
  return kParamMaxGroups;
}

bool CParamInterfaceClient::send(CParamMessageBuilder& message) {
  CByteBuffer bytes;
  message.finish(bytes);
  return m_connector && m_connector->sendClientData(bytes);
}

void CParamInterfaceClient::refuse(const char* request, const CString& what) {
  CError* e = CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                           CString("@zunstr_CParamInterfaceClient_send_OutOfRange Request '%1' "
                                   "not sent: %2 out of range."),
                           CString(request), what);
  CError::log(e);
  CError::free(e);
}

// --- Requests ----------------------------------------------------------------------------

void CParamInterfaceClient::requestUndoHistory() {
  CParamMessageBuilder m{CString(msg::kRequestUndoHistory)};
  m.u32(m_clientId);
  send(m);
}

uint32_t CParamInterfaceClient::listenParam(const CString& name,
                                            CParamInterfaceParamListener* listener) {
  const uint32_t id = m_paramListenIds.take(m_clientId);
  CParamListen& record = m_paramListens.findOrInsert(int32_t(id))->value;
  record.name = name;
  record.listener = listener;
  CParamMessageBuilder m{CString(msg::kListenParam)};
  m.string(name).u32(id);
  send(m);
  return id;
}

void CParamInterfaceClient::unlistenParam(uint32_t listenId) {
  if (!m_paramListens.find(int32_t(listenId))) return;
  CParamMessageBuilder m{CString(msg::kUnlistenParam)};
  m.u32(listenId);
  send(m);
  m_paramListens.remove(int32_t(listenId));
}

void CParamInterfaceClient::changeParam(uint32_t listenId, const CAudioParamChange& change,
                                        uint32_t undoDataId) {
  // The audio side refuses such records too; catching them here keeps a faulty editor
  // object from sending what can only fail.
  if (!change.isWithinBounds() || !isGroupArgument(change.group, kParamAllGroups) ||
      (change.count > 0 && !change.values)) {
    refuse(msg::kChangeParam, CString("change record"));
    return;
  }
  CParamMessageBuilder m{CString(msg::kChangeParam)};
  m.u32(listenId).u32(undoDataId);
  m.check(CAudioParamStorage::writeChange(change, m.stream()));
  send(m);
}

void CParamInterfaceClient::resetParam(uint32_t listenId, int32_t group, int32_t element,
                                       uint32_t undoDataId, bool useFirstDefault) {
  if (group >= 0 && uint32_t(group) >= groupLimit()) {
    refuse(msg::kResetParam, CString("group ") + CString::fromInt64(group));
    return;
  }
  if (element < -1 || element >= int32_t(kParamMaxElements)) {
    refuse(msg::kResetParam, CString("element ") + CString::fromInt64(element));
    return;
  }
  CParamMessageBuilder m{CString(msg::kResetParam)};
  m.u32(listenId).i32(group).i32(element).u32(undoDataId).flag(useFirstDefault);
  send(m);
}

uint32_t CParamInterfaceClient::createUndoData(const CString& label, bool mergeable,
                                               uint32_t mergeKey) {
  const uint32_t id = m_undoDataIds.take(m_clientId);
  CParamMessageBuilder m{CString(msg::kCreateUndoData)};
  m.u32(id).string(label).flag(mergeable).u32(mergeKey);
  send(m);
  return id;
}

void CParamInterfaceClient::removeUndoData(uint32_t undoDataId) {
  CParamMessageBuilder m{CString(msg::kRemoveUndoData)};
  m.u32(undoDataId);
  send(m);
}

void CParamInterfaceClient::submitUndoData(uint32_t undoDataId, const CString& label) {
  CParamMessageBuilder m{CString(msg::kSubmitUndoData)};
  m.u32(undoDataId).string(label);
  send(m);
}

void CParamInterfaceClient::setUndoHistoryPos(uint32_t position) {
  CParamMessageBuilder m{CString(msg::kSetUndoHistoryPos)};
  m.u32(position);
  send(m);
}

void CParamInterfaceClient::listenRegistry(const CString& name,
                                           CParamInterfaceRegistryListener* listener,
                                           uint32_t* listenId) {
  const uint32_t id = m_registryListenIds.take(m_clientId);
  CRegistryListen& record = m_registryListens.findOrInsert(int32_t(id))->value;
  record.name = name;
  record.listener = listener;
  if (listenId) *listenId = id;
  CParamMessageBuilder m{CString(msg::kListenRegistry)};
  m.string(name).u32(id);
  send(m);
  if (listener) listener->onRegistryListen();
}

void CParamInterfaceClient::unlistenRegistry(uint32_t listenId) {
  if (!m_registryListens.find(int32_t(listenId))) return;
  CParamMessageBuilder m{CString(msg::kUnlistenRegistry)};
  m.u32(listenId);
  send(m);
  m_registryListens.remove(int32_t(listenId));
}

void CParamInterfaceClient::setCurrentProgram(uint32_t listenId, uint32_t program) {
  CParamMessageBuilder m{CString(msg::kSetCurrentProgram)};
  m.u32(listenId).u32(program);
  send(m);
}

void CParamInterfaceClient::renamePreset(uint32_t listenId, uint32_t index, const CString& name) {
  CParamMessageBuilder m{CString(msg::kRenamePreset)};
  m.u32(listenId).u32(index).string(name);
  send(m);
}

void CParamInterfaceClient::activateFactoryPreset(uint32_t listenId, uint32_t index) {
  CParamMessageBuilder m{CString(msg::kActivateFactoryPreset)};
  m.u32(listenId).u32(index);
  send(m);
}

bool CParamInterfaceClient::activatePreset(uint32_t listenId, const CAudioPreset& preset,
                                           uint32_t group) {
  if (!isGroupArgument(group, kAllPresetGroups)) {
    refuse(msg::kActivatePreset, CString("group ") + CString::fromInt64(group));
    return false;
  }
  CParamMessageBuilder m{CString(msg::kActivatePreset)};
  m.u32(listenId).u32(group);
  m.check(preset.save(m.stream()));
  return send(m);
}

void CParamInterfaceClient::requestPreset(uint32_t listenId, uint32_t tag, bool factory,
                                          int32_t index, uint32_t group) {
  if (!isGroupArgument(group, kAllPresetGroups)) {
    refuse(msg::kRequestPreset, CString("group ") + CString::fromInt64(group));
    return;
  }
  if (index < -1) {
    refuse(msg::kRequestPreset, CString("preset index ") + CString::fromInt64(index));
    return;
  }
  CParamMessageBuilder m{CString(msg::kRequestPreset)};
  m.u32(listenId).u32(tag).flag(factory).i32(index).u32(group);
  send(m);
}

void CParamInterfaceClient::requestBank(uint32_t listenId, uint32_t tag, bool factory) {
  CParamMessageBuilder m{CString(msg::kRequestBank)};
  m.u32(listenId).u32(tag).flag(factory);
  send(m);
}

void CParamInterfaceClient::setDefaultPreset(uint32_t listenId, const CAudioPreset& preset) {
  CParamMessageBuilder m{CString(msg::kSetDefaultPreset)};
  m.u32(listenId);
  m.check(preset.save(m.stream()));
  send(m);
}

void CParamInterfaceClient::activateDefaultPreset(uint32_t listenId) {
  CParamMessageBuilder m{CString(msg::kActivateDefaultPreset)};
  m.u32(listenId);
  send(m);
}

void CParamInterfaceClient::exchangeShadowPreset(uint32_t listenId) {
  CParamMessageBuilder m{CString(msg::kExchangeShadowPreset)};
  m.u32(listenId);
  send(m);
}

void CParamInterfaceClient::updateShadowPreset(uint32_t listenId) {
  CParamMessageBuilder m{CString(msg::kUpdateShadowPreset)};
  m.u32(listenId);
  send(m);
}

// --- Update handlers -----------------------------------------------------------------

CError* CParamInterfaceClient::onUpdateUndoHistory() {
  CInputStream& in = messageReader();
  m_undoLabels.clear();
  uint32_t position = 0;
  if (CError* e = CParamMessageReader::readU32(in, position))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_undoPosition = position;
  uint32_t n = 0;
  if (CError* e = CParamMessageReader::readU32(in, n)) return ZUN_LOCATION(kPath, e, getFullName());
  // The count is not trusted: labels are added as their bytes arrive.
  for (uint32_t i = 0; i < n; ++i) {
    CString label;
    if (CError* e = CParamMessageReader::readString(in, label))
      return ZUN_LOCATION(kPath, e, getFullName());
    m_undoLabels.add(label);
  }
  if (CError* e = sendEvent(CString("undo-history-changed"), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamInterfaceClient::onUpdateParamInfo() {
  CInputStream& in = messageReader();
  uint32_t id = 0;
  if (CError* e = CParamMessageReader::readU32(in, id))
    return ZUN_LOCATION(kPath, e, getFullName());
  auto* node = m_paramListens.find(int32_t(id));
  if (!node) return nullptr;
  CParamInterfaceParamListener* listener = node->value.listener;
  if (!listener) return nullptr;
  if (CError* e = listener->onUpdateParamInfo(in)) return ZUN_LOCATION(kPath, e, getFullName());
  // The listener may have cancelled its listen meanwhile.
  if (!m_paramListens.find(int32_t(id))) return nullptr;
  bool hasValues = false;
  if (CError* e = CParamMessageReader::readFlag(in, hasValues))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (!hasValues) return nullptr;
  return deliverChange(in, listener);
}

CError* CParamInterfaceClient::onUpdateParam() {
  CInputStream& in = messageReader();
  uint32_t id = 0;
  if (CError* e = CParamMessageReader::readU32(in, id))
    return ZUN_LOCATION(kPath, e, getFullName());
  auto* node = m_paramListens.find(int32_t(id));
  if (!node || !node->value.listener) return nullptr;
  return deliverChange(in, node->value.listener);
}

// Reads one change record of an update and hands it to the listen's listener.
CError* CParamInterfaceClient::deliverChange(CInputStream& in,
                                             CParamInterfaceParamListener* listener) {
  CAudioParamChangeBuffer buffer;
  CAudioParamChange change;
  if (CError* e = CAudioParamStorage::readChange(buffer, in, change, this))
    return ZUN_LOCATION(kPath, e, getFullName());
  listener->onUpdateParam(change);
  return nullptr;
}

CError* CParamInterfaceClient::onUpdateRegistry() {
  CInputStream& in = messageReader();
  uint32_t id = 0;
  if (CError* e = CParamMessageReader::readU32(in, id))
    return ZUN_LOCATION(kPath, e, getFullName());
  auto* node = m_registryListens.find(int32_t(id));
  if (!node) return nullptr;
  CParamInterfaceRegistryListener* listener = node->value.listener;
  uint32_t kind = 0, program = 0, n = 0;
  CString registryId;
  CError* e = CParamMessageReader::readU32(in, kind);
  if (!e) e = CParamMessageReader::readString(in, registryId);
  if (!e) e = CParamMessageReader::readU32(in, program);
  if (!e) e = CParamMessageReader::readU32(in, n);
  CStringList names;
  // Names are added as their bytes arrive, whatever the count says.
  for (uint32_t i = 0; !e && i < n; ++i) e = CParamMessageReader::readString(in, *names.addEmpty());
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  if (listener) listener->onUpdateRegistry(kind != 0, registryId, names, program);
  return nullptr;
}

CError* CParamInterfaceClient::onRegistryData() {
  CInputStream& in = messageReader();
  uint32_t id = 0, tag = 0, kind = 0;
  CError* e = CParamMessageReader::readU32(in, id);
  if (!e) e = CParamMessageReader::readU32(in, tag);
  if (!e) e = CParamMessageReader::readU32(in, kind);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  auto* node = m_registryListens.find(int32_t(id));
  if (!node || !node->value.listener) return nullptr;
  CParamInterfaceRegistryListener* listener = node->value.listener;
  if (kind != 0) {
    CAudioPreset preset;
    e = preset.load(in);
    if (!e) e = listener->onRegistryPreset(tag, preset);
  } else {
    CAudioPresetBank bank;
    e = bank.load(in);
    if (!e) e = listener->onRegistryBank(tag, bank);
  }
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamInterfaceClient::pollEditorClient(CObject* from) {
  auto* client = dynamic_cast<CParamInterfaceClient*>(from->findObject(CString("ui.interface-client")));
  if (client && client->connector()) return client->connector()->onTimer();
  return nullptr;
}

}  // namespace zun
