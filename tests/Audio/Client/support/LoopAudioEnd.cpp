#include "LoopAudioEnd.h"

#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CError.h"
#include "CParamMessageCatalogue.h"
#include "CZunMemAllocator.h"

namespace zun::test {

namespace loop_audio_end {
constexpr const char* kPath = "tests/Audio/Client/support/LoopAudioEnd";
}  // namespace loop_audio_end

CObject* LoopAudioEnd::create() {
  return poolNew<LoopAudioEnd>();
}

void LoopAudioEnd::registerHandlers(CClassInfo* info) {
  CParamInterfaceBase::registerHandlers(info);
  CClassRegistration<LoopAudioEnd, loop_audio_end::kPath, CRegErrors::kLocatedNamed> r(info);
  r.handler<&LoopAudioEnd::onRequestInternalChannelCount>(msg::kRequestInternalChannelCount);
  r.handler<&LoopAudioEnd::onRequestGroupCount>(msg::kRequestGroupCount);
  r.handler<&LoopAudioEnd::onRequestIoChannelCounts>(msg::kRequestIoChannelCounts);
  r.handler<&LoopAudioEnd::onRequestSampleRate>(msg::kRequestSampleRate);
  r.handler<&LoopAudioEnd::onImportChannelLabels>(msg::kImportChannelLabels);
}

const FakeProvider& LoopAudioEnd::values() const {
  static const FakeProvider kUnbound;
  return provider ? *provider : kUnbound;
}

void LoopAudioEnd::onParamEditBegin(CAudioParam*, uint32_t, uint32_t) {
  if (provider) ++provider->gestures;
}

void LoopAudioEnd::onParamEditEnd(CAudioParam*, uint32_t, uint32_t) {
  if (provider) --provider->gestures;
}

uint32_t LoopAudioEnd::groupLimit() {
  return values().groups > 1 ? uint32_t(values().groups) : 1u;
}

CError* LoopAudioEnd::answer(const char* update, Fill fill) {
  uint32_t clientId = 0;
  if (CError* e = CParamMessageReader::readU32(messageReader(), clientId))
    return ZUN_LOCATION(loop_audio_end::kPath, e, getFullName());
  if (CError* e = checkSendersClient(clientId, __LINE__)) return e;
  CParamMessageBuilder m{CString(update)};
  fill(*this, m);
  sendMessage(clientId, m);
  return nullptr;
}

CError* LoopAudioEnd::onRequestInternalChannelCount() {
  return answer(msg::kUpdateInternalChannelCount, [](LoopAudioEnd& self, CParamMessageBuilder& m) {
    m.u32(uint32_t(self.values().internal));
  });
}

CError* LoopAudioEnd::onRequestGroupCount() {
  return answer(msg::kUpdateGroupCount, [](LoopAudioEnd& self, CParamMessageBuilder& m) {
    m.u32(uint32_t(self.values().groups));
  });
}

CError* LoopAudioEnd::onRequestIoChannelCounts() {
  return answer(msg::kUpdateIoChannelCounts, [](LoopAudioEnd& self, CParamMessageBuilder& m) {
    const FakeProvider& v = self.values();
    m.u32(uint32_t(v.inputs)).u32(uint32_t(v.outputs)).u32(uint32_t(v.sidechain));
  });
}

CError* LoopAudioEnd::onRequestSampleRate() {
  return answer(msg::kUpdateSampleRate, [](LoopAudioEnd& self, CParamMessageBuilder& m) {
    m.u32(++self.m_sampleRateStamp).f64(self.values().sampleRate);
  });
}

CError* LoopAudioEnd::onImportChannelLabels() {
  if (provider) ++provider->imports;
  return nullptr;
}

}  // namespace zun::test
