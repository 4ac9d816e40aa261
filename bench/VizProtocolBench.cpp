// Visualisation and protocol costs: a meter record handed to the collector on the render
// thread, one editor request collecting a block's worth of records, framing a message,
// and a message through a client's queue.

#include <benchmark/benchmark.h>

#include "CAudioEnv.h"
#include "CAudioParamCollector.h"
#include "CAudioVizCollector.h"
#include "CNotifyServer.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessage.h"
#include "CWriteSeqBuffer.h"
#include "SystemTypes.h"

using namespace zun;

namespace {

CObject* make(CObject* parent, const char* type, const char* name,
              std::initializer_list<std::pair<const char*, const char*>> attrs) {
  CObject* child = nullptr;
  CError::free(parent->addChild(&child, CString(type), CString(name), false));
  for (const auto& [key, value] : attrs)
    CError::free(child->setAttr(CString(key), CString(value), true));
  CError::free(child->init());
  CError::free(child->initAttrs());
  CError::free(child->initChilds());
  return child;
}

struct Setup {
  CAudioEnv* env;
  CAudioVizCollector* viz;
  CAudioVizCollector::CSource* source;
  Setup() {
    CError::free(registerSystemTypes());
    CObject* shared = poolNew<CObject>(poolNew<CNotifyServer>());
    CObject::setSharedObject(shared);
    CObject* audio = make(shared, "core:object", "audio", {});
    CObject* cvt = make(audio, "core:object", "paramcvt", {});
    make(cvt, "audio:cvt-real", "real", {{"is-discrete", "false"}, {"decimals", "2"}});
    make(audio, "audio:param", "param-enable-viz",
         {{"element-size", "1"},
          {"converter", "shared::audio.paramcvt.real"},
          {"min-values", "0"},
          {"max-values", "1"},
          {"def-values", "0"}});
    CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
    env = static_cast<CAudioEnv*>(make(root, "audio:audio-env", "audio-env", {}));
    make(root, "audio:param-collector", "param-collector", {{"env", "audio-env"}});
    viz = static_cast<CAudioVizCollector*>(
        make(root, "audio:viz-collector", "viz",
             {{"env", "audio-env"}, {"param-collector", "param-collector"}}));
    source = viz->acquireSource(CString("meter"));
    viz->addLocalListener(source);
    CAudioVizCollector::CLocalChangeList* pending = nullptr;
    {
      CSpinLockGuard guard(env->spinLock);
      pending = viz->takePendingLocalChanges();
    }
    viz->onRenderChunk(pending, false);
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

CAudioVizDataMeter* meter(double t) {
  auto* m = poolNew<CAudioVizDataMeter>();
  m->time = t;
  m->level = 0.5;
  m->peak = 0.7;
  return m;
}

// One record per put, the queue emptied every 1024 so it never reaches its cap.
void BM_VizPutData(benchmark::State& state) {
  Setup& s = setup();
  CWriteSeqBuffer out;
  int64_t n = 0;
  for (auto _ : state) {
    s.viz->putData(s.source, meter(double(n)));
    if (++n % 1024 == 0) {
      state.PauseTiming();
      CError::free(s.viz->collectData(out, 30.0));
      out.reset();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_VizPutData);

// A request taking what 16 meters put in one 30-per-second display frame.
void BM_VizCollectData(benchmark::State& state) {
  Setup& s = setup();
  CWriteSeqBuffer out;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 16; ++i) s.viz->putData(s.source, meter(i));
    out.reset();
    state.ResumeTiming();
    CError::free(s.viz->collectData(out, 30.0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * (8 + 4 + 4 + 5 + 16 * 48 + 4));
}
BENCHMARK(BM_VizCollectData);

void BM_MessageFraming(benchmark::State& state) {
  CByteBuffer bytes;
  for (auto _ : state) {
    CParamMessageBuilder m{CString("update-sample-rate")};
    m.u32(7).f64(48000.0);
    m.finish(bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_MessageFraming);

// One update queued for a client and fetched by it.
void BM_ClientQueueRoundTrip(benchmark::State& state) {
  auto* base = static_cast<CParamInterfaceLoopbackBase*>(CParamInterfaceLoopbackBase::create());
  const int32_t id = base->allocClientId();
  CParamMessageBuilder m{CString("update-param")};
  m.u32(196609).u32(0).u32(0).u32(1);
  CByteBuffer message;
  m.finish(message);
  CByteBuffer out;
  for (auto _ : state) {
    CByteBuffer copy(message);
    base->sendBaseData(uint32_t(id), copy);
    base->popClientPacket(uint32_t(id), out);
  }
  poolDelete(base);
}
BENCHMARK(BM_ClientQueueRoundTrip);

}  // namespace
BENCHMARK_MAIN();
