#include "ProcessTestSupport.h"

#include "FilterGenTypeRows.h"
#include "ProcessTypeRows.h"
#include "VizCollectorTypeRows.h"
#include "TestTypes.h"

#include "CAudioVizDataBody.h"
#include "CMemoryReader.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"

extern const zun::CEmbeddedResource g_zunProcessesTestResources[];

namespace zun::test {

CObject* ProcessTest::s_shared = nullptr;
CError* ProcessTest::s_loadError = nullptr;

void ProcessTest::SetUpTestSuite() {
  CEmbeddedResources::index(g_zunProcessesTestResources);
  // Before the graph driver's stand-ins, which keep out only the ids still free.
  registerTypes({&zun::processTypeRows, &zun::filterGenTypeRows, &zun::vizCollectorTypeRows});
  ensureGraphTypes();
  s_shared = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(s_shared);
  s_loadError = s_shared->loadXMLData(CString("Processes.xml"), true);
}

void ProcessTest::TearDownTestSuite() {
  CError::free(s_loadError);
  s_loadError = nullptr;
  s_shared->destroy();
  CObject::setSharedObject(nullptr);
}

namespace {

struct MeterSink : CAudioVizDataBody::CSink {
  VizReadback* out;
  explicit MeterSink(VizReadback* o) : out(o) {}
  void onRecord(const CString& name, CAudioVizData* record) override {
    bool known = false;
    for (const CString& s : out->sources) known = known || CString::compare(s, name) == 0;
    if (!known) out->sources.push_back(name);
    if (auto* m = dynamic_cast<CAudioVizDataMeter*>(record))
      out->meters.push_back(
          {m->channelIndex, m->groupIndex, m->bandIndex, m->time, m->level, m->peak});
    poolDelete(record);
  }
};

}  // namespace

void VizReadback::collect() {
  if (!collector) return;
  CWriteSeqBuffer body;
  CError* e = collector->collectData(body, 30.0);
  ASSERT_EQ(e, nullptr) << CError::getText(e).toUTF8().data();
  std::vector<uint8_t> bytes(body.getSize());
  if (!bytes.empty()) body.copyToMemory(bytes.data());
  CMemoryReader in(bytes.data(), int32_t(bytes.size()));
  MeterSink sink(this);
  double now = 0.0;
  e = CAudioVizDataBody::read(in, now, sink);
  ASSERT_EQ(e, nullptr) << CError::getText(e).toUTF8().data();
}

Rig::Rig(const char* name, int channels, const uint32_t* groups, double vizRate) {
  CError* made = nullptr;
  viz.collector = static_cast<CAudioVizCollector*>(
      makeObject(driver.root(), "audio:viz-collector", "viz-collector",
                 {{"env", "audio-env"}, {"param-collector", "params"}}, &made));
  EXPECT_EQ(made, nullptr) << CError::getText(made).toUTF8().data();
  CError::free(made);
  driver.context()->vizCollector = viz.collector;
  driver.env()->vizRate = vizRate;
  const std::string def = std::string("shared::audio.") + name;
  CError* e = driver.build(def.c_str(), "shared::audio.modOutput");
  EXPECT_EQ(e, nullptr) << CError::getText(e).toUTF8().data();
  CError::free(e);
  e = driver.setInputFormat(channels, groups);
  EXPECT_EQ(e, nullptr);
  CError::free(e);
  built = driver.main() != nullptr;
  // A composite makes its children on its first block: an empty block makes them now, so
  // that their parameters exist before a test changes them.
  if (built) {
    std::vector<double> none(1, 0.0);
    std::vector<const double*> pin(size_t(channels), none.data());
    std::vector<double*> pout(size_t(channels), nullptr);
    driver.renderChunk(pin.data(), pout.data(), 0);
    // An editor listening to every process: counted at the next render block.
    std::vector<CAudioProcessBase*> processes = {driver.main()};
    if (auto* composite = dynamic_cast<CAudioProcess*>(driver.main()))
      for (CAudioProcessBase* p : composite->sequence()) processes.push_back(p);
    for (CAudioProcessBase* p : processes)
      if (viz.collector)
        viz.collector->addLocalListener(viz.collector->acquireSource(p->fullName()));
  }
}

std::vector<Signal> Rig::run(const std::vector<Signal>& in, const std::vector<int>& chunks) {
  const int channels = int(in.size());
  const int frames = channels ? int(in[0].size()) : 0;
  std::vector<Signal> out(size_t(channels), Signal(size_t(frames), -99.0));
  int done = 0;
  for (size_t k = 0; done < frames; ++k) {
    int n = chunks[k % chunks.size()];
    if (n > frames - done) n = frames - done;
    std::vector<const double*> pin;
    std::vector<double*> pout;
    for (int c = 0; c < channels; ++c) {
      pin.push_back(in[size_t(c)].data() + done);
      pout.push_back(out[size_t(c)].data() + done);
    }
    if (viz.collector) {
      CAudioVizCollector::CLocalChangeList* pending = nullptr;
      {
        CSpinLockGuard guard(driver.env()->spinLock);
        pending = viz.collector->takePendingLocalChanges();
      }
      viz.collector->onRenderChunk(pending, false);
    }
    driver.renderChunk(pin.data(), pout.data(), n);
    done += n;
  }
  viz.collect();
  return out;
}

void Rig::set(const char* param, double value, int32_t group) {
  const std::string full = std::string("plugin.modMain.") + param;
  driver.collector()
      ->acquireParamRemapped(CString(full.c_str()))
      ->setValue(group, nullptr, nullptr, value);
}

void Rig::setElements(const char* param, const std::vector<double>& values) {
  driver.setElements((std::string("plugin.modMain.") + param).c_str(), values);
}

CAudioProcessBase* Rig::find(const char* name) const {
  if (!*name) return driver.main();
  auto* composite = dynamic_cast<CAudioProcess*>(driver.main());
  if (!composite) return nullptr;
  const std::string full = std::string("plugin.modMain.") + name;
  for (CAudioProcessBase* p : composite->sequence())
    if (CString::compare(p->fullName(), CString(full.c_str())) == 0) return p;
  return nullptr;
}

Signal constant(int n, double v) {
  return Signal(size_t(n), v);
}

Signal sine(int n, double freq, double fs, double amp, double phase) {
  Signal s(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    s[size_t(i)] = amp * std::sin(6.283185307179586 * freq * i / fs + phase);
  return s;
}

Signal bursts(int n, uint32_t seed, int silentTail) {
  Signal x(size_t(n), 0.0);
  uint32_t s = seed;
  for (int i = 0; i < n - silentTail; ++i) {
    s = s * 1664525u + 1013904223u;
    const double noise = (s >> 8) * (1.0 / 16777216.0) - 0.5;
    x[size_t(i)] = noise * (0.02 + std::exp(-(i % 3000) / 400.0));
  }
  return x;
}

}  // namespace zun::test
