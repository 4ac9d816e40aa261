// The editors' property transport from arbitrary calls: each record picks a read, a
// write, a size query or an update queued by the audio side, a property (client id,
// release, message in, message out, message size, or one past them), a client id and an
// element, and gives the rest of the record as the value.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "AUEffectBase.h"
#include "CAudioInterfaceBaseConnectorAU.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CParamMessageEndpoint.h"
#include "CZunMemAllocator.h"

namespace {

using zun::CAudioInterfaceBaseConnectorAU;

class AudioEnd : public zun::CObject, public zun::CParamMessageEndpoint {};

class Unit : public AUEffectBase {
public:
  explicit Unit(CAudioInterfaceBaseConnectorAU* c) : AUEffectBase(nullptr), connector(c) {
    CreateElements();
  }
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           UInt32& size, bool& writable) override {
    OSStatus status = noErr;
    if (scope == kAudioUnitScope_Global &&
        connector->getPropertyInfo(id, element, size, writable, status))
      return status;
    return AUEffectBase::GetPropertyInfo(id, scope, element, size, writable);
  }
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* data) override {
    OSStatus status = noErr;
    if (scope == kAudioUnitScope_Global && connector->getProperty(id, element, data, status))
      return status;
    return AUEffectBase::GetProperty(id, scope, element, data);
  }
  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* data, UInt32 size) override {
    OSStatus status = noErr;
    if (scope == kAudioUnitScope_Global &&
        connector->setProperty(id, element, data, size, status))
      return status;
    return AUEffectBase::SetProperty(id, scope, element, data, size);
  }
  CAudioInterfaceBaseConnectorAU* connector;
};

uint32_t u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const AudioUnitPropertyID bases[] = {64000, 64001, 64002, 65000, 70000, 75000, 80000};
  auto* connector = zun::poolNew<CAudioInterfaceBaseConnectorAU>();
  auto* end = zun::poolNew<AudioEnd>();
  connector->setBase(end);
  Unit unit(connector);
  connector->setAudioUnit(reinterpret_cast<AudioUnit>(&unit));
  // Records: op byte, client byte, element (4 bytes), length byte, then the value.
  while (size >= 7) {
    const uint8_t op = data[0] & 3;
    const AudioUnitPropertyID id = bases[(data[0] >> 2) % 7] + (data[1] % 8);
    AudioUnitElement element = u32(data + 2);
    size_t length = data[6];
    data += 7;
    size -= 7;
    if (length > size) length = size;
    std::vector<uint8_t> value(data, data + length);  // exactly length bytes
    if (op == 0) {
      unit.DispatchSetProperty(id, kAudioUnitScope_Global, element,
                               length ? value.data() : nullptr, UInt32(length));
    } else if (op == 1) {
      // The caller names a buffer of at most 64 KiB; larger sizes are refused unread.
      if (element > 65536) element %= 65537;
      std::vector<uint8_t> out(length > element ? length : element);
      UInt32 outSize = UInt32(length);
      unit.DispatchGetProperty(id, kAudioUnitScope_Global, element,
                               out.empty() ? nullptr : out.data(), &outSize);
    } else if (op == 2) {
      UInt32 infoSize = 0;
      Boolean writable = false;
      unit.DispatchGetPropertyInfo(id, kAudioUnitScope_Global, element, &infoSize, &writable);
    } else {
      zun::CByteBuffer message;
      message.resize(uint32_t(length));
      if (length) std::memcpy(message.data(), value.data(), length);
      connector->sendBaseData(element % 4 == 3 ? 0xFFFFFFFFu : element % 8, message);
    }
    data += length;
    size -= length;
  }
  connector->setBase(nullptr);
  zun::poolDelete(connector);
  zun::poolDelete(end);
  return 0;
}
