#include "ProcessTestSupport.h"

#include "FilterGenTypeRows.h"
#include "ProcessTypeRows.h"
#include "VizCollectorTypeRows.h"
#include "TestTypes.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "CAudioBuilder.h"
#include "CAudioFilterGenObjects.h"
#include "CAudioParam.h"
#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"

extern const zun::CEmbeddedResource g_zunFilterProcessesTestResources[];

namespace zun::test {

std::vector<double> TestProbeModule::s_samples;
uint32_t TestProbeModule::s_frames = 0;
double TestProbeModule::s_rate = 0.0;
uint32_t TestProbeModule::s_latency = 0;

void TestProbeModule::clear() {
  s_samples.clear();
  s_frames = 0;
  s_rate = 0.0;
  s_latency = 0;
}

void TestProbeModule::process() {
  for (uint32_t k = 0; k < outputCount; ++k) {
    double* y = allocOutput(int32_t(k));
    const double* x = input(int32_t(k));
    std::memcpy(y, x, size_t(frames) * sizeof(double));
    if (k == 0) {
      s_samples.insert(s_samples.end(), x, x + frames);
      s_frames = frames;
      s_rate = sampleRate;
      s_latency = inputChannel(0)->latency;
    }
  }
}

bool TestBuildStepModule::s_armed = false;

void TestBuildStepModule::process() {
  if (s_armed) {
    s_armed = false;
    if (CAudioBuilder* builder = CAudioBuilder::current()) builder->runPending();
  }
  for (uint32_t k = 0; k < outputCount; ++k)
    std::memcpy(allocOutput(int32_t(k)), input(int32_t(k)), size_t(frames) * sizeof(double));
}

std::function<void()> TestOnMakeProcess::s_action;

CError* TestOnMakeProcess::init() {
  const std::function<void()> action = std::move(s_action);
  s_action = nullptr;
  if (action) action();
  return CModNode::init();
}

PointsSeen TestPointsGen::s_seen;

void TestPointsGen::appendStages(CAudioFilterChain* chain, const CAudioFilterParams* params,
                                 CDCDAWContext*, double) const {
  PointsSeen& seen = s_seen;
  ++seen.calls;
  params->lookup("element-size", &seen.elementSize);
  params->lookup("element-count", &seen.elementCount);
  params->lookup("element-count2", &seen.elementCount2);
  params->lookup("scale", &seen.scale);
  const auto* points = static_cast<const double*>(params->extra);
  seen.hasData = points != nullptr;
  seen.data.clear();
  const double n = seen.elementSize * (seen.elementCount + std::max(seen.elementCount2, 0.0));
  if (points) seen.data.assign(points, points + size_t(std::max(n, 0.0)));
  if (seen.data.empty()) return;
  CAudioFilterStage* stage = chain->appendStage();
  stage->b.setCount(int32_t(seen.data.size()));
  for (size_t i = 0; i < seen.data.size(); ++i) stage->b[int32_t(i)] = seen.data[i] * seen.scale;
}

CObject* ProcessTest::s_shared = nullptr;
CError* ProcessTest::s_loadError = nullptr;

namespace {
const CCreatorEntry kProbeTypes[] = {
    {"test:probe", &TestModuleDef<TestProbeModule>::create, &CObject::registerHandlers},
    {"test:build-step", &TestModuleDef<TestBuildStepModule>::create, &CObject::registerHandlers},
    {"test:on-make", &CModDefOf<TestOnMakeProcess>::create, &CObject::registerHandlers},
    {"test:fltgen-points", &CAudioFilterGenPlainObject<TestPointsGen>::create,
     &CObject::registerHandlers},
    {"", nullptr, nullptr},
};
}  // namespace

void ProcessTest::SetUpTestSuite() {
  CEmbeddedResources::index(g_zunFilterProcessesTestResources);
  // Before the graph driver's stand-ins, which keep out only the ids still free.
  registerTypes({&zun::processTypeRows, &zun::filterGenTypeRows, &zun::vizCollectorTypeRows});
  ensureGraphTypes();
  static const bool registered = [] {
    if (CError* e = CTypeRegistry::registerCreators(kProbeTypes)) CError::free(e);
    return true;
  }();
  (void)registered;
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

void ProcessTest::SetUp() {
  ASSERT_EQ(s_loadError, nullptr) << CError::getText(s_loadError).toUTF8().data();
  TestProbeModule::clear();
  TestBuildStepModule::s_armed = false;
  TestOnMakeProcess::s_action = nullptr;
}

std::vector<std::vector<double>> ProcessTest::render(GraphDriver& driver,
                                                     const std::vector<std::vector<double>>& in,
                                                     int32_t chunk, bool collect) {
  const int32_t channels = int32_t(in.size());
  const int32_t frames = channels ? int32_t(in[0].size()) : 0;
  std::vector<std::vector<double>> out(size_t(channels), std::vector<double>(size_t(frames), 0.0));
  std::vector<const double*> pin(static_cast<size_t>(channels));
  std::vector<double*> pout(static_cast<size_t>(channels));
  for (int32_t done = 0; done < frames;) {
    const int32_t n = frames - done < chunk ? frames - done : chunk;
    for (int32_t c = 0; c < channels; ++c) {
      pin[size_t(c)] = in[size_t(c)].data() + done;
      pout[size_t(c)] = collect ? out[size_t(c)].data() + done : nullptr;
    }
    driver.renderChunk(pin.data(), pout.data(), n);
    done += n;
  }
  return out;
}

void ProcessTest::setParam(GraphDriver& driver, const char* name, double value) {
  CAudioParam* p = driver.collector()->acquireParam(CString(name));
  p->setValue(0, nullptr, nullptr, value);
}

std::vector<double> whiteNoise(int32_t n, uint32_t seed) {
  std::vector<double> v(size_t(n > 0 ? n : 0));
  uint64_t s = seed * 2654435761u + 1;
  for (double& x : v) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    x = double(int64_t(s >> 11) - (int64_t(1) << 52)) / double(int64_t(1) << 52);
  }
  return v;
}

}  // namespace zun::test
