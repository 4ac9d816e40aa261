#include "VizCollectorTestSupport.h"

#include <cstring>

#include "CAudioParamDef.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CClassInfo.h"
#include "ObjectTypeRows.h"
#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "RegistryTypeRows.h"
#include "GraphTypeRows.h"
#include "VizCollectorTypeRows.h"
#include "TestTypes.h"
#include "TestTree.h"

namespace zun::test {

namespace {

using Attrs = std::vector<std::pair<const char*, const char*>>;

CObject* make(CObject* parent, const char* type, const char* name, const Attrs& attrs) {
  return makeChild(parent, type, name, attrs, nullptr, applyNowWay());
}

CObject* buildShared() {
  static const bool types = [] {
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows, &zun::graphTypeRows, &zun::vizCollectorTypeRows});
    return true;
  }();
  (void)types;
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(root);
  CObject* audio = make(root, "core:object", "audio", {});
  CObject* cvt = make(audio, "core:object", "paramcvt", {});
  make(cvt, "audio:cvt-enum", "enum-enable",
       {{"is-discrete", "true"}, {"is-boolean", "true"}, {"state-names", "Off;On"}});
  make(cvt, "audio:cvt-real", "real", {{"is-discrete", "false"}, {"decimals", "2"}});
  make(cvt, "audio:cvt-text", "text", {{"is-discrete", "true"}});
  make(audio, "audio:param", "param-enable-viz",
       {{"element-size", "1"},
        {"converter", "shared::audio.paramcvt.enum-enable"},
        {"min-values", "0"},
        {"max-values", "1"},
        {"def-values", "0"},
        {"is-single-group", "true"},
        {"is-single-element", "true"}});
  CObject* defs = make(root, "core:object", "defs", {});
  make(defs, "audio:param", "number",
       {{"element-size", "1"},
        {"converter", "shared::audio.paramcvt.real"},
        {"min-values", "-100"},
        {"max-values", "100"},
        {"def-values", "0"}});
  make(defs, "audio:param", "text",
       {{"element-size", "1"},
        {"data-type", "string"},
        {"converter", "shared::audio.paramcvt.text"},
        {"def-values", "-"}});
  return root;
}

CAudioParamDef* def(const char* name) {
  return dynamic_cast<CAudioParamDef*>(
      vizSharedRoot()->findObject(CString::concat(CString("shared::defs."), name)));
}

CAudioParam* bound(CAudioParamCollector* params, const char* name, const char* defName) {
  CAudioParam* param = params->acquireParam(CString(name));
  if (!param->info()) param->setDef(&def(defName)->info(), nullptr, nullptr);
  return param;
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t& at) {
  uint32_t v = 0;
  if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
  at += 4;
  return v;
}
double f64At(const std::vector<uint8_t>& b, size_t& at) {
  double v = 0;
  if (at + 8 <= b.size()) std::memcpy(&v, b.data() + at, 8);
  at += 8;
  return v;
}

}  // namespace

CObject* vizSharedRoot() {
  static CObject* root = buildShared();
  return root;
}

VizInstance::VizInstance(bool exporting) {
  vizSharedRoot();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  env = static_cast<CAudioEnv*>(make(root, "audio:audio-env", "audio-env", {}));
  params = static_cast<CAudioParamCollector*>(
      make(root, "audio:param-collector", "param-collector", {{"env", "audio-env"}}));
  Attrs attrs = {{"env", "audio-env"}, {"param-collector", "param-collector"}};
  if (exporting) {
    attrs.push_back({"export-slot-param", "slot"});
    attrs.push_back({"export-opt-param1", "opt1"});
    attrs.push_back({"export-opt-param2", "opt2"});
  }
  viz = static_cast<CAudioVizCollector*>(make(root, "audio:viz-collector", "viz-collector", attrs));
}

VizInstance::~VizInstance() {
  root->destroy();
}

void VizInstance::renderBlock(double clock) {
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

void VizInstance::setSlotParam(int32_t group, double value) {
  bound(params, "slot", "number")->setValue(group, nullptr, nullptr, value);
}

void VizInstance::setOption(int32_t which, int32_t group, double value) {
  bound(params, which == 1 ? "opt1" : "opt2", "number")->setValue(group, nullptr, nullptr, value);
}

void VizInstance::setText(const char* name, int32_t element, const char* text) {
  bound(params, name, "text")->setString(0, element, CString(text), nullptr, nullptr, nullptr);
}

double VizInstance::enableValue(const char* source) {
  CAudioParam* p = params->acquireParam(CString::concat(CString(source), "-enable"));
  CAudioParamLock lock(p, nullptr);
  return p->getValue(0, 0);
}

bool VizInstance::enableHasValues(const char* source) {
  CAudioParam* p = params->acquireParam(CString::concat(CString(source), "-enable"));
  CAudioParamLock lock(p, nullptr);
  return p->values().hasFormat();
}

VizInstance::Body VizInstance::request(double rate) {
  CWriteSeqBuffer out;
  Body body;
  if (CError* e = viz->collectData(out, rate)) {
    CError::print(e);
    CError::free(e);
  }
  const std::vector<uint8_t> b = bytesOf(out);
  body.bytes = uint32_t(b.size());
  size_t at = 0;
  body.now = f64At(b, at);
  for (;;) {
    const uint32_t count = u32At(b, at);
    if (count == 0 || at > b.size()) break;
    const uint32_t length = u32At(b, at);
    std::string name(reinterpret_cast<const char*>(b.data()) + at, length);
    at += length;
    for (uint32_t i = 0; i < count; ++i) {
      Record r{name, u32At(b, at), 0, 0, 0};
      const uint32_t size = u32At(b, at);
      size_t p = at + 12;
      r.time = f64At(b, p);
      r.exportSlot = u32At(b, p);
      r.level = r.type == CAudioVizData::kTypeMeter ? f64At(b, p) : 0.0;
      at += size;
      body.records.push_back(r);
    }
  }
  return body;
}

}  // namespace zun::test
