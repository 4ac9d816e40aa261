#include "GraphDriver.h"

#include <cstring>

#include "CAudioParam.h"
#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "TestModules.h"
#include "TestTree.h"
#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "GraphTypeRows.h"
#include "ObjectTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"

namespace zun::test {

namespace {
constexpr const char* kPath = "tests/Audio/Graph/driver/GraphDriver";

const CCreatorEntry kTestTypes[] = {
    {"test:pass", &TestModuleDef<TestPassModule>::create, &CObject::registerHandlers},
    {"test:gain", &TestModuleDef<TestGainModule>::create, &CObject::registerHandlers},
    {"test:latency", &TestModuleDef<TestLatencyModule>::create, &CObject::registerHandlers},
    {"test:output", &TestOutputDef::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

// A junction as the composite knows it; the system's own node type, where registered
// first, takes precedence.
const CCreatorEntry kNodeType[] = {
    {"audio:modNode", &TestOutputDef::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

}  // namespace

CObject* makeObject(CObject* parent, const char* type, const char* name, Attrs attrs,
                    CError** err) {
  ensureGraphTypes();
  CChildWay way;
  way.applyNow = true;
  CObject* child = nullptr;
  CError* e = buildChild(child, parent, type, name, attrPairs(attrs), way);
  if (err)
    *err = e;
  else
    CError::free(e);
  return child;
}

void ensureGraphTypes() {
  static const bool done = [] {
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows, &zun::graphTypeRows});
    if (CError* e = CTypeRegistry::registerCreators(kTestTypes)) CError::free(e);
    if (CError* e = CTypeRegistry::registerCreators(kNodeType)) CError::free(e);
    return true;
  }();
  (void)done;
}

GraphDriver::GraphDriver() {
  ensureGraphTypes();
  m_root = poolNew<CObject>(poolNew<CNotifyServer>());
  m_env = static_cast<CAudioEnv*>(makeObject(m_root, "audio:audio-env", "audio-env", {}, nullptr));
  m_collector =
      static_cast<CAudioParamCollector*>(makeObject(m_root, "audio:param-collector", "params", {}, nullptr));
  m_collector->setEnvironment(m_env);
  m_collector->bindParams();
  m_context.env = m_env;
  m_context.poolSet = &m_poolSet;
  m_context.collector = m_collector;
  m_context.pool = m_poolSet.getPool(0);
}

GraphDriver::~GraphDriver() {
  // The graph goes before the pools it draws from.
  poolDelete(m_main);
  poolDelete(m_output);
  m_poolSet.reset();
  m_root->destroy();
}

CError* GraphDriver::build(const char* mainDef, const char* outputDef) {
  CObject* shared = CObject::sharedObject();
  auto* mainD =
      shared ? dynamic_cast<CAudioProcessDefBase*>(shared->findObject(CString(mainDef))) : nullptr;
  auto* outD = shared ? dynamic_cast<CAudioProcessDefBase*>(shared->findObject(CString(outputDef)))
                      : nullptr;
  if (!mainD || !outD)
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_GraphDriver_build_NoDef Process definition missing."));
  if (CError* e = mainD->createProcess(&m_main, CString("plugin.modMain"), &m_context, 0, 0,
                                       m_context.pool, false, false))
    return e;
  if (CError* e = outD->createProcess(&m_output, CString("plugin.modOutput"), &m_context, 0, 0,
                                      m_context.pool, false, false))
    return e;
  m_input = m_main->newInputLink(0, 0);
  m_main->addOutput(m_output, 0, 0);
  // Warm the pool for full chunks, as the instance does at set-up.
  return m_context.pool->reserve(kMaxChunk * sizeof(double), 16);
}

void GraphDriver::setElements(const char* fullName, const std::vector<double>& values) {
  CAudioParam* p = m_collector->acquireParamRemapped(CString(fullName));
  CAudioParamChange r;
  r.group = 0;
  r.first = 0;
  r.count = int32_t(values.size());
  r.truncate = 1;
  r.elementSize = 1;
  r.singleGroup = 1;
  r.values = values.data();
  p->setValues(r, nullptr, nullptr);
}

CError* GraphDriver::setInputFormat(int32_t channels, const uint32_t* groups) {
  CAudioChannelDesc d[kAudioMaxLinkChannels + 1];
  const int32_t n =
      channels < 0 ? 0
                   : (channels > kAudioMaxLinkChannels + 1 ? kAudioMaxLinkChannels + 1 : channels);
  for (int32_t i = 0; i < n; ++i) d[i] = {uint32_t(i), groups ? groups[i] : 0u, 0u};
  if (channels > kAudioMaxLinkChannels || !m_input->setFormat(d, n, m_env->sampleRate))
    return CError::make(nullptr, CString(kPath), __LINE__, CString::empty(),
                        CString("@zunstr_GraphDriver_setInputFormat_TooManyChannels Input format "
                                "of %1 channels refused."),
                        CString::fromInt(channels));
  m_channels = n;
  return nullptr;
}

void GraphDriver::renderChunk(const double* const* in, double* const* out, int32_t frames) {
  CAudioParamChangeList* changes = m_collector->takePendingChanges();
  m_collector->applyQueuedChanges(changes);
  CAudioParamCollector::freeChangeList(changes);
  for (int32_t c = 0; c < m_channels; ++c) {
    double* block = m_context.pool->alloc(size_t(frames) * sizeof(double));
    std::memcpy(block, in[c], size_t(frames) * sizeof(double));
    m_input->channelById(uint32_t(c))->ch.buffer = block;
  }
  m_input->frames = uint32_t(frames);
  m_main->process();
  m_output->prepareInputs();
  CAudioProcessPort* port = m_output->port0();
  for (uint32_t k = 0; k < port->channelCount; ++k) {
    const uint32_t slot = port->channels[k].ch.slot;
    const double* b = port->sources[k] ? port->sources[k]->buffer : nullptr;
    if (b && slot < uint32_t(m_channels) && out[slot])
      std::memcpy(out[slot], b, size_t(frames) * sizeof(double));
  }
  m_output->releaseInputs();
  m_env->clock += double(frames) / m_env->sampleRate;
}

void GraphDriver::render(const double* const* in, double* const* out, int32_t frames,
                         int32_t maxChunk) {
  if (maxChunk < 1 || maxChunk > kMaxChunk) maxChunk = kMaxChunk;
  const double* inAt[kAudioMaxLinkChannels];
  double* outAt[kAudioMaxLinkChannels];
  for (int32_t done = 0; done < frames;) {
    const int32_t n = frames - done < maxChunk ? frames - done : maxChunk;
    for (int32_t c = 0; c < m_channels; ++c) {
      inAt[c] = in[c] + done;
      outAt[c] = out[c] ? out[c] + done : nullptr;
    }
    renderChunk(inAt, outAt, n);
    done += n;
  }
}

uint32_t GraphDriver::outputChannels() const {
  return m_output->port0()->channelCount;
}

int32_t GraphDriver::outputLatency() const {
  return m_output->inputLatency();
}

}  // namespace zun::test
