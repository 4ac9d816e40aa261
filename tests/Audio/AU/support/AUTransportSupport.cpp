#include "AUTransportSupport.h"

#include <stdlib.h>

#include <cstring>
#include <string>

#include "AUPlugInDispatch.h"
#include "CClassInfo.h"
#include "CClassRegistration.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CParamMessageCatalogue.h"
#include "CZunMemAllocator.h"
#include "ScratchFolder.h"
#include "AUClientTypeRows.h"
#include "AUTypeRows.h"
#include "AppTypeRows.h"
#include "AudioInterfaceTypeRows.h"
#include "AudioTypeRows.h"
#include "FilterGenTypeRows.h"
#include "GraphTypeRows.h"
#include "ObjectTypeRows.h"
#include "ParamClientTypeRows.h"
#include "ProcessTypeRows.h"
#include "RegistryTypeRows.h"
#include "TestTypes.h"
#include "VizCollectorTypeRows.h"

namespace zun::test {

namespace {

// The components these tests load read their app-data folder when they start, in whichever
// test opens one first: the whole program gets a scratch folder before any test runs, so
// nothing an instance stores reaches the user's own folder or the next run.
const bool g_scratchLibrary = !useScratchLibrary("zunaulib", "").empty();

}  // namespace

CByteBuffer message(const char* name, uint32_t field) {
  CParamMessageBuilder m{CString(name)};
  m.u32(field);
  CByteBuffer out;
  m.finish(out);
  return out;
}

namespace {

const CCreatorEntry kTestTypes[] = {
    {"test:au-audio-end", &AudioEnd::create, &AudioEnd::registerHandlers},
    {"test:au-editor-end", &EditorEnd::create, &EditorEnd::registerHandlers},
    {nullptr, nullptr, nullptr},
};

AudioComponent transportComponent() {
  static AudioComponent component = [] {
    AudioComponentDescription desc{kAudioUnitType_Effect, 0x74727370 /* 'trsp' */,
                                   0x54657374 /* 'Test' */, 0, 0};
    return AudioComponentRegister(&desc, nullptr, 1, &AUPlugInFactory<TransportUnit>);
  }();
  return component;
}

}  // namespace

void ensureTypes() {
  static const bool done = [] {
    // The audio side's rows; a program that opens the editor registers the editor's own
    // through the editor test kit.
    zun::test::registerTypes({&zun::objectTypeRows, &zun::appTypeRows, &zun::audioTypeRows,
                              &zun::registryTypeRows, &zun::graphTypeRows,
                              &zun::vizCollectorTypeRows, &zun::paramClientTypeRows,
                              &zun::audioInterfaceTypeRows, &zun::auTypeRows,
                              &zun::auClientTypeRows, &zun::processTypeRows,
                              &zun::filterGenTypeRows});
    CError::free(CTypeRegistry::registerCreators(kTestTypes));
    if (!CObject::sharedObject()) CObject::setSharedObject(poolNew<CObject>(nullptr));
    return true;
  }();
  (void)done;
}

CObject* AudioEnd::create() {
  return poolNew<AudioEnd>();
}

void AudioEnd::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<AudioEnd, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&AudioEnd::onRequestSampleRate>(msg::kRequestSampleRate);
  r.handler<&AudioEnd::onListenViz>(msg::kListenViz);
}

CError* AudioEnd::onRequestSampleRate() {
  uint32_t client = 0;
  if (CError* e = CParamMessageReader::readU32(messageReader(), client)) return e;
  seen.push_back(msg::kRequestSampleRate);
  senders.push_back(messageSender());
  CParamMessageBuilder answer{CString(msg::kUpdateSampleRate)};
  answer.u32(1).f64(48000.0);
  CByteBuffer bytes;
  answer.finish(bytes);
  if (replyTo) replyTo->sendBaseData(client, bytes);
  return nullptr;
}

CError* AudioEnd::onListenViz() {
  return CError::make(nullptr, CString("tests/Audio/AU"), __LINE__, CString(),
                      CString("@zunstr_Test_refuse_Refused Refused."));
}

CObject* EditorEnd::create() {
  return poolNew<EditorEnd>();
}

void EditorEnd::registerHandlers(CClassInfo* info) {
  CObject::registerHandlers(info);
  CClassRegistration<EditorEnd, kUnlocatedPath, CRegErrors::kPassed> r(info);
  r.handler<&EditorEnd::onUpdateSampleRate>(msg::kUpdateSampleRate);
}

CError* EditorEnd::onUpdateSampleRate() {
  uint32_t channels = 0;
  double rate = 0;
  CParamMessageStream& in = messageReader();
  if (CError* e = CParamMessageReader::readU32(in, channels)) return e;
  if (CError* e = CParamMessageReader::readF64(in, rate)) return e;
  rates.push_back(rate);
  return nullptr;
}

TransportUnit::TransportUnit(AudioComponentInstance instance) : AUEffectBase(instance) {}

CAudioInterfaceBaseConnectorAU*& TransportUnit::connector() {
  static CAudioInterfaceBaseConnectorAU* c = nullptr;
  return c;
}

int32_t* TransportUnit::geometry() {
  static int32_t g[3] = {530, 358, 1000000};
  return g;
}

OSStatus& TransportUnit::clientIdStatus() {
  static OSStatus s = noErr;
  return s;
}

OSStatus TransportUnit::GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope,
                                        AudioUnitElement element, UInt32& size, bool& writable) {
  if (scope == kAudioUnitScope_Global && id >= 64000) {
    if (id == CAudioInterfaceBaseConnectorAU::kPropWindowGeometry) {
      size = 12;
      writable = false;
      return noErr;
    }
    OSStatus status = noErr;
    if (connector() && connector()->getPropertyInfo(id, element, size, writable, status))
      return status;
  }
  return AUEffectBase::GetPropertyInfo(id, scope, element, size, writable);
}

OSStatus TransportUnit::GetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element, void* data) {
  if (scope == kAudioUnitScope_Global && id >= 64000) {
    if (id == CAudioInterfaceBaseConnectorAU::kPropWindowGeometry) {
      std::memcpy(data, geometry(), 12);
      return noErr;
    }
    if (id == CAudioInterfaceBaseConnectorAU::kPropClientId && clientIdStatus() != noErr)
      return clientIdStatus();
    OSStatus status = noErr;
    if (connector() && connector()->getProperty(id, element, data, status)) return status;
  }
  return AUEffectBase::GetProperty(id, scope, element, data);
}

OSStatus TransportUnit::SetProperty(AudioUnitPropertyID id, AudioUnitScope scope,
                                    AudioUnitElement element, const void* data, UInt32 size) {
  if (scope == kAudioUnitScope_Global && id >= 64000) {
    OSStatus status = noErr;
    if (connector() && connector()->setProperty(id, element, data, size, status)) return status;
  }
  return AUEffectBase::SetProperty(id, scope, element, data, size);
}

TransportFixture::TransportFixture() {
  ensureTypes();
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CObject* child = nullptr;
  CError::free(root->addChild(&child, CString("audio:interface-base-connector-au"),
                              CString("interface-base-connector"), false));
  base = dynamic_cast<CAudioInterfaceBaseConnectorAU*>(child);
  CError::free(root->addChild(&child, CString("test:au-audio-end"), CString("audio"), false));
  audio = dynamic_cast<AudioEnd*>(child);
  audio->replyTo = base;
  base->setBase(audio);
  TransportUnit::connector() = base;
  TransportUnit::clientIdStatus() = noErr;
  AudioComponentInstanceNew(transportComponent(), &unit);
  base->setAudioUnit(unit);
}

TransportFixture::~TransportFixture() {
  TransportUnit::connector() = nullptr;
  if (unit) AudioComponentInstanceDispose(unit);
  base->setBase(nullptr);
  root->destroy();
}

OSStatus TransportFixture::get(AudioUnitPropertyID id, AudioUnitElement element, void* data,
                               UInt32& size) {
  return AudioUnitGetProperty(unit, id, kAudioUnitScope_Global, element, data, &size);
}

OSStatus TransportFixture::set(AudioUnitPropertyID id, AudioUnitElement element, const void* data,
                               UInt32 size) {
  return AudioUnitSetProperty(unit, id, kAudioUnitScope_Global, element, data, size);
}

int32_t TransportFixture::takeClientId() {
  uint32_t id = 0;
  UInt32 size = 4;
  if (get(64000, 0, &id, size) != noErr || size != 4) return -1;
  return int32_t(id);
}

void TransportFixture::queue(uint32_t client, std::vector<uint8_t> bytes) {
  CByteBuffer b;
  b.resize(uint32_t(bytes.size()));
  if (!bytes.empty()) std::memcpy(b.data(), bytes.data(), bytes.size());
  base->sendBaseData(client, b);
}

EditorFixture::EditorFixture(AudioUnit unit, bool withVar) : handle(unit) {
  root = poolNew<CObject>(poolNew<CNotifyServer>());
  if (withVar) CError::free(root->setAttrPointer(CString("AudioUnitVarPtr"), &handle, true));
  // The editor's objects live under an event bridge, as in an editor window.
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  CObject* child = nullptr;
  CError::free(ui->addChild(&child, CString("audio:interface-client-connector-au"),
                            CString("interface-client-connector"), false));
  connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(child);
  CError::free(ui->addChild(&child, CString("test:au-editor-end"), CString("editor"), false));
  end = dynamic_cast<EditorEnd*>(child);
}

EditorFixture::~EditorFixture() {
  root->destroy();
}

CError* EditorFixture::init() {
  return connector->init();
}

}  // namespace zun::test
