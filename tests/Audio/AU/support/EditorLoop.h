#pragma once

// The real component and an editor in one process, joined only through the AudioUnit calls:
// the component opened with dlopen and registered under its description, an instance
// opened and initialised through the host calls, and an editor root that holds its handle
// as the view factory hands it over. The editor objects live in the test's own copy of the
// framework; the messages cross to the component's copy as bytes only.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CError.h"
#include "CNotifyServer.h"
#include "CWindowSharedData.h"
#include "CZunMemAllocator.h"
#include "support/AUTransportSupport.h"
#include "support/ViewTestSupport.h"

namespace zun {

// The component's registration (null when it cannot be loaded).
AudioComponent registered();

// A render input of silence.
OSStatus silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                 AudioBufferList* io);
// The editor's side of the process: types, the product's shared description, app-data
// stores in a scratch folder; false when the shared description does not load.
bool ensureEditorEnvironment();

// One open, initialised instance (48 kHz stereo) and an editor root holding its handle as
// the view factory hands it over, with the AudioUnit connector and an interface client.
struct EditorLoop {
  static constexpr double kRate = 48000.0;
  static constexpr UInt32 kSlice = 256;
  // The output gain, and its host parameter in the first channel group.
  static constexpr const char* kGain = "plugin.modMain.modOutGain.gain";
  static constexpr AudioUnitParameterID kGainHostId = 7;

  EditorLoop() {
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
  ~EditorLoop() {
    if (root) root->destroy();
    if (unit) {
      AudioUnitUninitialize(unit);
      AudioComponentInstanceDispose(unit);
    }
  }

  // children, when given, adds the object's own children before they initialise.
  CObject* add(CObject* parent, const char* type, const char* name,
               std::vector<std::pair<const char*, const char*>> attrs,
               const std::function<void(CObject*)>& children = {}) {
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

  // The editor's shared data, its settings (drag step 0.05 x 0.02 = 0.001 a point), a bridge
  // "ui.bridge" to the output gain and a palette of the given colours; the shared data, or
  // null when something failed.
  CWindowSharedData* addEditorBase(std::initializer_list<const char*> colours) {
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

  // One render block and one tick of the editor's poll; the poll's error as text.
  std::string cycle() {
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
    AudioUnitRenderActionFlags flags = 0;
    EXPECT_EQ(AudioUnitRender(unit, &flags, &ts, 0, kSlice, list), noErr);
    sampleTime += kSlice;
    CError* e = connector->onTimer();
    std::string text = e ? test::str(*e->lines()[0]) : std::string();
    CError::free(e);
    return text;
  }

  float hostGain() { return hostParam(kGainHostId); }
  float hostParam(AudioUnitParameterID id) {
    AudioUnitParameterValue v = -1;
    EXPECT_EQ(AudioUnitGetParameter(unit, id, kAudioUnitScope_Global, 0, &v), noErr);
    return v;
  }

  AudioUnit unit = nullptr;
  bool ready = false;
  OSStatus status = noErr;
  double sampleTime = 0;
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
};


}  // namespace zun
