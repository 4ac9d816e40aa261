#pragma once

// The audio side of the editors' transport on an AudioUnit: editors take a client id,
// write each request into a custom property and poll the properties that hand out the
// updates queued for them. The unit routes its custom property calls here.
//
// Property ids (global scope); "id" is a client id:
//   64000         read  4 bytes: a new client id
//   64001         write 4 bytes: releases the client id given as data
//   65000 + id    write n bytes, element n: one request of the client
//   70000 + id    read  n bytes, element n: the client's oldest update, exactly n bytes
//   75000 + id    read  4 bytes: byte size of the client's oldest update, 0 when none
// Window geometry (64002) needs the instance and is the unit's own business.

#include <cstdint>

#include "AudioUnitTypes.h"
#include "CParamInterfaceBaseConnector.h"

namespace zun {

class CAudioInterfaceBaseConnectorAU : public CParamInterfaceBaseConnector {
public:
  static constexpr AudioUnitPropertyID kPropClientId = 64000;
  static constexpr AudioUnitPropertyID kPropReleaseClientId = 64001;
  static constexpr AudioUnitPropertyID kPropWindowGeometry = 64002;
  static constexpr AudioUnitPropertyID kPropMessageIn = 65000;
  static constexpr AudioUnitPropertyID kPropMessageOut = 70000;
  static constexpr AudioUnitPropertyID kPropMessageSize = 75000;
  static constexpr AudioUnitPropertyID kFirstCustomProperty = 64000;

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
