// The plug-in instance per host block: a stereo block through the product's graph, and
// the input noise floor alone.

#include <benchmark/benchmark.h>

#include <vector>

#include "Application.h"
#include "CAudioWrapper.h"
#include "CAudioWrapperNoise.h"
#include "CClassInfo.h"
#include "CParamInterfaceBaseConnector.h"
#include "CResourceReader.h"
#include "SystemTypes.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {
namespace {

class BenchConnector : public CParamInterfaceBaseConnector {
public:
  static CObject* create() { return poolNew<BenchConnector>(); }
  void sendBaseData(uint32_t clientId, CByteBuffer& message) override {
    queueForActiveClients(clientId, message);
  }
};

const CCreatorEntry kConnectorType[] = {
    {"audio:interface-base-connector-au", &BenchConnector::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

class BenchWrapper : public CAudioWrapper {
public:
  void hostParamValueChanged(uint32_t) override {}
  void onProgramChanged(const CAudioParamRegistryUpdate*) override {}
  void hostBeginGesture(uint32_t) override {}
  void hostEndGesture(uint32_t) override {}
};

void BM_RenderStereoBlock(benchmark::State& state) {
  CComponent::startup(g_zunEmbeddedResources, systemTypes());
  if (!CTypeRegistry::find(CString("audio:interface-base-connector-au")))
    CError::free(CTypeRegistry::registerCreators(kConnectorType));
  BenchWrapper w;
  if (CError* e = w.init()) {
    CError::free(e);
    state.SkipWithError("instance start-up failed");
    return;
  }
  w.postInit();
  w.setSampleRate(48000.0);
  w.setInputFormat(2, false, false, 0, false, false);
  w.setOutputFormat(2, false, false);
  w.activate();
  const int32_t frames = int32_t(state.range(0));
  const size_t count = static_cast<size_t>(frames);
  std::vector<float> in(count), left(count), right(count);
  for (int32_t i = 0; i < frames; ++i) in[size_t(i)] = float((i % 100) - 50) * 0.01f;
  const void* ins[2] = {in.data(), in.data()};
  void* outs[2] = {left.data(), right.data()};
  for (auto _ : state) {
    w.process(ins, outs, frames);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * frames);
  w.deactivate();
}
BENCHMARK(BM_RenderStereoBlock)->Arg(64)->Arg(512)->Arg(1300);

void BM_AddNoiseFloorFloat(benchmark::State& state) {
  CAudioNoiseState s{1, 0, 0};
  std::vector<float> src(512, 0.25f);
  std::vector<double> dst(512);
  for (auto _ : state) {
    addNoiseFloorFloat(&s, src.data(), dst.data(), 512);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 512);
}
BENCHMARK(BM_AddNoiseFloorFloat);

}  // namespace
}  // namespace zun
BENCHMARK_MAIN();
