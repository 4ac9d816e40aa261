#include "CParamInterfaceBase.h"

#include "CInterfaceRequest.h"

#include "CAudioParam.h"
#include "CAudioParamCollector.h"
#include "CAudioParamInfo.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamStorage.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CError.h"
#include "CParamInterfaceBaseConnector.h"
#include "CParamMessageCatalogue.h"
#include "CStringList.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {
// Editors pass -1 for "no undo data set"; 0 is never issued as a set id and means the same.
bool isNoUndoSet(uint32_t id) {
  return id == 0 || id == 0xFFFFFFFFu;
}
}  // namespace

namespace {

constexpr const char* kPath = "Sources/Audio/CParamInterfaceBase";

using interface_detail::CMutexGuard;

// Element keys of an undo data set: element * 256 + group.
int32_t elementKey(uint32_t element, uint32_t group) {
  return int32_t((element << 8) | (group & 0xFFu));
}

// Ends a listen: its owned listener leaves the table and is deleted (an unknown id is no error).
template <typename Listener>
void dropListen(CMap<uint32_t, Listener*>& listens, uint32_t listenId) {
  auto* n = listens.find(listenId);
  if (!n) return;
  Listener* listener = n->value;
  listens.remove(listenId);
  poolDelete(listener);
}

}  // namespace

#define READ(call)                                                                        \
  do {                                                                                    \
    if (CError* readError = (call)) return ZUN_LOCATION(kPath, readError, getFullName()); \
  } while (0)

void CParamInterfaceBase::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<CParamInterfaceBase, kPath, CRegErrors::kLocatedNamed> r(info);
  r.handler<&CParamInterfaceBase::onCreateUndoData>(msg::kCreateUndoData);
  r.handler<&CParamInterfaceBase::onRemoveUndoData>(msg::kRemoveUndoData);
  r.handler<&CParamInterfaceBase::onSubmitUndoData>(msg::kSubmitUndoData);
  r.handler<&CParamInterfaceBase::onRequestUndoHistory>(msg::kRequestUndoHistory);
  r.handler<&CParamInterfaceBase::onSetUndoHistoryPos>(msg::kSetUndoHistoryPos);
  r.handler<&CParamInterfaceBase::onListenParam>(msg::kListenParam);
  r.handler<&CParamInterfaceBase::onUnlistenParam>(msg::kUnlistenParam);
  r.handler<&CParamInterfaceBase::onChangeParam>(msg::kChangeParam);
  r.handler<&CParamInterfaceBase::onResetParam>(msg::kResetParam);
  r.handler<&CParamInterfaceBase::onListenRegistry>(msg::kListenRegistry);
  r.handler<&CParamInterfaceBase::onUnlistenRegistry>(msg::kUnlistenRegistry);
  r.handler<&CParamInterfaceBase::onSetCurrentProgram>(msg::kSetCurrentProgram);
  r.handler<&CParamInterfaceBase::onRenamePreset>(msg::kRenamePreset);
  r.handler<&CParamInterfaceBase::onActivateFactoryPreset>(msg::kActivateFactoryPreset);
  r.handler<&CParamInterfaceBase::onActivatePreset>(msg::kActivatePreset);
  r.handler<&CParamInterfaceBase::onRequestPreset>(msg::kRequestPreset);
  r.handler<&CParamInterfaceBase::onRequestBank>(msg::kRequestBank);
  r.handler<&CParamInterfaceBase::onSetDefaultPreset>(msg::kSetDefaultPreset);
  r.handler<&CParamInterfaceBase::onActivateDefaultPreset>(msg::kActivateDefaultPreset);
  r.handler<&CParamInterfaceBase::onExchangeShadowPreset>(msg::kExchangeShadowPreset);
  r.handler<&CParamInterfaceBase::onUpdateShadowPreset>(msg::kUpdateShadowPreset);
}

CParamInterfaceBase::CParamInterfaceBase() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&m_interfaceMutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CParamInterfaceBase::~CParamInterfaceBase() {
  for (auto* n = m_registryListens.first(); n; n = CMap<uint32_t, CRegistryListener*>::next(n))
    poolDelete(n->value);
  m_registryListens.clear();
  for (auto* n = m_paramListens.first(); n; n = CMap<uint32_t, CParamListener*>::next(n))
    poolDelete(n->value);
  m_paramListens.clear();
  // Sets still open here had their gestures ended by deinit; the provider may be gone now.
  for (auto* n = m_undoSets.first(); n; n = CMap<uint32_t, CAudioParamUndoEntry*>::next(n))
    poolDelete(n->value);
  m_undoSets.clear();
  pthread_mutex_destroy(&m_interfaceMutex);
}

CError* CParamInterfaceBase::init() {
  if (CError* e = CAudioParamUndo::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e = findObjectByAttr<CParamInterfaceBaseConnector>(&m_connector,
                                                                 CString("base-connector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  CAudioParamCollector* paramCollector = nullptr;
  if (CError* e =
          findObjectByAttr<CAudioParamCollector>(&paramCollector, CString("param-collector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  setCollector(paramCollector);
  m_connector->setBase(this);
  m_registered = true;
  return nullptr;
}

void CParamInterfaceBase::deinit() {
  {
    CMutexGuard guard(m_interfaceMutex);
    for (auto* n = m_paramListens.first(); n; n = CMap<uint32_t, CParamListener*>::next(n))
      n->value->detach();
    for (auto* n = m_registryListens.first(); n; n = CMap<uint32_t, CRegistryListener*>::next(n))
      n->value->detach();
  }
  closeOpenUndoData();
  if (m_connector && m_registered) {
    m_connector->setBase(nullptr);
    m_registered = false;
  }
  CAudioParamUndo::deinit();
}

void CParamInterfaceBase::onClientReleased(uint32_t clientId) {
  CMutexGuard guard(m_interfaceMutex);
  auto ofClient = [clientId](uint32_t id) { return CParamListenId::clientOf(id) == clientId; };
  CArray<uint32_t> ids;
  for (auto* n = m_paramListens.first(); n; n = CMap<uint32_t, CParamListener*>::next(n))
    if (ofClient(n->key)) ids.add(n->key);
  for (uint32_t id : ids) dropListen(m_paramListens, id);
  ids.clear();
  for (auto* n = m_registryListens.first(); n; n = CMap<uint32_t, CRegistryListener*>::next(n))
    if (ofClient(n->key)) ids.add(n->key);
  for (uint32_t id : ids) dropListen(m_registryListens, id);
  ids.clear();
  // Sets the client never submitted must not leave the host inside a gesture.
  for (auto* n = m_undoSets.first(); n; n = CMap<uint32_t, CAudioParamUndoEntry*>::next(n))
    if (ofClient(n->key)) ids.add(n->key);
  for (uint32_t id : ids) {
    CAudioParamUndoEntry* set = m_undoSets.find(id)->value;
    m_undoSets.remove(id);
    endUndoDataEdits(*set);
    poolDelete(set);
  }
}

void CParamInterfaceBase::closeOpenUndoData() {
  CMutexGuard guard(m_interfaceMutex);
  // A set that is never submitted must not leave the host inside a gesture.
  while (auto* n = m_undoSets.first()) {
    CAudioParamUndoEntry* set = n->value;
    m_undoSets.remove(n->key);
    endUndoDataEdits(*set);
    poolDelete(set);
  }
}

void CParamInterfaceBase::onParamEditBegin(CAudioParam*, uint32_t, uint32_t) {}
void CParamInterfaceBase::onParamEditEnd(CAudioParam*, uint32_t, uint32_t) {}

uint32_t CParamInterfaceBase::groupLimit() {
  return kParamMaxGroups;
}

int32_t CParamInterfaceBase::openUndoDataCount() {
  CMutexGuard guard(m_interfaceMutex);
  return m_undoSets.count();
}

int32_t CParamInterfaceBase::paramListenCount() {
  CMutexGuard guard(m_interfaceMutex);
  return m_paramListens.count();
}

int32_t CParamInterfaceBase::registryListenCount() {
  CMutexGuard guard(m_interfaceMutex);
  return m_registryListens.count();
}

// --- Sending and checks -------------------------------------------------------------------

void CParamInterfaceBase::sendMessage(uint32_t clientId, CParamMessageBuilder& message) {
  CByteBuffer bytes;
  message.finish(bytes);
  if (m_connector) m_connector->sendBaseData(clientId, bytes);
}

CError* CParamInterfaceBase::checkSendersId(uint32_t id, int line) {
  if (isSendersId(id)) return nullptr;
  return CError::make(nullptr, CString(kPath), line, getFullName(),
                      CString("@zunstr_CParamInterfaceBase_checkSendersId_ForeignId Id %1 does "
                              "not belong to client %2."),
                      CString::fromInt(int64_t(id)), CString::fromInt(int64_t(messageSender())));
}

CError* CParamInterfaceBase::checkSendersClient(uint32_t clientId, int line) {
  if (messageSender() == kParamAllClients || clientId == messageSender()) return nullptr;
  return CError::make(nullptr, CString(kPath), line, getFullName(),
                      CString("@zunstr_CParamInterfaceBase_checkSendersClient_ForeignClient "
                              "Client %1 cannot ask on behalf of client %2."),
                      CString::fromInt(int64_t(messageSender())),
                      CString::fromInt(int64_t(clientId)));
}

CError* CParamInterfaceBase::outOfRange(int line, int64_t value) {
  return CError::make(nullptr, CString(kPath), line, getFullName(),
                      CString("@zunstr_CParamInterfaceBase_checkRange_OutOfRange Value %1 is out "
                              "of range."),
                      CString::fromInt(value));
}

// --- Undo data sets -------------------------------------------------------------------------

void CParamInterfaceBase::endUndoDataEdits(CAudioParamUndoEntry& set) {
  CArray<const CMap<int32_t, CAudioParam*>*> edited;
  set.data.listParams(edited);
  for (const CMap<int32_t, CAudioParam*>* keys : edited)
    for (auto* k = keys->first(); k; k = CMap<int32_t, CAudioParam*>::next(k))
      onParamEditEnd(k->value, uint32_t(k->key) & 0xFFu, uint32_t(k->key) >> 8);
}

CError* CParamInterfaceBase::onCreateUndoData() {
  uint32_t id = 0, mergeKey = 0;
  CString label;
  bool mergeable = false;
  READ(CParamMessageReader::readU32(messageReader(), id));
  READ(CParamMessageReader::readString(messageReader(), label));
  READ(CParamMessageReader::readFlag(messageReader(), mergeable));
  READ(CParamMessageReader::readU32(messageReader(), mergeKey));
  if (CError* e = checkSendersId(id, __LINE__)) return e;
  CMutexGuard guard(m_interfaceMutex);
  if (auto* old = m_undoSets.find(id)) {
    CAudioParamUndoEntry* set = old->value;
    m_undoSets.remove(id);
    endUndoDataEdits(*set);
    poolDelete(set);
  }
  m_undoSets.findOrInsert(id)->value = newEntry(label, mergeable, int32_t(mergeKey));
  return nullptr;
}

CError* CParamInterfaceBase::onRemoveUndoData() {
  uint32_t id = 0;
  READ(CParamMessageReader::readU32(messageReader(), id));
  if (CError* e = checkSendersId(id, __LINE__)) return e;
  CMutexGuard guard(m_interfaceMutex);
  auto* n = m_undoSets.find(id);
  if (!n) return nullptr;
  CAudioParamUndoEntry* set = n->value;
  m_undoSets.remove(id);
  endUndoDataEdits(*set);
  poolDelete(set);
  return nullptr;
}

CError* CParamInterfaceBase::onSubmitUndoData() {
  uint32_t id = 0;
  CString label;
  READ(CParamMessageReader::readU32(messageReader(), id));
  READ(CParamMessageReader::readString(messageReader(), label));
  if (CError* e = checkSendersId(id, __LINE__)) return e;
  CMutexGuard guard(m_interfaceMutex);
  auto* n = m_undoSets.find(id);
  if (!n) return nullptr;
  CAudioParamUndoEntry* set = n->value;
  m_undoSets.remove(id);
  endUndoDataEdits(*set);
  if (!label.isEmpty()) set->label = label;
  addEntry(set);
  return nullptr;
}

CError* CParamInterfaceBase::onRequestUndoHistory() {
  uint32_t clientId = 0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  sendUpdateUndoHistory(clientId);
  return nullptr;
}

CError* CParamInterfaceBase::onSetUndoHistoryPos() {
  uint32_t position = 0;
  READ(CParamMessageReader::readU32(messageReader(), position));
  if (position > uint32_t(INT32_MAX)) return nullptr;  // past every history: no change
  setHistoryPos(int32_t(position), true);
  return nullptr;
}

void CParamInterfaceBase::onUndoHistoryChanged() {
  sendUpdateUndoHistory(kParamAllClients);
}

void CParamInterfaceBase::sendUpdateUndoHistory(uint32_t clientId) {
  CStringList labels;
  uint32_t position = 0;
  getHistory(labels, position);
  CParamMessageBuilder m{CString(msg::kUpdateUndoHistory)};
  m.u32(position).u32(uint32_t(labels.count()));
  for (const CString* label : labels) m.string(*label);
  sendMessage(clientId, m);
}

// --- Parameter listens ---------------------------------------------------------------------

void CParamInterfaceBase::sendUpdateParamInfo(uint32_t listenId, const CAudioParamInfo* info,
                                              const CAudioParamChange* record) {
  CParamMessageBuilder m{CString(msg::kUpdateParamInfo)};
  m.u32(listenId).flag(info != nullptr);
  if (info) m.check(info->save(m.stream()));
  m.flag(record != nullptr);
  if (record) m.check(CAudioParamStorage::writeChange(*record, m.stream()));
  sendMessage(CParamListenId::clientOf(listenId), m);
}

void CParamInterfaceBase::sendUpdateParam(uint32_t listenId, const CAudioParamChange& record) {
  CParamMessageBuilder m{CString(msg::kUpdateParam)};
  m.u32(listenId).check(CAudioParamStorage::writeChange(record, m.stream()));
  sendMessage(CParamListenId::clientOf(listenId), m);
}

void CParamInterfaceBase::CParamListener::onUpdate(const void* updateData) {
  const auto* update = static_cast<const CAudioParamUpdate*>(updateData);
  if (!update || !update->record) return;
  if (update->record->group == kParamAllGroups)
    m_owner->sendUpdateParamInfo(m_listenId, m_param->info(), update->record);
  else
    m_owner->sendUpdateParam(m_listenId, *update->record);
}

CError* CParamInterfaceBase::onListenParam() {
  CString name;
  uint32_t listenId = 0;
  READ(CParamMessageReader::readString(messageReader(), name));
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  CAudioParamCollector* params = collector();
  if (!params) return nullptr;
  CMutexGuard guard(m_interfaceMutex);
  if (m_paramListens.find(listenId)) return nullptr;
  // Only the instance's own parameters: a listen never makes one, so names an editor
  // invents cannot grow the instance.
  CAudioParam* param = params->findParam(name);
  if (!param)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CParamInterfaceBase_onListenParam_NoParam No parameter "
                                "'%1' found."),
                        name);
  auto* listener = poolNew<CParamListener>(this, param, listenId);
  m_paramListens.findOrInsert(listenId)->value = listener;
  CAudioParamLock lock(param, nullptr);
  listener->attach(params, param);
  const CAudioParamInfo* info = param->info();
  if (!info) {
    sendUpdateParamInfo(listenId, nullptr, nullptr);
    return nullptr;
  }
  const CAudioParamStorage& values = param->values();
  CAudioParamChange record;
  record.group = kParamAllGroups;
  record.first = 0;
  record.truncate = 1;
  record.sender = this;
  record.setFormat(values.hasFormat() ? values.format() : info->format());
  const int32_t elementSize = record.elementSize > 0 ? record.elementSize : 1;
  record.count = values.defaultCount() / elementSize;
  record.values = record.count > 0 ? values.defaults() : nullptr;
  record.data = &values.items();
  sendUpdateParamInfo(listenId, info, &record);
  for (int32_t g = 0; g < values.groupCount(); ++g) {
    record.group = uint32_t(g);
    const int32_t count = values.hasFormat() ? values.elementCount(g) : 0;
    record.count = count > 0 ? count : 0;
    record.values = count > 0 ? values.groupValues(g) : nullptr;
    sendUpdateParam(listenId, record);
  }
  return nullptr;
}

CError* CParamInterfaceBase::onUnlistenParam() {
  uint32_t listenId = 0;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  CMutexGuard guard(m_interfaceMutex);
  dropListen(m_paramListens, listenId);
  return nullptr;
}

// --- Value changes ---------------------------------------------------------------------------

CError* CParamInterfaceBase::onChangeParam() {
  uint32_t listenId = 0, undoId = 0;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  READ(CParamMessageReader::readU32(messageReader(), undoId));
  CAudioParamChangeBuffer buffer;
  CAudioParamChange record;
  READ(CAudioParamStorage::readChange(buffer, messageReader(), record, this));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  if (isNoUndoSet(undoId))
    undoId = 0;
  else if (CError* e = checkSendersId(undoId, __LINE__))
    return e;
  if (record.group != kParamAllGroups && record.group >= groupLimit())
    return outOfRange(__LINE__, record.group);
  if (!record.isWithinBounds()) return outOfRange(__LINE__, int64_t{record.first} + record.count);

  CMutexGuard guard(m_interfaceMutex);
  auto* n = m_paramListens.find(listenId);
  if (!n) return nullptr;
  CAudioParam* param = n->value->param();
  CAudioParamLock lock(param, nullptr);
  const CAudioParamInfo* info = param->info();
  if (!info || !(record.format() == info->format())) return nullptr;
  if (info->singleElement && int64_t{record.first} + record.count > 1)
    return outOfRange(__LINE__, int64_t{record.first} + record.count);
  CAudioParamUndoEntry* set = nullptr;
  if (auto* s = m_undoSets.find(undoId)) set = s->value;
  if (set && record.group != kParamAllGroups) {
    CAudioParamUndoValue* snapshot = set->data.findOrAddParam(param->name());
    for (int32_t i = 0; i < record.count; ++i) {
      const uint32_t element = record.first + uint32_t(i);
      bool inserted = false;
      snapshot->editedElements.findOrInsert(elementKey(element, record.group), &inserted)->value =
          param;
      if (inserted) onParamEditBegin(param, record.group, element);
    }
  }
  param->setLinkedToUser(&lock, int32_t(record.group), set ? &set->data : nullptr);
  CAudioParamChangeContext context;
  context.undo = set ? &set->data : nullptr;
  param->setValues(record, &lock, &context);
  return nullptr;
}

CError* CParamInterfaceBase::onResetParam() {
  uint32_t listenId = 0, undoId = 0;
  int32_t group = 0, element = 0;
  bool firstDefault = false;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  READ(CParamMessageReader::readI32(messageReader(), group));
  READ(CParamMessageReader::readI32(messageReader(), element));
  READ(CParamMessageReader::readU32(messageReader(), undoId));
  READ(CParamMessageReader::readFlag(messageReader(), firstDefault));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  if (isNoUndoSet(undoId))
    undoId = 0;
  else if (CError* e = checkSendersId(undoId, __LINE__))
    return e;
  if (group >= 0 && uint32_t(group) >= groupLimit()) return outOfRange(__LINE__, group);
  if (element < -1 || element >= int32_t(kParamMaxElements)) return outOfRange(__LINE__, element);

  CMutexGuard guard(m_interfaceMutex);
  auto* n = m_paramListens.find(listenId);
  if (!n) return nullptr;
  CAudioParam* param = n->value->param();
  CAudioParamLock lock(param, nullptr);
  if (!param->info()) return nullptr;
  CAudioParamChangeContext context;
  if (auto* s = m_undoSets.find(undoId)) context.undo = &s->value->data;
  param->resetValues(group < 0 ? -1 : group, element, &lock, &context, firstDefault);
  return nullptr;
}

// --- Registries ------------------------------------------------------------------------------

CError* CParamInterfaceBase::getRegistry(uint32_t listenId, CAudioParamRegistry*& out) {
  out = nullptr;
  CMutexGuard guard(m_interfaceMutex);
  auto* n = m_registryListens.find(listenId);
  if (!n)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CParamInterfaceBase_getRegistry_NoParamRegistry No param "
                                "registry object '%1' found."),
                        CString::fromInt(int64_t(listenId)));
  if (!n->value->registry())
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CParamInterfaceBase_getRegistry_ParamRegistryNULL Param "
                                "registry object '%1' is NULL."),
                        CString::fromInt(int64_t(listenId)));
  out = n->value->registry();
  return nullptr;
}

CError* CParamInterfaceBase::findRegistryOfMessage(CAudioParamRegistry*& out) {
  out = nullptr;
  uint32_t listenId = 0;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  if (CError* e = getRegistry(listenId, out)) return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

void CParamInterfaceBase::sendRegistryNames(uint32_t listenId, CAudioParamRegistry* registry,
                                            uint32_t kind) {
  if (!registry || (kind == 1 && !registry->isMaster())) return;
  CStringList names;
  int32_t current = -1;
  registry->getPresetNames(kind == 1, names, current);
  CParamMessageBuilder m{CString(msg::kUpdateRegistry)};
  m.u32(listenId).u32(kind).string(registry->id()).i32(current);
  m.u32(uint32_t(names.count()));
  for (const CString* name : names) m.string(*name);
  sendMessage(CParamListenId::clientOf(listenId), m);
}

void CParamInterfaceBase::sendUpdateRegistry(uint32_t listenId, uint32_t kind) {
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = getRegistry(listenId, registry)) {
    CError::free(e);
    return;
  }
  sendRegistryNames(listenId, registry, kind);
}

void CParamInterfaceBase::CRegistryListener::onUpdate(const void*) {
  // The registry is this listener's own: no lookup under the interface mutex, which a
  // registry notification may not take.
  m_owner->sendRegistryNames(m_listenId, m_registry, 0);
}

CError* CParamInterfaceBase::onListenRegistry() {
  CString name;
  uint32_t listenId = 0;
  READ(CParamMessageReader::readString(messageReader(), name));
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  CMutexGuard guard(m_interfaceMutex);
  if (m_registryListens.find(listenId)) return nullptr;
  CAudioParamRegistry* registry = nullptr;
  if (CAudioParamCollector* params = collector(); params && !name.isEmpty())
    registry = dynamic_cast<CAudioParamRegistry*>(params->findObject(name));
  auto* listener = poolNew<CRegistryListener>(this, registry, listenId);
  m_registryListens.findOrInsert(listenId)->value = listener;
  if (!registry) return nullptr;
  listener->attach(registry, nullptr);
  sendRegistryNames(listenId, registry, 0);
  sendRegistryNames(listenId, registry, 1);
  return nullptr;
}

CError* CParamInterfaceBase::onUnlistenRegistry() {
  uint32_t listenId = 0;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  CMutexGuard guard(m_interfaceMutex);
  dropListen(m_registryListens, listenId);
  return nullptr;
}

CError* CParamInterfaceBase::onSetCurrentProgram() {
  CAudioParamRegistry* registry = nullptr;
  uint32_t program = 0;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  READ(CParamMessageReader::readU32(messageReader(), program));
  if (program > uint32_t(INT32_MAX)) return outOfRange(__LINE__, program);
  registry->setCurrentProgram(int32_t(program), this);
  return nullptr;
}

CError* CParamInterfaceBase::onRenamePreset() {
  CAudioParamRegistry* registry = nullptr;
  uint32_t index = 0;
  CString name;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  READ(CParamMessageReader::readU32(messageReader(), index));
  READ(CParamMessageReader::readString(messageReader(), name));
  if (index > uint32_t(INT32_MAX)) return outOfRange(__LINE__, index);
  registry->renamePreset(int32_t(index), name, this);
  return nullptr;
}

CError* CParamInterfaceBase::onActivateFactoryPreset() {
  CAudioParamRegistry* registry = nullptr;
  uint32_t index = 0;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  READ(CParamMessageReader::readU32(messageReader(), index));
  if (index > uint32_t(INT32_MAX)) return outOfRange(__LINE__, index);
  registry->activateFactoryPreset(int32_t(index));
  return nullptr;
}

CError* CParamInterfaceBase::onActivatePreset() {
  CAudioParamRegistry* registry = nullptr;
  uint32_t group = 0;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  READ(CParamMessageReader::readU32(messageReader(), group));
  if (group != kParamAllClients && group >= groupLimit()) return outOfRange(__LINE__, group);
  if (CError* e = registry->activatePreset(messageReader(), false,
                                           group == kParamAllClients ? -1 : int32_t(group)))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CParamInterfaceBase::onRequestPreset() {
  uint32_t listenId = 0, tag = 0, group = 0;
  bool factory = false;
  int32_t index = 0;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  READ(CParamMessageReader::readU32(messageReader(), tag));
  READ(CParamMessageReader::readFlag(messageReader(), factory));
  READ(CParamMessageReader::readI32(messageReader(), index));
  READ(CParamMessageReader::readU32(messageReader(), group));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  if (group != kParamAllClients && group >= groupLimit()) return outOfRange(__LINE__, group);
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = getRegistry(listenId, registry)) return ZUN_LOCATION(kPath, e, getFullName());
  CParamMessageBuilder m{CString(msg::kRegistryData)};
  m.u32(listenId).u32(tag).u32(1);
  m.check(registry->acquirePreset(factory, index, group == kParamAllClients ? -1 : int32_t(group),
                                  m.stream()));
  sendMessage(CParamListenId::clientOf(listenId), m);
  return nullptr;
}

CError* CParamInterfaceBase::onRequestBank() {
  uint32_t listenId = 0, tag = 0;
  bool factory = false;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  READ(CParamMessageReader::readU32(messageReader(), tag));
  READ(CParamMessageReader::readFlag(messageReader(), factory));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = getRegistry(listenId, registry)) return ZUN_LOCATION(kPath, e, getFullName());
  CParamMessageBuilder m{CString(msg::kRegistryData)};
  m.u32(listenId).u32(tag).u32(0);
  m.check(registry->acquireBank(factory, m.stream()));
  sendMessage(CParamListenId::clientOf(listenId), m);
  return nullptr;
}

CError* CParamInterfaceBase::onSetDefaultPreset() {
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  registry->setDefaultPreset(messageReader());
  return nullptr;
}

CError* CParamInterfaceBase::onActivateDefaultPreset() {
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  registry->activateDefaultPreset();
  return nullptr;
}

CError* CParamInterfaceBase::onExchangeShadowPreset() {
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  registry->exchangeShadowPreset();
  return nullptr;
}

CError* CParamInterfaceBase::onUpdateShadowPreset() {
  CAudioParamRegistry* registry = nullptr;
  if (CError* e = findRegistryOfMessage(registry)) return e;
  registry->updateShadowPreset();
  return nullptr;
}

}  // namespace zun
