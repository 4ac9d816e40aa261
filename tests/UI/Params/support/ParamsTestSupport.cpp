#include "ParamsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include "CClassRegistration.h"
#include "CError.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "support/ViewTestSupport.h"
#include "CWriteSeqBuffer.h"
#include "CZunMemAllocator.h"
#include "TestTree.h"
#include "TestTypes.h"
#include "UIParamTypeRows.h"
#include "support/LoopInstance.h"

extern const zun::CEmbeddedResource g_zunUIEditorTemplates[];

namespace zun::test {

void fillInfo(CAudioParamInfo& info, const Desc& d) {
  info.name = CString(d.name.c_str());
  info.visualName = d.visualName.empty() ? info.name : CString(d.visualName.c_str());
  info.elementCount = d.elementSize;
  info.dataType = int32_t(d.dataType);
  info.singleGroup = d.singleGroup;
  info.converterNames.clear();
  info.minima.clear();
  info.maxima.clear();
  for (int32_t k = 0; k < d.elementSize; ++k) {
    info.converterNames.add(CString(("shared::" + d.converter).c_str()));
    info.minima.add(d.minima[size_t(k) % d.minima.size()]);
    info.maxima.add(d.maxima[size_t(k) % d.maxima.size()]);
  }
  info.stateNames.clear();
  for (const auto& n : d.stateNames) info.stateNames.add(CString(n.c_str()));
  info.converters.clear();
  if (CError* e = info.parseConverterNames(CString())) {
    CError::print(e);
    CError::free(e);
    ADD_FAILURE() << "converter " << d.converter;
  }
  // As a definition holds them: the defaults, and group 0 made of them (what the
  // description's data set carries).
  CAudioParamChange all;
  all.group = kParamAllGroups;
  all.count = int32_t(d.defaults.size()) / d.elementSize;
  all.truncate = 1;
  all.setFormat(info.format());
  all.values = d.defaults.data();
  info.defaultValues.reset(info.format());
  info.defaultValues.applyChange(all);
}

uint32_t Fields::u32() {
  uint32_t v = 0;
  for (int i = 0; i < 4 && m_pos < m_bytes.size(); ++i) v |= uint32_t(m_bytes[m_pos++]) << (8 * i);
  return v;
}

double Fields::f64() {
  uint64_t bits = uint64_t(u32());
  bits |= uint64_t(u32()) << 32;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}

std::string Fields::str() {
  const uint32_t n = u32();
  std::string s;
  for (uint32_t i = 0; i < n && m_pos < m_bytes.size(); ++i) s.push_back(char(m_bytes[m_pos++]));
  return s;
}

SentChange readChange(const std::vector<uint8_t>& bytes) {
  Fields f(bytes);
  SentChange c;
  c.listen = f.u32();
  c.undo = f.u32();
  c.group = f.u32();
  c.first = f.u32();
  c.count = f.i32();
  c.replacing = f.u32() != 0;
  const uint32_t es = f.u32();
  const uint32_t type = f.u32();
  f.u32();
  f.u32();
  if (type == 0)
    for (int64_t i = 0; i < int64_t(c.count) * es && !f.atEnd(); ++i) c.values.push_back(f.f64());
  return c;
}

namespace {

std::string nameOf(CUIParam* p) {
  return str(p->getName());
}

const CCreatorEntry kTypes[] = {
    {"ptest:owner", &RecordingOwner::create, &CObject::registerHandlers},
    {"ptest:group-selector", &TestGroupSelector::create, &CObject::registerHandlers},
    {"ptest:view-owner", &ViewOwner::create, &ViewOwner::registerHandlers},
    {nullptr, nullptr, nullptr},
};

}  // namespace

CObject* RecordingOwner::create() {
  return poolNew<RecordingOwner>();
}

void RecordingOwner::onUIParamAttach(CUIParam* p) {
  calls.push_back("attach " + nameOf(p));
}

void RecordingOwner::onUIParamActivate(CUIParam* p) {
  calls.push_back("activate " + nameOf(p));
}

void RecordingOwner::onUIParamDeactivate(CUIParam* p) {
  calls.push_back("deactivate " + nameOf(p));
}

CError* RecordingOwner::onUIParamChange(CUIParam* p, int32_t first, int32_t count) {
  calls.push_back("change " + nameOf(p) + " " + std::to_string(first) + " " +
                  std::to_string(count));
  return nullptr;
}

CError* RecordingOwner::onUIParamUpdate(const CUIParamUpdate& u) {
  calls.push_back("update " + std::to_string(u.index) + " " + std::to_string(u.first) + " " +
                  std::to_string(u.count));
  return nullptr;
}

CError* RecordingOwner::onUIParamActivityChange(bool allActive) {
  calls.push_back(allActive ? "activity true" : "activity false");
  return nullptr;
}

CObject* ViewOwner::create() {
  return poolNew<ViewOwner>();
}

void ViewOwner::registerHandlers(CClassInfo* info) {
  CViewBasePlacement::registerHandlers(info);
  // What a disabled change runs on the view; the control events come with the views.
  CClassRegistration<ViewOwner, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&ViewOwner::ignoreMouseExit>("mouse-exit");
}

CError* ViewOwner::onUIParamActivityChange(bool allActive) {
  calls.push_back(allActive ? "activity true" : "activity false");
  return nullptr;
}

CError* ViewOwner::onUIParamUpdate(const CUIParamUpdate& u) {
  calls.push_back("update " + std::to_string(u.index) + " " + std::to_string(u.first) + " " +
                  std::to_string(u.count));
  return nullptr;
}

CObject* TestGroupSelector::create() {
  return poolNew<TestGroupSelector>();
}

void loadEditorTemplates(CObject* root) {
  static const bool indexed = [] {
    CEmbeddedResources::index(g_zunUIEditorTemplates);
    return true;
  }();
  (void)indexed;
  SetMainEventLoop(CRunLoop::current());
  if (CError* e = root->loadXMLData(CString("EditorTemplates.xml"), true)) {
    ADD_FAILURE() << str(e->lines().at(0));
    CError::free(e);
  }
  // Root views take their colours from "ui.palette": the stand-in, below the colours.
  CObject* ui = root->findChild(CString("ui"));
  if (ui && !ui->findChild(CString("palette"))) addTestPalette(ui, {"Panel"});
}

void ensureParamsTestTypes() {
  static const bool done = [] {
    ensureViewTypes();
    registerTypes({&uiParamTypeRows});
    ensureLoopEnvironment();
    if (CError* e = CTypeRegistry::registerCreators(kTypes)) CError::free(e);
    return true;
  }();
  (void)done;
}

CError* tryMake(CObject*& out, CObject* parent, const char* type, const char* name,
                std::vector<std::pair<const char*, std::string>> attrs) {
  ensureParamsTestTypes();
  CChildWay way = madeWay();
  way.skipEmpty = true;
  return buildChild(out, parent, type, name, attrPairs(attrs), way);
}

CObject* make(CObject* parent, const char* type, const char* name,
              std::vector<std::pair<const char*, std::string>> attrs) {
  CObject* out = nullptr;
  if (CError* e = tryMake(out, parent, type, name, std::move(attrs)))
    ADD_FAILURE() << "could not build " << name << ": " << takeMessage(e);
  return out;
}

namespace {

template <typename F>
std::vector<uint8_t> written(F write) {
  CWriteSeqBuffer out;
  CError::free(write(out));
  CByteBuffer b;
  out.copyTo(b);
  return bytesOf(b);
}

}  // namespace

BridgeFixture::BridgeFixture(const char* param, const char* groupNamesParam,
                             const char* clientName)
    : ClientFixture(0, groupNamesParam, clientName), m_clientPath(std::string("^.") + clientName) {
  ensureParamsTestTypes();
  CError::free(ui->addChild(&windowData, CString("ui:window-shared-data"),
                            CString("window-shared-data"), false));
  bridge = dynamic_cast<CParamBridge*>(
      make(ui, "ui:param-bridge", "bridge", {{"interface-client", m_clientPath}, {"param", param}}));
}

CParamBridge* BridgeFixture::addBridge(const char* name, const char* param) {
  return dynamic_cast<CParamBridge*>(
      make(ui, "ui:param-bridge", name, {{"interface-client", m_clientPath}, {"param", param}}));
}

void BridgeFixture::describe(const Desc& d, CParamBridge* target, CAudioParamInfo& info) {
  fillInfo(info, d);
  CAudioParamChange defaults;
  defaults.group = kParamAllGroups;
  defaults.count = info.defaultValues.defaultCount() / d.elementSize;
  defaults.truncate = 1;
  defaults.setFormat(info.format());
  defaults.values = info.defaultValues.defaults();
  defaults.data = &info.defaultValues.items();
  run(Bytes()
          .str("update-param-info")
          .u32(target->listenId())
          .u32(1)
          .raw(written([&](COutputStream& out) { return info.save(out); }))
          .u32(1)
          .raw(written(
              [&](COutputStream& out) { return CAudioParamStorage::writeChange(defaults, out); })));
}

void BridgeFixture::values(CParamBridge* target, const CAudioParamInfo& info, uint32_t group,
                           const std::vector<double>& v, uint32_t first, bool replacing) {
  CAudioParamChange c;
  c.group = group;
  c.first = first;
  c.count = int32_t(v.size()) / info.elementCount;
  c.truncate = replacing ? 1 : 0;
  c.setFormat(info.format());
  c.values = v.data();
  run(Bytes().str("update-param").u32(target->listenId()).raw(written([&](COutputStream& out) {
    return CAudioParamStorage::writeChange(c, out);
  })));
}

void BridgeFixture::nameGroups(const std::vector<std::string>& names) {
  constexpr uint32_t kNamesListen = 1;
  CAudioParamInfo names0;
  fillInfo(names0, Desc{.name = "group-names",
                        .dataType = 1,
                        .singleGroup = true,
                        .converter = "audio.paramcvt.text",
                        .maxima = {8388608.0},
                        .defaults = {0}});
  CAudioParamChange defaults;
  defaults.group = kParamAllGroups;
  defaults.count = 1;
  defaults.truncate = 1;
  defaults.setFormat(names0.format());
  defaults.values = names0.defaultValues.defaults();
  run(Bytes()
          .str("update-param-info")
          .u32(kNamesListen)
          .u32(1)
          .raw(written([&](COutputStream& out) { return names0.save(out); }))
          .u32(1)
          .raw(written(
              [&](COutputStream& out) { return CAudioParamStorage::writeChange(defaults, out); })));
  strings(kNamesListen, names0.format(), 0, names);
}

void BridgeFixture::strings(uint32_t listenId, const CAudioParamFormat& format, uint32_t group,
                            const std::vector<std::string>& names) {
  CAudioParamData items;
  std::vector<double> ids;
  for (const auto& n : names) ids.push_back(items.addString(CString(n.c_str())));
  CAudioParamChange c;
  c.group = group;
  c.count = int32_t(ids.size());
  c.truncate = 1;
  c.setFormat(format);
  c.values = ids.data();
  c.data = &items;
  run(Bytes().str("update-param").u32(listenId).raw(written([&](COutputStream& out) {
    return CAudioParamStorage::writeChange(c, out);
  })));
}

std::vector<std::vector<uint8_t>> BridgeFixture::sent(const char* name) const {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& s : audio->seen)
    if (s.name == name) out.push_back(s.fields);
  return out;
}

std::vector<SentChange> BridgeFixture::changes() const {
  std::vector<SentChange> out;
  for (const auto& f : sent("change-param")) out.push_back(readChange(f));
  return out;
}

}  // namespace zun::test
