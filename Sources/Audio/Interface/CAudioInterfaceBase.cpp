#include "CAudioInterfaceBase.h"

#include "CInterfaceRequest.h"

#include <algorithm>
#include <cmath>

#include "CAudioInterfaceDataProvider.h"
#include "CAudioParamChange.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CError.h"
#include "CParamMessageCatalogue.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/CAudioInterfaceBase";

using interface_detail::CMutexGuard;

}  // namespace

#define READ(call)                                                                        \
  do {                                                                                    \
    if (CError* readError = (call)) return ZUN_LOCATION(kPath, readError, getFullName()); \
  } while (0)

CObject* CAudioInterfaceBase::create() {
  return poolNew<CAudioInterfaceBase>();
}

void CAudioInterfaceBase::registerHandlers(CClassInfo* info) {
  CParamInterfaceBase::registerHandlers(info);
  CClassRegistration<CAudioInterfaceBase, kPath, CRegErrors::kLocatedNamed> r(info);
  r.handler<&CAudioInterfaceBase::onListenViz>(msg::kListenViz);
  r.handler<&CAudioInterfaceBase::onUnlistenViz>(msg::kUnlistenViz);
  r.handler<&CAudioInterfaceBase::onRequestVizData>(msg::kRequestVizData);
  r.handler<&CAudioInterfaceBase::onRequestExportSlotNames>(msg::kRequestExportSlotNames);
  r.handler<&CAudioInterfaceBase::onRequestInternalChannelCount>(msg::kRequestInternalChannelCount);
  r.handler<&CAudioInterfaceBase::onRequestGroupCount>(msg::kRequestGroupCount);
  r.handler<&CAudioInterfaceBase::onRequestIoChannelCounts>(msg::kRequestIoChannelCounts);
  r.handler<&CAudioInterfaceBase::onRequestSampleRate>(msg::kRequestSampleRate);
  r.handler<&CAudioInterfaceBase::onImportChannelLabels>(msg::kImportChannelLabels);
}

CAudioInterfaceBase::CAudioInterfaceBase() = default;

CAudioInterfaceBase::~CAudioInterfaceBase() {
  if (m_slotNameListener) poolDelete(m_slotNameListener);
  m_slotNameListener = nullptr;
  m_vizListens.clear();
}

CError* CAudioInterfaceBase::init() {
  if (CError* e = CParamInterfaceBase::init()) return ZUN_LOCATION(kPath, e, getFullName());
  if (CError* e =
          findObjectByAttr<CAudioVizCollector>(&m_vizCollector, CString("viz-collector"), true))
    return ZUN_LOCATION(kPath, e, getFullName());
  if (m_slotNameListener) poolDelete(m_slotNameListener);
  m_slotNameListener = poolNew<CExportSlotNameListener>(this);
  m_slotNameListener->attach(m_vizCollector, nullptr);
  return nullptr;
}

void CAudioInterfaceBase::deinit() {
  if (m_slotNameListener) m_slotNameListener->detach();
  {
    CMutexGuard guard(interfaceMutex());
    if (!m_vizWithdrawn)
      for (auto* n = m_vizListens.first(); n; n = CMap<uint32_t, CVizListen>::next(n))
        withdraw(n->value);
    m_vizWithdrawn = true;
  }
  CParamInterfaceBase::deinit();
}

void CAudioInterfaceBase::onClientReleased(uint32_t clientId) {
  {
    CMutexGuard guard(interfaceMutex());
    CArray<uint32_t> ids;
    for (auto* n = m_vizListens.first(); n; n = CMap<uint32_t, CVizListen>::next(n))
      if (CParamListenId::clientOf(n->key) == clientId) ids.add(n->key);
    for (uint32_t id : ids) {
      if (!m_vizWithdrawn) withdraw(m_vizListens.find(id)->value);
      m_vizListens.remove(id);
    }
  }
  CParamInterfaceBase::onClientReleased(clientId);
}

void CAudioInterfaceBase::setDataProvider(CAudioInterfaceDataProvider* provider) {
  CMutexGuard guard(interfaceMutex());
  m_provider = provider;
}

void CAudioInterfaceBase::onParamEditBegin(CAudioParam* param, uint32_t group, uint32_t element) {
  if (m_provider) m_provider->beginParamGesture(param, group, element);
}

void CAudioInterfaceBase::onParamEditEnd(CAudioParam* param, uint32_t group, uint32_t element) {
  if (m_provider) m_provider->endParamGesture(param, group, element);
}

uint32_t CAudioInterfaceBase::groupLimit() {
  const int32_t groups = m_provider ? m_provider->getGroupCount() : kDefaultChannelCount;
  if (groups < 1) return 1;
  return uint32_t(groups) < kParamMaxGroups ? uint32_t(groups) : kParamMaxGroups;
}

int32_t CAudioInterfaceBase::vizListenCount() {
  CMutexGuard guard(interfaceMutex());
  return m_vizListens.count();
}

// --- Visualisation ----------------------------------------------------------------------------

void CAudioInterfaceBase::withdraw(const CVizListen& listen) {
  if (!m_vizCollector) return;
  if (listen.slot == kOwnSource)
    m_vizCollector->removeLocalListener(listen.source);
  else
    m_vizCollector->removeSlotListener(uint32_t(listen.slot), listen.name);
}

CError* CAudioInterfaceBase::onListenViz() {
  int32_t slot = 0;
  CString name;
  uint32_t listenId = 0;
  READ(CParamMessageReader::readI32(messageReader(), slot));
  READ(CParamMessageReader::readString(messageReader(), name));
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  if (slot != kOwnSource && !CAudioVizSlotManager::isSlotNumber(slot))
    return outOfRange(__LINE__, slot);
  CMutexGuard guard(interfaceMutex());
  if (!m_vizCollector || m_vizWithdrawn) return nullptr;
  bool inserted = false;
  CVizListen& listen = m_vizListens.findOrInsert(listenId, &inserted)->value;
  if (!inserted) return nullptr;
  listen.slot = slot;
  if (slot == kOwnSource) {
    listen.source = m_vizCollector->acquireSource(name);
    m_vizCollector->addLocalListener(listen.source);
  } else {
    listen.name = name;
    m_vizCollector->addSlotListener(uint32_t(slot), name);
  }
  return nullptr;
}

CError* CAudioInterfaceBase::onUnlistenViz() {
  uint32_t listenId = 0;
  READ(CParamMessageReader::readU32(messageReader(), listenId));
  if (CError* e = checkSendersId(listenId, __LINE__)) return e;
  CMutexGuard guard(interfaceMutex());
  auto* n = m_vizListens.find(listenId);
  if (!n) return nullptr;
  if (!m_vizWithdrawn) withdraw(n->value);
  m_vizListens.remove(listenId);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestVizData() {
  uint32_t clientId = 0;
  double displayRate = 0.0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  READ(CParamMessageReader::readF64(messageReader(), displayRate));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  // The rate paces the render side's records; a rate that is no rate is refused.
  if (!std::isfinite(displayRate) || displayRate < 0.0)
    return outOfRange(
        __LINE__, std::isfinite(displayRate) ? int64_t(std::max(displayRate, -1e15)) : int64_t(-1));
  CParamMessageBuilder m{CString(msg::kVizData)};
  if (m_vizCollector) m.check(m_vizCollector->collectData(m.stream(), displayRate));
  sendMessage(clientId, m);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestExportSlotNames() {
  uint32_t clientId = 0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  sendExportSlotNames(clientId);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestInternalChannelCount() {
  uint32_t clientId = 0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  sendUpdateInternalChannelCount(clientId);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestGroupCount() {
  uint32_t clientId = 0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  sendUpdateGroupCount(clientId);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestIoChannelCounts() {
  uint32_t clientId = 0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  sendUpdateIoChannelCounts(clientId);
  return nullptr;
}

CError* CAudioInterfaceBase::onRequestSampleRate() {
  uint32_t clientId = 0;
  READ(CParamMessageReader::readU32(messageReader(), clientId));
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  sendUpdateSampleRate(clientId);
  return nullptr;
}

CError* CAudioInterfaceBase::onImportChannelLabels() {
  if (m_provider) m_provider->importChannelLabels();
  return nullptr;
}

// --- Updates ----------------------------------------------------------------------------------

void CAudioInterfaceBase::sendClearClient() {
  CParamMessageBuilder m{CString(msg::kClearClient)};
  sendMessage(kParamAllClients, m);
}

void CAudioInterfaceBase::sendStartViz(uint32_t clientId) {
  CParamMessageBuilder m{CString(msg::kStartViz)};
  sendMessage(clientId, m);
}

void CAudioInterfaceBase::sendStopViz(uint32_t clientId) {
  CParamMessageBuilder m{CString(msg::kStopViz)};
  sendMessage(clientId, m);
}

void CAudioInterfaceBase::sendUpdateInternalChannelCount(uint32_t clientId) {
  CParamMessageBuilder m{CString(msg::kUpdateInternalChannelCount)};
  m.u32(uint32_t(m_provider ? m_provider->getInternalChannelCount() : kDefaultChannelCount));
  sendMessage(clientId, m);
}

void CAudioInterfaceBase::sendUpdateGroupCount(uint32_t clientId) {
  CParamMessageBuilder m{CString(msg::kUpdateGroupCount)};
  m.u32(uint32_t(m_provider ? m_provider->getGroupCount() : kDefaultChannelCount));
  sendMessage(clientId, m);
}

void CAudioInterfaceBase::sendUpdateIoChannelCounts(uint32_t clientId) {
  CParamMessageBuilder m{CString(msg::kUpdateIoChannelCounts)};
  if (m_provider)
    m.u32(uint32_t(m_provider->getInputChannelCount()))
        .u32(uint32_t(m_provider->getOutputChannelCount()))
        .u32(uint32_t(m_provider->getSidechainChannelCount()));
  else
    m.u32(kDefaultChannelCount).u32(kDefaultChannelCount).u32(0);
  sendMessage(clientId, m);
}

void CAudioInterfaceBase::sendUpdateSampleRate(uint32_t clientId) {
  lockMessages();
  ++m_sampleRateStamp;
  CParamMessageBuilder m{CString(msg::kUpdateSampleRate)};
  m.u32(m_sampleRateStamp).f64(m_provider ? m_provider->getSampleRate() : kDefaultSampleRate);
  sendMessage(clientId, m);
  unlockMessages();
}

void CAudioInterfaceBase::sendExportSlotNames(uint32_t clientId) {
  CParamMessageBuilder m{CString(msg::kExportSlotNames)};
  if (m_vizCollector) m.check(m_vizCollector->writeExportSlotNames(m.stream()));
  sendMessage(clientId, m);
}

void CAudioInterfaceBase::CExportSlotNameListener::onUpdate(const void*) {
  m_owner->sendExportSlotNames(kParamAllClients);
}

}  // namespace zun
