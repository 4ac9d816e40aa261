#include "CAudioInterfaceClientConnectorAU.h"

#include "AUPropertyIds.h"
#include "AudioComponent.h"
#include "CClassInfo.h"
#include "CError.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

constexpr const char* kPath = "Sources/Audio/AU/CAudioInterfaceClientConnectorAU";

// The status as the messages show it: its low 16 bits read as a signed number.
CString statusText(OSStatus status) {
  CString out;
  CString::fromInt16(out, int16_t(uint16_t(uint32_t(status) & 0xFFFFu)), 0, 10);
  return out;
}

bool failed(OSStatus status) {
  return (uint32_t(status) & 0xFFFFu) != 0;
}

CError* fpsThunk(CObject* object, CAttrValue* value) {
  return static_cast<CAudioInterfaceClientConnectorAU*>(object)->attrFps(*value);
}

CError* timerThunk(CObject* object) {
  return static_cast<CAudioInterfaceClientConnectorAU*>(object)->onTimerEvent();
}

}  // namespace

CObject* CAudioInterfaceClientConnectorAU::create() {
  return poolNew<CAudioInterfaceClientConnectorAU>();
}

void CAudioInterfaceClientConnectorAU::registerHandlers(CClassInfo* info) {
  CParamInterfaceClientConnector::registerHandlers(info);
  info->addSetter("fps", &fpsThunk);
  info->addHandler("timer", &timerThunk);
}

CError* CAudioInterfaceClientConnectorAU::init() {
  if (CError* e = CParamInterfaceClientConnector::init())
    return ZUN_LOCATION(kPath, e, getFullName());
  CObject* root = getRoot() ? getRoot() : this;
  CAttrMap::CNode* var = root->attributes().find(CString("AudioUnitVarPtr"));
  void* pointer =
      var && var->value.kind() == CAttrValue::kPointer ? var->value.getPointer() : nullptr;
  if (!pointer)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioInterfaceClientConnectorAU_init_NoVar "
                                "'AudioUnitVarPtr' variable not defined!"));
  m_unit = *static_cast<AudioUnit*>(pointer);
  uint32_t id = 0;
  UInt32 size = 4;
  const OSStatus status =
      AudioUnitGetProperty(m_unit, kAUPropClientId, kAudioUnitScope_Global, 0, &id, &size);
  if (failed(status))
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioInterfaceClientConnectorAU_init_PropertyError "
                                "Unable to request client id property (error %1)."),
                        statusText(status));
  if (size != 4)
    return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                        CString("@zunstr_CAudioInterfaceClientConnectorAU_init_IdErr Unable to "
                                "acquire a client id from the base connector!"));
  m_clientId = int32_t(id);
  return nullptr;
}

void CAudioInterfaceClientConnectorAU::releaseClientId() {
  if (m_clientId != -1) {
    const uint32_t id = uint32_t(m_clientId);
    AudioUnitSetProperty(m_unit, kAUPropReleaseClientId, kAudioUnitScope_Global, 0, &id, 4);
    m_clientId = -1;
  }
}

void CAudioInterfaceClientConnectorAU::detach() {
  releaseClientId();
  CParamInterfaceClientConnector::detach();
}

bool CAudioInterfaceClientConnectorAU::sendClientData(CByteBuffer& message) {
  if (m_clientId < 0) return false;
  const UInt32 size = message.size();
  return AudioUnitSetProperty(m_unit, kAUPropMessageIn + uint32_t(m_clientId),
                              kAudioUnitScope_Global, size, message.data(), size) == noErr;
}

CError* CAudioInterfaceClientConnectorAU::onTimer() {
  if (m_clientId < 0) return nullptr;
  for (;;) {
    uint32_t pending = 0;
    UInt32 size = 4;
    OSStatus status = AudioUnitGetProperty(m_unit, kAUPropMessageSize + uint32_t(m_clientId),
                                           kAudioUnitScope_Global, 0, &pending, &size);
    if (failed(status))
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CAudioInterfaceClientConnectorAU_onTimer_SizeError "
                                  "Unable to request data size property (error %1)."),
                          statusText(status));
    if (size != 4 || pending == 0) return nullptr;
    CByteBuffer message;
    message.resize(pending);
    size = pending;
    status = AudioUnitGetProperty(m_unit, kAUPropMessageOut + uint32_t(m_clientId),
                                  kAudioUnitScope_Global, pending, message.data(), &size);
    if (failed(status))
      return CError::make(nullptr, CString(kPath), __LINE__, getFullName(),
                          CString("@zunstr_CAudioInterfaceClientConnectorAU_onTimer_DataError "
                                  "Unable to request data (error %1)."),
                          statusText(status));
    if (size != pending) return nullptr;
    postBaseData(message);
  }
}

CError* CAudioInterfaceClientConnectorAU::attrFps(const CAttrValue& value) {
  if (m_timer) {
    if (CError* e = m_timer->setAttrValue(CString("fps"), value, true))
      return ZUN_LOCATION(kPath, e, getFullName());
    return nullptr;
  }
  CAttrMap initial;
  initial.findOrInsert(CString("fps"))->value.assign(value);
  CObject* timer = nullptr;
  if (CError* e = createChild(&timer, getAttrString("timer-tag"), CString("timer"), false, nullptr,
                              &initial))
    return ZUN_LOCATION(kPath, e, getFullName());
  m_timer = timer;
  listenObject(timer->getFullName(), CString("tick"), CString("timer"));
  return nullptr;
}

CError* CAudioInterfaceClientConnectorAU::onTimerEvent() {
  return onTimer();
}

}  // namespace zun
