#include "ParamTestSupport.h"

#include "CClassInfo.h"
#include "CNotifyServer.h"
#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "ObjectTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"
#include "TestTree.h"

namespace zun::test {

CObject* makeObject(CObject* parent, const char* type, const char* name, Attrs attrs,
                    CError** err) {
  CObject* child = nullptr;
  *err = buildChild(child, parent, type, name, attrPairs(attrs), applyNowWay());
  return child;
}

void ensureTypes() {
  static const bool done = [] {
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows});
    return true;
  }();
  (void)done;
}

namespace {
CObject* buildShared() {
  ensureTypes();
  CObject* root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject::setSharedObject(root);
  CError* e = nullptr;
  CObject* audio = makeObject(root, "core:object", "audio", {}, &e);
  CObject* cvt = makeObject(audio, "core:object", "paramcvt", {}, &e);
  makeObject(root, "core:object", "defs", {}, &e);
  struct Row {
    const char* name;
    const char* type;
    Attrs attrs;
  };
  const Row rows[] = {
      {"gain",
       "audio:cvt-gain",
       {{"is-discrete", "false"},
        {"scale-power", "1.0"},
        {"scale-threshold", "-1.0"},
        {"decimals", "1"},
        {"label", "dB"}}},
      {"freq",
       "audio:cvt-freq",
       {{"is-discrete", "false"},
        {"scale-power", "1.0"},
        {"scale-threshold", "-1.0"},
        {"label", "Hz"}}},
      {"bw", "audio:cvt-bw", {{"is-discrete", "false"}, {"label", "Oct"}}},
      {"ratio", "audio:cvt-ratio", {{"is-discrete", "false"}, {"decimals", "2"}}},
      {"text", "audio:cvt-text", {{"is-discrete", "true"}}},
      {"real", "audio:cvt-real", {{"is-discrete", "false"}, {"decimals", "2"}}},
      {"real1", "audio:cvt-real", {{"is-discrete", "false"}, {"decimals", "1"}}},
      {"percent", "audio:cvt-percent", {{"is-discrete", "false"}, {"label", "%"}}},
      {"time",
       "audio:cvt-time",
       {{"is-discrete", "false"},
        {"is-log", "false"},
        {"scale", "0.001"},
        {"is-exact", "false"},
        {"is-precise", "false"},
        {"label", "ms"}}},
      {"time-sec",
       "audio:cvt-time",
       {{"is-discrete", "false"},
        {"is-log", "false"},
        {"scale", "1.0"},
        {"is-exact", "false"},
        {"is-precise", "false"},
        {"label", "s"}}},
      {"enum",
       "audio:cvt-enum",
       {{"is-discrete", "true"}, {"is-boolean", ""}, {"state-names", ""}}},
      {"enum-enable",
       "audio:cvt-enum",
       {{"is-discrete", "true"}, {"is-boolean", "true"}, {"state-names", "Off;On"}}},
  };
  for (const Row& row : rows) {
    makeObject(cvt, row.type, row.name, row.attrs, &e);
    if (e) {
      CError::print(e);
      CError::free(e);
    }
  }
  return root;
}
}  // namespace

CObject* sharedRoot() {
  static CObject* root = buildShared();
  // A suite with a description of its own may have put another shared object in place.
  if (CObject::sharedObject() != root) CObject::setSharedObject(root);
  return root;
}

CAudioParamConverter* converter(const char* name) {
  CString path = CString::concat(CString("shared::audio.paramcvt."), name);
  return dynamic_cast<CAudioParamConverter*>(sharedRoot()->findObject(path));
}

CAudioParamDef* makeDef(const char* name, Attrs attrs, CError** err) {
  CObject* defs = sharedRoot()->findObject(CString("shared::defs"));
  return dynamic_cast<CAudioParamDef*>(makeObject(defs, "audio:param", name, attrs, err));
}

InfoFixture::InfoFixture(const char* cvt, double lo, double hi) {
  info.elementCount = 1;
  info.converters.add(converter(cvt));
  info.converterNames.add(CString::concat(CString("shared::audio.paramcvt."), cvt));
  info.minima.add(lo);
  info.maxima.add(hi);
}

}  // namespace zun::test

namespace zun::test {

Instance::Instance() {
  ensureTypes();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError* e = nullptr;
  env = static_cast<CAudioEnv*>(makeObject(root, "audio:audio-env", "audio-env", {}, &e));
  if (e) CError::free(e);
  collector = static_cast<CAudioParamCollector*>(
      makeObject(root, "audio:param-collector", "param-collector", {{"env", "audio-env"}}, &e));
  if (e) CError::free(e);
}

Instance::~Instance() {
  root->destroy();
}

void Instance::renderChunk() {
  CAudioParamChangeList* list = collector->takePendingChanges();
  collector->applyQueuedChanges(list);
  CAudioParamCollector::freeChangeList(list);
}

RecordingListener::RecordingListener(CAudioParamCollector* collector, CAudioParam* param) {
  attach(collector, param);
}

void RecordingListener::onUpdate(const void* data) {
  const auto* update = static_cast<const CAudioParamUpdate*>(data);
  if (update->sender == this) {
    ++ownEchoes;
    return;
  }
  records.push_back(*update->record);
}

namespace {
CAudioParamDef* definition(const char* name, Attrs attrs) {
  CObject* found = sharedRoot()->findObject(CString::concat(CString("shared::defs."), name));
  if (found) return static_cast<CAudioParamDef*>(found);
  CError* e = nullptr;
  CAudioParamDef* def = makeDef(name, attrs, &e);
  if (e) {
    CError::print(e);
    CError::free(e);
  }
  return def;
}
}  // namespace

CAudioParamDef* floatDef() {
  return definition("float", {{"element-size", "1"},
                              {"converter", "shared::audio.paramcvt.real"},
                              {"min-values", "-100"},
                              {"max-values", "100"},
                              {"is-storable", "true"},
                              {"def-values", "1,2;3"}});
}

CAudioParamDef* textDef() {
  return definition("text", {{"element-size", "1"},
                             {"data-type", "string"},
                             {"converter", "shared::audio.paramcvt.text"},
                             {"is-storable", "true"},
                             {"def-values", "d"}});
}

}  // namespace zun::test
