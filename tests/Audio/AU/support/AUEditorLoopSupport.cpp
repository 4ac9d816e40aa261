#include "AUEditorLoopSupport.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "CAppData.h"
#include "CApplication.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "support/ViewPaintSupport.h"
#include "support/ViewTestSupport.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun::test {

AudioComponent registeredComponent() {
  static AudioComponent c = [] {
    void* library = dlopen(ZUN_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
    auto factory = library ? reinterpret_cast<AudioComponentFactoryFunction>(
                                 dlsym(library, "CAudioWrapperAUFactory"))
                           : nullptr;
    if (!factory) return AudioComponent(nullptr);
    AudioComponentDescription desc{kAudioUnitType_Effect, 0x53677764 /* 'Sgwd' */,
                                   0x54626D6B /* 'Tbmk' */, 0, 0};
    return AudioComponentRegister(&desc, nullptr, 0x010F00, factory);
  }();
  return c;
}

OSStatus silentInput(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* io) {
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b)
    for (UInt32 i = 0; i < frames; ++i) static_cast<float*>(io->mBuffers[b].mData)[i] = 0.0f;
  return noErr;
}

// The editor's copy of the framework needs the product's shared description too: the
// descriptions it receives name their value converters there.
bool ensureEditorEnvironment() {
  static const bool done = [] {
    ensureTypes();
    static std::string scratch;
    std::string pattern = (std::filesystem::temp_directory_path() / "zunauloopXXXXXX").string();
    if (::mkdtemp(pattern.data())) scratch = pattern;
    std::atexit([] {
      std::error_code ignored;
      if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
    });
    ::setenv("ZUN_USER_LIBRARY_DIR", (scratch + "/Library").c_str(), 1);
    CAppData::startup(CString("Tembrik"), CString("Audio Plug-Ins"), CString("Surgewinder"));
    CEmbeddedResources::index(g_zunEmbeddedResources);
    if (CError* e = CObject::sharedObject()->loadXMLData(CString("SharedData.xml"), true)) {
      CError::print(e);
      CError::free(e);
      return false;
    }
    return true;
  }();
  return done;
}

EditorLoop::EditorLoop() {
  ready = ensureEditorEnvironment();
  status = AudioComponentInstanceNew(registeredComponent(), &unit);
  if (status) return;
  AudioStreamBasicDescription f{};
  f.mSampleRate = kLoopRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  f.mBytesPerPacket = f.mBytesPerFrame = 4;
  f.mFramesPerPacket = 1;
  f.mChannelsPerFrame = 2;
  f.mBitsPerChannel = 32;
  AURenderCallbackStruct cb{silentInput, nullptr};
  status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0, &f, sizeof f);
  if (!status)
    status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output, 0, &f, sizeof f);
  if (!status)
    status = AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb,
                                  sizeof cb);
  if (!status) status = AudioUnitInitialize(unit);
  if (status) return;

  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError::free(root->setAttrPointer(CString("AudioUnitVarPtr"), &unit, true));
  // The editor's objects live under an event bridge, which takes children only before
  // its own initialisation runs.
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(add(ui, "audio:interface-client-connector-au", "connector", {}));
  client = dynamic_cast<CAudioInterfaceClient*>(add(ui, "audio:interface-client", "client", {{"client-connector", "^.connector"}}));
}

EditorLoop::~EditorLoop() {
  if (root) root->destroy();
  if (unit) {
    AudioUnitUninitialize(unit);
    AudioComponentInstanceDispose(unit);
  }
}

CObject* EditorLoop::add(CObject* parent, const char* type, const char* name,
                         std::vector<std::pair<const char*, const char*>> attrs,
                         const std::function<void(CObject*)>& children) {
  CObject* child = nullptr;
  CError* e = parent->addChild(&child, CString(type), CString(name), false);
  for (const auto& [key, value] : attrs)
    if (!e) e = child->setAttr(CString(key), CString(value), false);
  if (!e) e = child->init();
  if (!e) e = child->initAttrs();
  if (!e && children) children(child);
  if (!e) e = child->initChilds();
  if (e) {
    CError::print(e);
    CError::free(e);
    ADD_FAILURE() << "could not build " << name;
    return nullptr;
  }
  return child;
}

CWindowSharedData* EditorLoop::addEditorBase(std::initializer_list<const char*> colours) {
  CObject* ui = root ? root->findChild(CString("ui")) : nullptr;
  if (!ui) return nullptr;
  auto* data = dynamic_cast<CWindowSharedData*>(add(ui, "ui:window-shared-data", "window-shared-data", {}));
  add(ui, "ui:global-settings", "global-settings",
      {{"drag-precision", "1"}, {"mouse-wheel-precision", "0"}, {"shift-key-precision", "0"}});
  add(ui, "ui:param-bridge", "bridge", {{"interface-client", "ui.client"}, {"param", kOutputGain}});
  // Root views take their colours from here.
  addPalette(ui, colours);
  return data;
}

std::string EditorLoop::cycle(CAudioInterfaceClientConnectorAU* through) {
  float left[kLoopSlice], right[kLoopSlice];
  alignas(AudioBufferList) unsigned char listMemory[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
  auto* list = reinterpret_cast<AudioBufferList*>(listMemory);
  list->mNumberBuffers = 2;
  list->mBuffers[0] = AudioBuffer{1, kLoopSlice * 4, left};
  list->mBuffers[1] = AudioBuffer{1, kLoopSlice * 4, right};
  AudioTimeStamp ts{};
  ts.mSampleTime = sampleTime;
  ts.mFlags = kAudioTimeStampSampleTimeValid;
  AudioUnitRenderActionFlags flags = 0;
  EXPECT_EQ(AudioUnitRender(unit, &flags, &ts, 0, kLoopSlice, list), noErr);
  sampleTime += kLoopSlice;
  return takeMessage((through ? through : connector)->onTimer());
}

float EditorLoop::hostGain() {
  return hostParam(kOutputGainHostId);
}

float EditorLoop::hostParam(AudioUnitParameterID id) {
  AudioUnitParameterValue v = -1;
  EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v), noErr);
  return v;
}

ProductEditor::ProductEditor(EditorLoop& l) : loop(l) {
  // The product's own description, whatever another test embedded under its name.
  CEmbeddedResources::index(g_zunEmbeddedResources);
  CFRunLoopGetMain();
  previous = CApplication::instance();
  CApplication::setInstance(poolNew<CApplication>());
  view = CAudioWrapperAUView_k4tzrw0e::alloc();
  opened = view->initZunAU(loop.unit) == YES;
  root = view->UIRoot;
  connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(find("ui.client-connector"));
}

ProductEditor::~ProductEditor() {
  objc_release(view);
  CRunLoop::current()->runPending();
  poolDelete(CApplication::instance());
  CApplication::setInstance(previous);
}

CObject* ProductEditor::find(const std::string& path) const {
  return root ? root->findObject(CString(path.c_str())) : nullptr;
}

std::string ProductEditor::settle(int cycles) {
  std::string errors;
  for (int i = 0; i < cycles; ++i) {
    errors += loop.cycle(connector);
    CRunLoop::current()->runPending();
  }
  return errors;
}

std::string brokenDescriptionLine(const std::string& log) {
  for (const char* line : {"Target object not found", "NULL pointer usage detected!", "Range not found",
                           "Color not found", "WRONG COLOR INDEX", "does not exist"})
    if (log.find(line) != std::string::npos) return line;
  return "";
}

std::string sendEvent(CObject* o, const char* event, std::vector<std::pair<const char*, const char*>> data) {
  if (!o) return "no object";
  CAttrMap map;
  for (const auto& [k, v] : data) map.findOrInsert(CString(k))->value.setFromString(CString(v));
  std::string text = takeMessage(o->runEvent(CString(event), map));
  CRunLoop::current()->runPending();
  return text;
}

}  // namespace zun::test
