#pragma once

// The loopback's stand-in for an instance's audio side: the parameter end, which answers
// the instance's own requests (channel counts, group count, sample rate, channel label
// import) and takes the host gestures from the values a test holds. No render side and no
// visualisation collector: visualisation requests go unanswered.

#include <cstdint>

#include "CParamInterfaceBase.h"

namespace zun::test {

// What the instance reports to its editors, and what they asked of it.
struct FakeProvider {
  int32_t internal = 8, groups = 4, inputs = 6, outputs = 4, sidechain = 2;
  double sampleRate = 96000.0;
  int gestures = 0;  // open host gestures
  int imports = 0;   // channel label imports
};

class LoopAudioEnd : public CParamInterfaceBase {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);

  // Not owned; set before the editor joins.
  FakeProvider* provider = nullptr;

  void onParamEditBegin(CAudioParam* param, uint32_t group, uint32_t element) override;
  void onParamEditEnd(CAudioParam* param, uint32_t group, uint32_t element) override;

  CError* onRequestInternalChannelCount();
  CError* onRequestGroupCount();
  CError* onRequestIoChannelCounts();
  CError* onRequestSampleRate();
  CError* onImportChannelLabels();

protected:
  uint32_t groupLimit() override;

private:
  using Fill = void (*)(LoopAudioEnd& self, CParamMessageBuilder& message);
  // Reads the requesting client's id (the sender's only) and sends it the update fill writes.
  CError* answer(const char* update, Fill fill);
  const FakeProvider& values() const;
};

}  // namespace zun::test
