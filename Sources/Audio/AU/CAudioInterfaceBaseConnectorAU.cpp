#include "CAudioInterfaceBaseConnectorAU.h"

#include <cstring>

#include "CError.h"
#include "CZunMemAllocator.h"

namespace zun {

namespace {

// The client id a per-client property names; -1 outside its range.
int32_t clientOf(AudioUnitPropertyID id, AudioUnitPropertyID base) {
  const uint32_t client = id - base;
  return client < uint32_t(CParamInterfaceBaseConnector::kClientIdCount) ? int32_t(client) : -1;
}

}  // namespace

CObject* CAudioInterfaceBaseConnectorAU::create() {
  return poolNew<CAudioInterfaceBaseConnectorAU>();
}

void CAudioInterfaceBaseConnectorAU::setAudioUnit(AudioUnit unit) {
  CSpinLockGuard guard(m_unitLock);
  m_unit = unit;
}

AudioUnit CAudioInterfaceBaseConnectorAU::audioUnit() {
  CSpinLockGuard guard(m_unitLock);
  return m_unit;
}

void CAudioInterfaceBaseConnectorAU::sendBaseData(uint32_t clientId, CByteBuffer& message) {
  if (!audioUnit()) return;
  queueForActiveClients(clientId, message);
}

bool CAudioInterfaceBaseConnectorAU::receiveClientData(const uint8_t* bytes, int32_t count,
                                                       uint32_t sender) {
  CError* e = processClientData(bytes, count, 0, sender);
  if (!e) return true;
  CError::free(e);
  return false;
}

bool CAudioInterfaceBaseConnectorAU::getPropertyInfo(AudioUnitPropertyID id,
                                                     AudioUnitElement element, UInt32& outSize,
                                                     bool& outWritable, OSStatus& status) {
  status = noErr;
  outWritable = false;
  if (id == kPropClientId) {
    outSize = 4;
  } else if (id == kPropReleaseClientId) {
    outSize = 4;
    outWritable = true;
  } else if (id >= kPropMessageSize) {
    outSize = 4;
  } else if (id >= kPropMessageOut) {
    // The caller names the size it expects; its buffer must hold that much.
    outSize = element;
  } else if (id >= kPropMessageIn) {
    outSize = element;
    outWritable = true;
  } else {
    return false;
  }
  return true;
}

bool CAudioInterfaceBaseConnectorAU::getProperty(AudioUnitPropertyID id, AudioUnitElement element,
                                                 void* outData, OSStatus& status) {
  status = noErr;
  if (id < kFirstCustomProperty) return false;
  forgetDroppedClients();
  if (id == kPropClientId) {
    const int32_t client = allocClientId();
    // Every id in use: no id rather than one that is already taken.
    if (client < 0) {
      status = kAudioUnitErr_InvalidPropertyValue;
      return true;
    }
    const uint32_t value = uint32_t(client);
    std::memcpy(outData, &value, 4);
  } else if (id >= kPropMessageSize) {
    const int32_t client = clientOf(id, kPropMessageSize);
    if (client < 0 || !isClientActive(client)) {
      status = kAudioUnitErr_InvalidPropertyValue;
      return true;
    }
    const uint32_t size = getClientPacketSize(uint32_t(client));
    std::memcpy(outData, &size, 4);
  } else if (id >= kPropMessageOut) {
    const int32_t client = clientOf(id, kPropMessageOut);
    const uint32_t pending = client < 0 ? 0 : getClientPacketSize(uint32_t(client));
    // A caller that names the wrong size leaves the message queued: only the client's
    // own poll takes from its queue, so the size cannot change between the two calls.
    if (pending != element) {
      status = kAudioUnitErr_InvalidPropertyValue;
      return true;
    }
    if (pending == 0) return true;
    CByteBuffer message;
    if (!popClientPacket(uint32_t(client), message) || message.size() != element) {
      status = kAudioUnitErr_InvalidPropertyValue;
      return true;
    }
    std::memcpy(outData, message.data(), message.size());
  } else {
    return false;
  }
  return true;
}

bool CAudioInterfaceBaseConnectorAU::setProperty(AudioUnitPropertyID id, AudioUnitElement element,
                                                 const void* data, UInt32 size, OSStatus& status) {
  status = noErr;
  if (id == kPropReleaseClientId) {
    if (size != 4) {
      status = kAudioUnitErr_InvalidPropertyValue;
      return true;
    }
    int32_t client = 0;
    std::memcpy(&client, data, 4);
    releaseClientId(client);
  } else if (id >= kPropMessageIn && id < kPropMessageOut) {
    const int32_t client = clientOf(id, kPropMessageIn);
    if (element != size || size > uint32_t(INT32_MAX) || client < 0 || !isClientActive(client) ||
        !receiveClientData(static_cast<const uint8_t*>(data), int32_t(size), uint32_t(client)))
      status = kAudioUnitErr_InvalidPropertyValue;
  } else {
    return false;
  }
  return true;
}

}  // namespace zun
