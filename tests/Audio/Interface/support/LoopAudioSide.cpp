#include "LoopAudioSide.h"

#include <memory>

#include "AudioInterfaceTypeRows.h"
#include "CAudioEnv.h"
#include "CAudioInterfaceDataProvider.h"
#include "CAudioVizCollector.h"
#include "GraphTypeRows.h"
#include "TestTree.h"
#include "TestTypes.h"
#include "VizCollectorTypeRows.h"

namespace zun::test {

namespace loop_audio_side {

// The instance's fake provider as the audio side asks it.
class ProviderOf : public CAudioInterfaceDataProvider {
public:
  explicit ProviderOf(FakeProvider& values) : m_values(values) {}
  int32_t getInternalChannelCount() override { return m_values.internal; }
  int32_t getGroupCount() override { return m_values.groups; }
  int32_t getInputChannelCount() override { return m_values.inputs; }
  int32_t getOutputChannelCount() override { return m_values.outputs; }
  int32_t getSidechainChannelCount() override { return m_values.sidechain; }
  double getSampleRate() override { return m_values.sampleRate; }
  void beginParamGesture(CAudioParam*, uint32_t, uint32_t) override { ++m_values.gestures; }
  void endParamGesture(CAudioParam*, uint32_t, uint32_t) override { --m_values.gestures; }
  void importChannelLabels() override { ++m_values.imports; }

private:
  FakeProvider& m_values;
};

}  // namespace loop_audio_side

CParamInterfaceBase* realAudioSide(LoopInstance& in) {
  registerTypes({&graphTypeRows, &vizCollectorTypeRows, &audioInterfaceTypeRows});
  makeChild(in.root, "audio:viz-collector", "viz-collector",
            {{"env", "audio-env"}, {"param-collector", "param-collector"}});
  auto* side = dynamic_cast<CAudioInterfaceBase*>(
      in.makeAudioEnd("audio:interface-base", {{"viz-collector", "viz-collector"}}));
  if (!side) return nullptr;
  auto provider = std::make_shared<loop_audio_side::ProviderOf>(in.provider);
  side->setDataProvider(provider.get());
  in.audioEndData = provider;
  return side;
}

void AudioSideLoop::vizChunk(double chunkEnd) {
  CAudioVizCollector* viz = side()->vizCollector();
  CAudioEnv* env = viz->environment();
  CAudioVizCollector::CLocalChangeList* pending = nullptr;
  bool namesChanged = false;
  {
    CSpinLockGuard guard(env->spinLock);
    pending = viz->takePendingLocalChanges();
    namesChanged = viz->takeSlotNamesChanged();
    env->chunkEndTime = chunkEnd;
  }
  viz->onRenderChunk(pending, namesChanged);
}

}  // namespace zun::test
