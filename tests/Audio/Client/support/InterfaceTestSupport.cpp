#include "InterfaceTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "CAudioParamInfo.h"
#include "CAudioPreset.h"
#include "CAudioVizDataBody.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamMessageCatalogue.h"
#include "CStream.h"
#include "CStreamFields.h"
#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "ObjectTypeRows.h"
#include "ParamClientTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"
#include "LoopAudioEnd.h"
#include "TestTree.h"

namespace zun::test {

Bytes& Bytes::u32(uint32_t v) {
  for (int i = 0; i < 4; ++i) m_bytes.push_back(uint8_t(v >> (8 * i)));
  return *this;
}

Bytes& Bytes::f64(double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) m_bytes.push_back(uint8_t(bits >> (8 * i)));
  return *this;
}

Bytes& Bytes::str(const std::string& s) {
  u32(uint32_t(s.size()));
  m_bytes.insert(m_bytes.end(), s.begin(), s.end());
  return *this;
}

Bytes& Bytes::raw(const std::vector<uint8_t>& b) {
  m_bytes.insert(m_bytes.end(), b.begin(), b.end());
  return *this;
}

CByteBuffer Bytes::buffer() const {
  CByteBuffer b;
  b.resize(uint32_t(m_bytes.size()));
  if (!m_bytes.empty()) std::memcpy(b.data(), m_bytes.data(), m_bytes.size());
  return b;
}

// --- Audio end ---------------------------------------------------------------------------

CError* RequestRecorder::record(const char* name) {
  Seen s{name, {}};
  CParamMessageStream& in = messageReader();
  const int64_t rest = CStreamFields::remaining(in);
  s.fields.resize(size_t(rest > 0 ? rest : 0));
  if (!s.fields.empty())
    if (CError* e = in.read(s.fields.data(), int32_t(s.fields.size()))) return e;
  seen.push_back(s);
  return nullptr;
}

std::vector<uint8_t> RequestRecorder::whole(size_t i) const {
  return Bytes().str(seen.at(i).name).raw(seen.at(i).fields).get();
}

namespace {

const CParamMessageSpec& entry(int32_t i) {
  int32_t count = 0;
  return CParamMessageCatalogue::entries(count)[i];
}

template <int... I>
void addRequestHandlers(CClassInfo* info, std::integer_sequence<int, I...>) {
  int32_t count = 0;
  CParamMessageCatalogue::entries(count);
  CClassRegistration<RequestRecorder, kUnlocatedPath, CRegErrors::kPassed> r(info);
  ([&] {
    if (I < count && entry(I).direction == CParamMessageDirection::kRequest)
      r.handler<&RequestRecorder::recordEntry<I>>(entry(I).name);
  }(), ...);
}

const char* const kClientEvents[] = {"undo-history-changed", "update-internal-channel-count",
                                     "update-group-count", "update-io-channel-counts",
                                     "update-sample-rate"};

std::string handlerOf(const char* event) {
  return std::string("on-") + event;
}

template <typename T>
T* make(CObject* parent, const char* type, const char* name,
        std::vector<std::pair<const char*, const char*>> attrs = {}) {
  CChildWay way;
  way.skipEmpty = true;
  return dynamic_cast<T*>(makeChild(parent, type, name, attrs, nullptr, way));
}

const CCreatorEntry kTestTypes[] = {
    {"itest:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {"itest:loopback-client", &CParamInterfaceLoopbackClient::create,
     &CParamInterfaceClientConnector::registerHandlers},
    {"itest:request-recorder", &RequestRecorder::create, &RequestRecorder::registerHandlers},
    {"itest:observer", &EventObserver::create, &EventObserver::registerHandlers},
    {"itest:loop-audio-end", &LoopAudioEnd::create, &LoopAudioEnd::registerHandlers},
    {nullptr, nullptr, nullptr},
};

}  // namespace

CObject* RequestRecorder::create() {
  return poolNew<RequestRecorder>();
}

void RequestRecorder::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  addRequestHandlers(info, std::make_integer_sequence<int, 64>());
}

CObject* EventObserver::create() {
  return poolNew<EventObserver>();
}

void EventObserver::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  static const std::string names[] = {handlerOf(kClientEvents[0]), handlerOf(kClientEvents[1]),
                                      handlerOf(kClientEvents[2]), handlerOf(kClientEvents[3]),
                                      handlerOf(kClientEvents[4])};
  CClassRegistration<EventObserver, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&EventObserver::observe<0>>(names[0].c_str());
  r.handler<&EventObserver::observe<1>>(names[1].c_str());
  r.handler<&EventObserver::observe<2>>(names[2].c_str());
  r.handler<&EventObserver::observe<3>>(names[3].c_str());
  r.handler<&EventObserver::observe<4>>(names[4].c_str());
}

template <int I>
CError* RequestRecorder::recordEntry() {
  return record(entry(I).name);
}

template <int I>
void EventObserver::observe() {
  events.push_back(kClientEvents[I]);
}

void EventObserver::watch(CObject* sender) {
  for (const char* event : kClientEvents)
    listenObject(sender->getFullName(), CString(event), CString(handlerOf(event).c_str()));
}

// --- Listeners -----------------------------------------------------------------------------

CError* RecordingParamListener::onUpdateParamInfo(CInputStream& in) {
  uint32_t present = 0;
  if (CError* e = CStreamFields::readU32(in, present)) return e;
  calls.push_back(present ? "info" : "info-none");
  // The description part is as long as the test made it.
  if (present)
    if (CError* e = CStreamFields::skip(in, descriptionSize)) return e;
  if (failInfo)
    return CError::make(nullptr, CString("tests/Audio/Client"), __LINE__, CString(),
                        CString("@zunstr_Test_onUpdateParamInfo_Refused Description refused."));
  return nullptr;
}

void RecordingParamListener::onUpdateParam(const CAudioParamChange& change) {
  calls.push_back("param");
  Change c{change.group, change.first, change.count, {}, change.sender};
  if (change.values)
    c.values.assign(change.values, change.values + change.count * change.elementSize);
  changes.push_back(c);
}

void RecordingRegistryListener::onRegistryListen() {
  calls.push_back("listen");
  if (idVariable) idSeenInListen = *idVariable;
  if (client && idVariable) client->requestBank(*idVariable, 77, true);
}

void RecordingRegistryListener::onUpdateRegistry(bool isFactory, const CString& id,
                                                 const CStringList& list, uint32_t current) {
  calls.push_back("registry");
  factory = isFactory;
  registryId = str(id);
  program = current;
  names.clear();
  for (int32_t i = 0; i < list.count(); ++i) names.push_back(str(list.at(i)));
}

CError* RecordingRegistryListener::onRegistryPreset(uint32_t t, const CAudioPreset& preset) {
  calls.push_back("preset " + str(preset.name));
  tag = t;
  lastPreset = preset;
  return nullptr;
}

CError* RecordingRegistryListener::onRegistryBank(uint32_t t, const CAudioPresetBank& bank) {
  calls.push_back("bank " + str(bank.name));
  tag = t;
  lastBank.clear();
  for (int32_t i = 0; i < bank.count(); ++i) lastBank.push_back(str(bank.at(i)->name));
  return nullptr;
}

RecordingVizProcessor::~RecordingVizProcessor() {
  for (auto& r : records) CAudioVizData::releaseRef(r.record);
}

CError* RecordingVizProcessor::processVizData(CInputStream& in) {
  struct Sink : CAudioVizDataBody::CSink {
    RecordingVizProcessor* self;
    void onRecord(const CString& name, CAudioVizData* record) override {
      self->records.push_back({str(name), record});
    }
  } sink;
  sink.self = this;
  double now = 0.0;
  if (CError* e = CAudioVizDataBody::read(in, now, sink)) return e;
  calls.push_back("viz-data");
  bodyTimes.push_back(now);
  return nullptr;
}

CError* RecordingVizProcessor::onExportSlotNames(CInputStream& in) {
  CMap<int32_t, CString> names;
  if (CError* e = CAudioVizDataBody::readSlotNames(in, names)) return e;
  calls.push_back("slot-names");
  slotNames.clear();
  for (auto& n : names) slotNames.push_back({n.key, str(n.value)});
  return nullptr;
}

// --- Fixture -------------------------------------------------------------------------------

void ensureInterfaceTypes() {
  static const bool done = [] {
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows, &zun::paramClientTypeRows});
    if (CError* e = CTypeRegistry::registerCreators(kTestTypes)) CError::free(e);
    return true;
  }();
  (void)done;
}

ClientFixture::ClientFixture(int32_t clientId, const char* groupNamesParam,
                             const char* clientName) {
  ensureInterfaceTypes();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  base = make<CParamInterfaceLoopbackBase>(root, "itest:loopback-base", "base-connector");
  audio = make<RequestRecorder>(root, "itest:request-recorder", "audio");
  base->setBase(audio);
  // The bridge object takes children only before its own initialisation runs.
  if (CError* e = root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false))
    CError::free(e);
  for (int32_t i = 0; i < clientId; ++i) base->allocClientId();
  connector = make<CParamInterfaceLoopbackClient>(ui, "itest:loopback-client", "connector");
  connector->connect(base);
  observer = make<EventObserver>(ui, "itest:observer", "observer");
  client = make<CAudioInterfaceClient>(
      ui, "audio:interface-client", clientName,
      {{"client-connector", "^.connector"}, {"group-names-param", groupNamesParam}});
  if (client) observer->watch(client);
}

ClientFixture::~ClientFixture() {
  root->destroy();
}

CError* ClientFixture::deliver(const Bytes& message) {
  CByteBuffer b = message.buffer();
  base->sendBaseData(client->clientId(), b);
  return connector->onTimer();
}

void ClientFixture::run(const Bytes& message) {
  if (CError* e = deliver(message)) {
    CError::print(e);
    CError::free(e);
    ADD_FAILURE() << "update failed";
  }
}

std::vector<std::string> ClientFixture::requestNames() const {
  std::vector<std::string> names;
  for (const auto& s : audio->seen) names.push_back(s.name);
  return names;
}

}  // namespace zun::test
