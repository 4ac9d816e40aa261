#include "ProtocolTestSupport.h"

#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamMessageCatalogue.h"
#include "CStreamFields.h"
#include "AppTypeRows.h"
#include "AudioTypeRows.h"
#include "ObjectTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"
#include "TestTree.h"

namespace zun::test {

CError* RecordingEnd::record(const char* name) {
  Seen s{name, {}};
  CParamMessageStream& in = messageReader();
  const int64_t rest = CStreamFields::remaining(in);
  s.fields.resize(size_t(rest > 0 ? rest : 0));
  if (!s.fields.empty())
    if (CError* e = in.read(s.fields.data(), int32_t(s.fields.size()))) return e;
  seen.push_back(s);
  return nullptr;
}

namespace {

const CCreatorEntry kTestTypes[] = {
    {"test:loopback-base", &CParamInterfaceLoopbackBase::create, &CObject::registerHandlers},
    {"test:loopback-client", &CParamInterfaceLoopbackClient::create,
     &CParamInterfaceClientConnector::registerHandlers},
    {"test:audio-end", &RecordingEnd::createAudio, &RecordingEnd::registerAudio},
    {"test:editor-end", &RecordingEnd::createEditor, &RecordingEnd::registerEditor},
    {nullptr, nullptr, nullptr},
};

template <typename T>
T* make(CObject* parent, const char* type, const char* name) {
  return dynamic_cast<T*>(makeChild(parent, type, name));
}

}  // namespace

CObject* RecordingEnd::createAudio() {
  return poolNew<RecordingEnd>();
}
CObject* RecordingEnd::createEditor() {
  return poolNew<RecordingEnd>();
}

void RecordingEnd::registerAudio(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<RecordingEnd, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&RecordingEnd::onRequestSampleRate>(msg::kRequestSampleRate);
  r.handler<&RecordingEnd::onListenViz>(msg::kListenViz);
}

void RecordingEnd::registerEditor(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<RecordingEnd, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&RecordingEnd::onUpdateSampleRate>(msg::kUpdateSampleRate);
  r.handler<&RecordingEnd::onUpdateParam>(msg::kUpdateParam);
}

CError* RecordingEnd::onUpdateSampleRate() {
  return record(msg::kUpdateSampleRate);
}

CError* RecordingEnd::onUpdateParam() {
  return record(msg::kUpdateParam);
}

CError* RecordingEnd::onListenViz() {
  CParamMessageStream& in = messageReader();
  int32_t slot = 0;
  CString name;
  uint32_t id = 0;
  CError* e = CParamMessageReader::readI32(in, slot);
  if (!e) e = CParamMessageReader::readString(in, name);
  if (!e) e = CParamMessageReader::readU32(in, id);
  if (e) return e;
  if (!isSendersId(id))
    return CError::make(nullptr, CString("tests/Audio/Protocol"), __LINE__, CString(),
                        CString("@zunstr_Test_listenViz_ForeignId Listen id of another client."));
  lastSender = messageSender();
  seen.push_back({msg::kListenViz, {}});
  return nullptr;
}

CError* RecordingEnd::onRequestSampleRate() {
  uint32_t client = 0;
  if (CError* e = CParamMessageReader::readU32(messageReader(), client)) return e;
  seen.push_back({msg::kRequestSampleRate, {}});
  CParamMessageBuilder answer{CString(msg::kUpdateSampleRate)};
  answer.u32(1).f64(48000.0);
  CByteBuffer bytes;
  answer.finish(bytes);
  if (replyTo) replyTo->sendBaseData(client, bytes);
  return nullptr;
}

void ensureProtocolTypes() {
  static const bool done = [] {
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows, &zun::registryTypeRows});
    if (CError* e = CTypeRegistry::registerCreators(kTestTypes)) CError::free(e);
    return true;
  }();
  (void)done;
}

LoopbackFixture::LoopbackFixture() {
  ensureProtocolTypes();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  base = make<CParamInterfaceLoopbackBase>(root, "test:loopback-base", "base-connector");
  audio = make<RecordingEnd>(root, "test:audio-end", "audio");
  audio->replyTo = base;
  base->setBase(audio);
  // The bridge object takes children only before its own initialisation runs.
  if (CError* e = root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false))
    CError::free(e);
}

LoopbackFixture::~LoopbackFixture() {
  base->setBase(nullptr);
  root->destroy();
}

LoopbackFixture::Editor LoopbackFixture::addEditor(const char* name) {
  Editor editor;
  editor.connector = make<CParamInterfaceLoopbackClient>(
      ui, "test:loopback-client", (std::string(name) + "-connector").c_str());
  editor.end = make<RecordingEnd>(ui, "test:editor-end", name);
  editor.connector->connect(base);
  editor.connector->setClient(editor.end);
  return editor;
}

}  // namespace zun::test
