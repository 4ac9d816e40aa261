#include "InterfaceTestSupport.h"

#include <cstring>

#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "CStreamFields.h"
#include "AudioInterfaceTypeRows.h"
#include "GraphTypeRows.h"
#include "TestTypes.h"
#include "VizCollectorTypeRows.h"
#include "support/LoopInstance.h"
#include "TestTree.h"

namespace zun::test::audio_side {

namespace {

const CCreatorEntry kTestTypes[] = {
    {"test:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {nullptr, nullptr, nullptr},
};

// The loopback's environment (the product's shared description, app-data stores in a
// scratch folder), which the area's loop tests share, and the audio side's rows.
void ensureEnvironment() {
  static const bool done = [] {
    ensureLoopEnvironment();
    zun::test::registerTypes({&zun::graphTypeRows, &zun::vizCollectorTypeRows, &zun::audioInterfaceTypeRows});
    CError::free(CTypeRegistry::registerCreators(kTestTypes));
    return true;
  }();
  (void)done;
}

using Attrs = std::vector<std::pair<const char*, const char*>>;

CObject* make(CObject* parent, const char* type, const char* name, const Attrs& attrs) {
  return makeChild(parent, type, name, attrs, nullptr, applyNowWay());
}

}  // namespace

Bytes& Bytes::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  return *this;
}

Bytes& Bytes::f64(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) b.push_back(uint8_t(bits >> (8 * i)));
  return *this;
}

Bytes& Bytes::str(const std::string& s) {
  u32(uint32_t(s.size()));
  b.insert(b.end(), s.begin(), s.end());
  return *this;
}

Bytes& Bytes::raw(const std::vector<uint8_t>& more) {
  b.insert(b.end(), more.begin(), more.end());
  return *this;
}

uint32_t Fields::u32() {
  if (pos + 4 > b.size()) {
    pos = b.size() + 1;
    return 0;
  }
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= uint32_t(b[pos + i]) << (8 * i);
  pos += 4;
  return v;
}

double Fields::f64() {
  if (pos + 8 > b.size()) {
    pos = b.size() + 1;
    return 0;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t(b[pos + i]) << (8 * i);
  pos += 8;
  double v = 0;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::string Fields::str() {
  const uint32_t n = u32();
  if (pos > b.size() || pos + n > b.size()) {
    pos = b.size() + 1;
    return "";
  }
  std::string s(b.begin() + long(pos), b.begin() + long(pos + n));
  pos += n;
  return s;
}

std::string nameOf(const std::vector<uint8_t>& message) {
  Fields f(message);
  return f.str();
}

void FakeProvider::beginParamGesture(CAudioParam* param, uint32_t group, uint32_t element) {
  gestures.emplace_back(true, str(param->name()), group, element);
}

void FakeProvider::endParamGesture(CAudioParam* param, uint32_t group, uint32_t element) {
  gestures.emplace_back(false, str(param->name()), group, element);
}

Instance::Instance(bool withProvider) {
  ensureEnvironment();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  env = static_cast<CAudioEnv*>(make(root, "audio:audio-env", "audio-env", {}));
  params = static_cast<CAudioParamCollector*>(
      make(root, "audio:param-collector", "param-collector", {{"env", "audio-env"}}));
  viz = static_cast<CAudioVizCollector*>(
      make(root, "audio:viz-collector", "viz-collector",
           {{"env", "audio-env"}, {"param-collector", "param-collector"}}));
  connector = static_cast<CParamInterfaceLoopbackBase*>(
      make(root, "test:loopback-base", "interface-base-connector", {}));
  base = dynamic_cast<CAudioInterfaceBase*>(make(root, "audio:interface-base", "interface-base",
                                                 {{"base-connector", "interface-base-connector"},
                                                  {"param-collector", "param-collector"},
                                                  {"viz-collector", "viz-collector"},
                                                  {"undo-count-max", "16"}}));
  master = dynamic_cast<CAudioParamRegistry*>(
      make(root, "audio:param-registry", "param-registry",
           {{"param-collector", "param-collector"},
            {"param-undo", "interface-base"},
            {"id", "master"},
            {"hierarchy", "plugin"},
            {"def-name-remap", "plugin=audio"},
            {"is-master", "true"},
            {"preset-naming", "Master preset"},
            {"preset-name-param", "plugin.modMain.preset-name"}}));
  if (withProvider) base->setDataProvider(&provider);
  for (int i = 0; i < 4; ++i) connector->allocClientId();
  for (const char* name : {kThresh, kGain}) params->acquireParam(CString(name));
  params->bindParams();
  for (uint32_t c = 0; c < 4; ++c) take(c);
}

Instance::~Instance() {
  root->destroy();
}

std::string Instance::send(uint32_t client, const Bytes& request) {
  return takeMessage(
      connector->processClientData(request.b.data(), int32_t(request.b.size()), 0, client));
}

std::vector<std::vector<uint8_t>> Instance::take(uint32_t client) {
  std::vector<std::vector<uint8_t>> out;
  CByteBuffer m;
  while (connector->popClientPacket(client, m)) out.emplace_back(m.data(), m.data() + m.size());
  return out;
}

double Instance::value(const char* name, int32_t group) {
  CAudioParam* p = params->acquireParam(CString(name));
  CAudioParamLock lock(p, nullptr);
  return p->getValue(group, 0);
}

void Instance::renderBlock(double clock) {
  CAudioVizCollector::CLocalChangeList* pending = nullptr;
  bool changed = false;
  {
    CSpinLockGuard guard(env->spinLock);
    env->clock = clock;
    env->chunkEndTime = clock;
    pending = viz->takePendingLocalChanges();
    changed = viz->takeSlotNamesChanged();
  }
  viz->onRenderChunk(pending, changed);
}

}  // namespace zun::test::audio_side
