#include "CAudioInterfaceClient.h"

#include <cmath>

#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CAudioVizSlotManager.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CParamMessageCatalogue.h"
#include "CStream.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Other/CAudioInterfaceClient";

template <CError* (CAudioInterfaceClient::*Slot)()>
CError* forward(CObject* object) {
  auto* self = static_cast<CAudioInterfaceClient*>(object);
  if (CError* e = (self->*Slot)()) return ZUN_LOCATION(kPath, e, self->getFullName());
  return nullptr;
}

}  // namespace

CObject* CAudioInterfaceClient::create() {
  return poolNew<CAudioInterfaceClient>();
}

CAudioInterfaceClient::CAudioInterfaceClient() = default;

CAudioInterfaceClient::~CAudioInterfaceClient() {
  m_groupNames.clear();
  poolDelete(m_groupNamesInfo);
}

void CAudioInterfaceClient::registerHandlers(CClassInfo* info) {
  CParamInterfaceClient::registerHandlers(info);
  info->addHandler(msg::kStartViz, &forward<&CAudioInterfaceClient::onStartViz>);
  info->addHandler(msg::kStopViz, &forward<&CAudioInterfaceClient::onStopViz>);
  info->addHandler(msg::kClearClient, &forward<&CAudioInterfaceClient::onClearClient>);
  info->addHandler(msg::kUpdateInternalChannelCount,
                   &forward<&CAudioInterfaceClient::onUpdateInternalChannelCount>);
  info->addHandler(msg::kUpdateGroupCount, &forward<&CAudioInterfaceClient::onUpdateGroupCount>);
  info->addHandler(msg::kUpdateIoChannelCounts,
                   &forward<&CAudioInterfaceClient::onUpdateIoChannelCounts>);
  info->addHandler(msg::kUpdateSampleRate, &forward<&CAudioInterfaceClient::onUpdateSampleRate>);
  info->addHandler(msg::kVizData, &forward<&CAudioInterfaceClient::onVizData>);
  info->addHandler(msg::kExportSlotNames, &forward<&CAudioInterfaceClient::onExportSlotNames>);
  info->addHandler(msg::kImportChannelLabels,
                   &forward<&CAudioInterfaceClient::onImportChannelLabels>);
}

CError* CAudioInterfaceClient::init() {
  if (CError* e = CParamInterfaceClient::init()) return ZUN_LOCATION(kPath, e, getFullName());
  m_internalChannels = 2;
  m_groupCount = 2;
  m_groupCountKnown = false;
  m_inputChannels = 2;
  m_outputChannels = 2;
  m_sideChainChannels = 0;
  m_sampleRate = 44100.0;
  requestInternalChannelCount();
  requestGroupCount();
  requestIoChannelCounts();
  requestSampleRate();
  const CString groupNamesParam = getAttrString("group-names-param");
  if (!groupNamesParam.isEmpty()) {
    m_groupNamesListener.setOwner(this);
    listenParam(groupNamesParam, &m_groupNamesListener);
  }
  return nullptr;
}

void CAudioInterfaceClient::deinit() {
  for (auto& listen : m_vizListens) {
    CParamMessageBuilder m{CString(msg::kUnlistenViz)};
    m.u32(uint32_t(listen.key));
    send(m);
  }
  CParamInterfaceClient::deinit();
}

uint32_t CAudioInterfaceClient::groupLimit() const {
  return m_groupCountKnown ? m_groupCount : CParamInterfaceClient::groupLimit();
}

// --- Requests ----------------------------------------------------------------------------

void CAudioInterfaceClient::requestInternalChannelCount() {
  CParamMessageBuilder m{CString(msg::kRequestInternalChannelCount)};
  m.u32(m_clientId);
  send(m);
}

void CAudioInterfaceClient::requestGroupCount() {
  CParamMessageBuilder m{CString(msg::kRequestGroupCount)};
  m.u32(m_clientId);
  send(m);
}

void CAudioInterfaceClient::requestIoChannelCounts() {
  CParamMessageBuilder m{CString(msg::kRequestIoChannelCounts)};
  m.u32(m_clientId);
  send(m);
}

void CAudioInterfaceClient::requestSampleRate() {
  CParamMessageBuilder m{CString(msg::kRequestSampleRate)};
  m.u32(m_clientId);
  send(m);
}

uint32_t CAudioInterfaceClient::listenViz(uint32_t slot, const CString& name) {
  if (slot != kOwnVizSource && !CAudioVizSlotManager::isSlotNumber(slot)) {
    refuse(msg::kListenViz, CString("slot ") + CString::fromInt64(slot));
    return kNoListen;
  }
  const uint32_t id = m_vizListenIds.take(m_clientId);
  CVizListen& record = m_vizListens.findOrInsert(int32_t(id))->value;
  record.slot = slot;
  record.name = name;
  CParamMessageBuilder m{CString(msg::kListenViz)};
  m.u32(slot).string(name).u32(id);
  send(m);
  return id;
}

void CAudioInterfaceClient::unlistenViz(uint32_t listenId) {
  if (!m_vizListens.find(int32_t(listenId))) return;
  CParamMessageBuilder m{CString(msg::kUnlistenViz)};
  m.u32(listenId);
  send(m);
  m_vizListens.remove(int32_t(listenId));
}

void CAudioInterfaceClient::requestVizData(double displayRate) {
  // The rate reaches the meter modules as a frame rate.
  if (!std::isfinite(displayRate) || displayRate <= 0.0) {
    refuse(msg::kRequestVizData, CString("display rate"));
    return;
  }
  CParamMessageBuilder m{CString(msg::kRequestVizData)};
  m.u32(m_clientId).f64(displayRate);
  send(m);
}

void CAudioInterfaceClient::requestExportSlotNames() {
  CParamMessageBuilder m{CString(msg::kRequestExportSlotNames)};
  m.u32(m_clientId);
  send(m);
}

CError* CAudioInterfaceClient::onImportChannelLabels() {
  CParamMessageBuilder m{CString(msg::kImportChannelLabels)};
  send(m);
  return nullptr;
}

// --- Update handlers -----------------------------------------------------------------

CError* CAudioInterfaceClient::onClearClient() {
  if (m_vizProcessor) m_vizProcessor->clearViz();
  return nullptr;
}

CError* CAudioInterfaceClient::onStartViz() {
  if (m_vizProcessor) m_vizProcessor->startViz();
  return nullptr;
}

CError* CAudioInterfaceClient::onStopViz() {
  if (m_vizProcessor) m_vizProcessor->stopViz();
  return nullptr;
}

CError* CAudioInterfaceClient::onUpdateInternalChannelCount() {
  uint32_t count = 0;
  if (CError* e = CParamMessageReader::readU32(messageReader(), count))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_internalChannels = count;
  if (CError* e = sendEvent(CString(msg::kUpdateInternalChannelCount), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onUpdateGroupCount() {
  uint32_t count = 0;
  if (CError* e = CParamMessageReader::readU32(messageReader(), count))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_groupCount = count;
  m_groupCountKnown = true;
  if (CError* e = sendEvent(CString(msg::kUpdateGroupCount), false))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onUpdateIoChannelCounts() {
  CInputStream& in = messageReader();
  uint32_t inputs = 0, outputs = 0, sideChain = 0;
  CError* e = CParamMessageReader::readU32(in, inputs);
  if (!e) e = CParamMessageReader::readU32(in, outputs);
  if (!e) e = CParamMessageReader::readU32(in, sideChain);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  m_inputChannels = inputs;
  m_outputChannels = outputs;
  m_sideChainChannels = sideChain;
  if ((e = sendEvent(CString(msg::kUpdateIoChannelCounts), false)))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onUpdateSampleRate() {
  CInputStream& in = messageReader();
  uint32_t stamp = 0;
  double rate = 0.0;
  CError* e = CParamMessageReader::readU32(in, stamp);
  if (!e) e = CParamMessageReader::readF64(in, rate);
  if (e) return ZUN_LOCATION(kPath, e, getFullName());
  // An answer overtaken by a newer update carries a lower stamp.
  if (int32_t(stamp) < m_lastSampleRateStamp) return nullptr;
  m_lastSampleRateStamp = int32_t(stamp);
  m_sampleRate = rate;
  if ((e = sendEvent(CString(msg::kUpdateSampleRate), false)))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onVizData() {
  if (!m_vizProcessor) return nullptr;
  if (CError* e = m_vizProcessor->processVizData(messageReader()))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

CError* CAudioInterfaceClient::onExportSlotNames() {
  if (!m_vizProcessor) return nullptr;
  if (CError* e = m_vizProcessor->onExportSlotNames(messageReader()))
    return ZUN_LOCATION(kPath, e, getFullName());
  return nullptr;
}

// --- Channel group names ---------------------------------------------------------------

CString CAudioInterfaceClient::getGroupName(int32_t group) const {
  const CAudioParamInfo* info = m_groupNamesInfo;
  if (!info) return CString::fromInt64(int64_t(group) + 1);
  const double* value = nullptr;
  const CAudioParamData* items = &m_groupNames.items();
  if (group >= 0 && m_groupNames.hasFormat() && m_groupNames.groupCount() > 0 &&
      m_groupNames.elementCount(0) > group) {
    value = m_groupNames.groupValues(0) + int64_t(group) * m_groupNames.format().elementSize;
  } else {
    // A default's item ids point into the description's own items.
    const CAudioParamStorage& defaults = info->defaultValues;
    value = defaults.defaultElement(group >= 0 ? group : 0);
    items = &defaults.items();
  }
  const CAudioParamConverter* converter = info->converter(0);
  if (!value || !converter) return CString::fromInt64(int64_t(group) + 1);
  return converter->valueToText(*info, 0, items, 0, *value);
}

CError* CAudioInterfaceClient::CGroupNamesParamListener::onUpdateParamInfo(CInputStream& in) {
  uint32_t present = 0;
  if (CError* e = CParamMessageReader::readU32(in, present))
    return ZUN_LOCATION(kPath, e, CString::empty());
  if (!m_owner) return nullptr;
  if (present == 0) {
    poolDelete(m_owner->m_groupNamesInfo);
    m_owner->m_groupNamesInfo = nullptr;
    m_owner->m_groupNames.clear();
    return nullptr;
  }
  if (CError* e = loadParamInfo(&m_owner->m_groupNamesInfo, in))
    return ZUN_LOCATION(kPath, e, m_owner->getFullName());
  return nullptr;
}

void CAudioInterfaceClient::CGroupNamesParamListener::onUpdateParam(
    const CAudioParamChange& change) {
  if (!m_owner || !m_owner->m_groupNamesInfo) return;
  if (!(change.format() == m_owner->m_groupNamesInfo->format())) return;
  m_owner->m_groupNames.applyChange(change);
}

}  // namespace zun
