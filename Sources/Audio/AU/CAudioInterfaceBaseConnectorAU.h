#pragma once

// The audio side of the editors' transport on an AudioUnit: editors take a client id,
// write each request into a custom property and poll the properties that hand out the
// updates queued for them. The unit routes its custom property calls here.
//
// The property ids are those of AUPropertyIds.h; window geometry (64002) needs the
// instance and is the unit's own business.

#include <cstdint>

#include "AUPropertyIds.h"
#include "AudioUnitTypes.h"
#include "CParamInterfaceBaseConnector.h"

namespace zun {

class CAudioInterfaceBaseConnectorAU : public CParamInterfaceBaseConnector {
public:
  static constexpr AudioUnitPropertyID kPropClientId = kAUPropClientId;
  static constexpr AudioUnitPropertyID kPropReleaseClientId = kAUPropReleaseClientId;
  static constexpr AudioUnitPropertyID kPropWindowGeometry = kAUPropWindowGeometry;
  static constexpr AudioUnitPropertyID kPropMessageIn = kAUPropMessageIn;
  static constexpr AudioUnitPropertyID kPropMessageOut = kAUPropMessageOut;
  static constexpr AudioUnitPropertyID kPropMessageSize = kAUPropMessageSize;
  static constexpr AudioUnitPropertyID kFirstCustomProperty = kAUFirstCustomProperty;

  static CObject* create();

  // Switches delivery on: until a unit is set, updates are dropped.
  void setAudioUnit(AudioUnit unit);
  AudioUnit audioUnit();

  void sendBaseData(uint32_t clientId, CByteBuffer& message) override;
  // Runs one request of sender; false when the audio side refused it.
  bool receiveClientData(const uint8_t* bytes, int32_t count, uint32_t sender);

  // The custom property calls, already in the global scope. Each returns false when the
  // property is not one of the transport's (the unit's default handling takes it), else
  // true with the call's status in status.
  bool getPropertyInfo(AudioUnitPropertyID id, AudioUnitElement element, UInt32& outSize,
                       bool& outWritable, OSStatus& status);
  // outData holds at least the size getPropertyInfo gave.
  bool getProperty(AudioUnitPropertyID id, AudioUnitElement element, void* outData,
                   OSStatus& status);
  bool setProperty(AudioUnitPropertyID id, AudioUnitElement element, const void* data, UInt32 size,
                   OSStatus& status);

private:
  CSpinLock m_unitLock;
  AudioUnit m_unit = nullptr;
};

}  // namespace zun
