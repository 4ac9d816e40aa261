#include "EditorLoop.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "CAppData.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CResourceReader.h"
#include "CRunLoop.h"
#include "ClockNsec.h"
#include "CZunMemAllocator.h"
#include "ScratchFolder.h"
#include "TestText.h"
#include "TestTree.h"
#include "support/AUTransportSupport.h"
#include "palette/PaletteSupport.h"
#include "support/ViewPaintSupport.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];
extern const zun::CEmbeddedResource g_zunUIViewTestResources[];

namespace zun::test {

AudioComponent registered() {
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

bool shareLocalItem(const char* name) {
  if (!registered()) return false;
  void* library = dlopen(ZUN_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!library) return false;
  // The component's own store (its harness function), so that its strings come from its
  // own pools; store 2 is the local one.
  using WriteString = int (*)(int store, const char* name, const char* value);
  auto write = reinterpret_cast<WriteString>(dlsym(library, "zunWriteString"));
  bool written = false;
  if (write) {
    const std::string value = str(CAppData::readString(CAppData::local(), CString(name), CString()));
    written = write(2, name, value.c_str()) == 1;
  }
  dlclose(library);
  return written;
}

OSStatus silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                 AudioBufferList* io) {
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b)
    for (UInt32 i = 0; i < frames; ++i) static_cast<float*>(io->mBuffers[b].mData)[i] = 0.0f;
  return noErr;
}

bool ensureEditorEnvironment() {
  static const bool done = [] {
    test::ensureTypes();
    useScratchLibrary("zunauloop");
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
  status = AudioComponentInstanceNew(registered(), &unit);
  if (status) return;
  AudioStreamBasicDescription f{};
  f.mSampleRate = kRate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFormatFlags =
      kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
  f.mBytesPerPacket = f.mBytesPerFrame = 4;
  f.mFramesPerPacket = 1;
  f.mChannelsPerFrame = 2;
  f.mBitsPerChannel = 32;
  AURenderCallbackStruct cb{silence, nullptr};
  status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Input, 0,
                                &f, sizeof f);
  if (!status)
    status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, kAudioUnitScope_Output,
                                  0, &f, sizeof f);
  if (!status)
    status = AudioUnitSetProperty(unit, kAudioUnitProperty_SetRenderCallback,
                                  kAudioUnitScope_Input, 0, &cb, sizeof cb);
  if (!status) status = AudioUnitInitialize(unit);
  if (status) return;

  root = poolNew<CObject>(poolNew<CNotifyServer>());
  CError::free(root->setAttrPointer(CString("AudioUnitVarPtr"), &unit, true));
  // The editor's objects live under an event bridge, which takes children only before
  // its own initialisation runs.
  CObject* ui = nullptr;
  CError::free(root->addChild(&ui, CString("ui:ui-event-bridge"), CString("ui"), false));
  connector = dynamic_cast<CAudioInterfaceClientConnectorAU*>(
      add(ui, "audio:interface-client-connector-au", "connector", {}));
  client = dynamic_cast<CAudioInterfaceClient*>(
      add(ui, "audio:interface-client", "client", {{"client-connector", "^.connector"}}));
}
EditorLoop::~EditorLoop() {
  if (root) root->destroy();
  if (setsMainLoop) SetMainEventLoop(nullptr);
  if (unit) {
    AudioUnitUninitialize(unit);
    AudioComponentInstanceDispose(unit);
  }
}

CObject* EditorLoop::add(CObject* parent, const char* type, const char* name,
                        std::vector<std::pair<const char*, const char*>> attrs,
                        const std::function<void(CObject*)>& children) {
  CChildWay way;
  way.beforeChilds = children;
  std::string error;
  CObject* child = makeChild(parent, type, name, attrs, &error, way);
  if (error.empty()) return child;
  ADD_FAILURE() << "could not build " << name << ": " << error;
  return nullptr;
}

CWindowSharedData* EditorLoop::addEditorBase(std::initializer_list<const char*> colours) {
  CObject* ui = root ? root->findChild(CString("ui")) : nullptr;
  if (!ui) return nullptr;
  auto* data = dynamic_cast<CWindowSharedData*>(add(ui, "ui:window-shared-data", "window-shared-data", {}));
  add(ui, "ui:global-settings", "global-settings",
      {{"drag-precision", "1"}, {"mouse-wheel-precision", "0"}, {"shift-key-precision", "0"}});
  add(ui, "ui:param-bridge", "bridge", {{"interface-client", "ui.client"}, {"param", kGain}});
  // Root views take their colours from here.
  test::addPalette(ui, colours);
  return data;
}

std::string EditorLoop::cycle(CAudioInterfaceClientConnectorAU* through) {
  float left[kSlice], right[kSlice];
  alignas(
      AudioBufferList) unsigned char listMemory[sizeof(AudioBufferList) + sizeof(AudioBuffer)];
  auto* list = reinterpret_cast<AudioBufferList*>(listMemory);
  list->mNumberBuffers = 2;
  list->mBuffers[0] = AudioBuffer{1, kSlice * 4, left};
  list->mBuffers[1] = AudioBuffer{1, kSlice * 4, right};
  AudioTimeStamp ts{};
  ts.mSampleTime = sampleTime;
  ts.mFlags = kAudioTimeStampSampleTimeValid;
  // A host renders on a thread of its own and gives the editor's and its own parameter
  // changes on its main thread: the block is rendered on a thread made for it, so this
  // thread (the editor's, the test's) is never the one the component takes for the
  // render thread. The join orders the block before what follows here.
  OSStatus rendered = -1;
  std::thread render([&] {
    AudioUnitRenderActionFlags flags = 0;
    rendered = AudioUnitRender(unit, &flags, &ts, 0, kSlice, list);
  });
  render.join();
  EXPECT_EQ(rendered, noErr);
  sampleTime += kSlice;
  if (captured) captured->insert(captured->end(), left, left + kSlice);
  CError* e = (through ? through : connector)->onTimer();
  std::string text = e ? test::str(*e->lines()[0]) : std::string();
  CError::free(e);
  return text;
}

float EditorLoop::hostParam(AudioUnitParameterID id) {
  AudioUnitParameterValue v = -1;
  EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v), noErr);
  return v;
}

// A drum-like input: a decaying 110 Hz thump every 0.25 s, both channels alike.
OSStatus drums(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32, UInt32 frames,
               AudioBufferList* io) {
  for (UInt32 i = 0; i < frames; ++i) {
    const double t = std::fmod((ts->mSampleTime + i) / kRate, 0.25);
    const float v = float(0.8 * std::exp(-t * 30.0) * std::sin(2.0 * M_PI * 110.0 * t));
    for (UInt32 b = 0; b < io->mNumberBuffers; ++b) static_cast<float*>(io->mBuffers[b].mData)[i] = v;
  }
  return noErr;
}


CVizExchange* addMeterExchange(EditorLoop& loop, CObject* ui) {
  const UInt32 offline = 1;
  EXPECT_EQ(AudioUnitSetProperty(loop.unit, kAudioUnitProperty_OfflineRender, kAudioUnitScope_Global, 0, &offline,
                                 sizeof offline),
            noErr);
  // The exchange is set up as the product's description sets it up, with its frame rate
  // and its timer (whose template comes from the view tests' descriptions): without a
  // frame rate a listener counts as inactive after one tick without records, and a graph's
  // history is cleared on each.
  CEmbeddedResources::index(g_zunUIViewTestResources);
  // Timers are made on the main event loop.
  SetMainEventLoop(CRunLoop::current());
  loop.setsMainLoop = true;
  EXPECT_EQ(test::takeMessage(loop.root->loadXMLData(CString("Timers.xml"), false)), "");
  return dynamic_cast<CVizExchange*>(loop.add(ui, "ui:viz-exchange", "viz-exchange",
                                              {{"interface-client", "ui.client"}, {"fps", "40"},
                                               {"inactive-timeout", "1.0"}, {"timer-tag", "ui:update-timer"}}));
}

void useInput(EditorLoop& loop, AURenderCallback input) {
  AURenderCallbackStruct cb{input, nullptr};
  EXPECT_EQ(AudioUnitSetProperty(loop.unit, kAudioUnitProperty_SetRenderCallback, kAudioUnitScope_Input, 0, &cb,
                                 sizeof cb),
            noErr);
}

// Render blocks, each with a tick of the exchange and of the editor's poll; the test clock
// moves on by the block.
void renderBlocks(EditorLoop& loop, CVizExchange* exchange, int blocks) {
  for (int i = 0; i < blocks; ++i) {
    EXPECT_EQ(test::takeMessage(exchange->onTimer()), "");
    EXPECT_EQ(loop.cycle(), "");
    clock_nsec_override_advance(kSlice / kRate);
    CRunLoop::current()->runPending();
  }
}

// The output meter of the real component reaches a stereo level meter and a level graph of

}  // namespace zun::test
