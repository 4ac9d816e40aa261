// The editor's size as a host sees it, end to end: the user's "ui-scale" in the component's
// local store, the window geometry property of an instance opened through the entry
// points, and the view the component's own factory makes with the real description, shown
// at a backing scale. Points follow the scale term of the property; pixels follow the
// backing scale on top.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "AUCocoaUIView.h"
#include "AudioComponent.h"
#include "CFString.h"
#include "CRunLoop.h"
#include "ObjCRuntime.h"
#include "ScratchFolder.h"

// Named for the file: the unity builds compile it with the other tests of its folder.
namespace au_window_scale_test {

constexpr double kRate = 48000.0;
constexpr AudioUnitPropertyID kWindowGeometry = 64002;

// The component's stores go to a scratch folder, set before anything loads the component
// (unless another part of the program set one first).
[[maybe_unused]] const bool kScratchSet = [] {
  const std::string& path = zun::test::processScratchFolder("zunauscale").path();
  if (!path.empty()) ::setenv("ZUN_USER_LIBRARY_DIR", (path + "/Library").c_str(), 0);
  return true;
}();

void* component() {
  static void* handle = dlopen(ZUN_COMPONENT_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

template <typename F>
F symbol(const char* name) {
  return component() ? reinterpret_cast<F>(dlsym(component(), name)) : nullptr;
}

AudioComponent registered() {
  static AudioComponent c = [] {
    auto factory = symbol<AudioComponentFactoryFunction>("CAudioWrapperAUFactory");
    if (!factory) return AudioComponent(nullptr);
    AudioComponentDescription desc{kAudioUnitType_Effect, 0x53677764 /* 'Sgwd' */,
                                   0x54626D6B /* 'Tbmk' */, 0, 0};
    return AudioComponentRegister(&desc, nullptr, 0x010F00, factory);
  }();
  return c;
}

// The user's scale, written as the settings window writes it: an item of the component's
// local store (2), "" for none.
void setUIScale(const char* value) {
  auto write = symbol<int (*)(int, const char*, const char*)>("zunWriteString");
  ASSERT_NE(write, nullptr);
  ASSERT_EQ(write(2, "ui-scale", value), 1);
}

// An initialised 48 kHz stereo instance and the view its editor factory makes.
struct HostedEditor {
  explicit HostedEditor(double backingScale) {
    status = AudioComponentInstanceNew(registered(), &unit);
    if (status) return;
    AudioStreamBasicDescription f{};
    f.mSampleRate = kRate;
    f.mFormatID = kAudioFormatLinearPCM;
    f.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    f.mBytesPerPacket = f.mBytesPerFrame = 4;
    f.mFramesPerPacket = 1;
    f.mChannelsPerFrame = 2;
    f.mBitsPerChannel = 32;
    for (AudioUnitScope scope : {kAudioUnitScope_Input, kAudioUnitScope_Output})
      if (!status) status = AudioUnitSetProperty(unit, kAudioUnitProperty_StreamFormat, scope, 0, &f, sizeof f);
    if (!status) status = AudioUnitInitialize(unit);
    if (status) return;
    UInt32 size = sizeof geometry;
    geometryStatus = AudioUnitGetProperty(unit, kWindowGeometry, kAudioUnitScope_Global, 0, geometry, &size);
    geometrySize = size;
    openView(backingScale);
  }
  ~HostedEditor() {
    if (view) objc_release(view);
    if (factory) objc_release(factory);
    if (unit) {
      AudioUnitUninitialize(unit);
      AudioComponentInstanceDispose(unit);
    }
  }

  // The class the Cocoa view property names, found with the component's class lookup.
  void openView(double backingScale) {
    AudioUnitCocoaViewInfo info{};
    UInt32 size = sizeof info;
    if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
      return;
    char name[256] = "";
    CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof name, kCFStringEncodingUTF8);
    if (info.mCocoaAUViewClass[0]) CFRelease(info.mCocoaAUViewClass[0]);
    if (info.mCocoaAUViewBundleLocation) CFRelease(info.mCocoaAUViewBundleLocation);
    auto lookUp = symbol<decltype(&objc_lookUpClass)>("objc_lookUpClass");
    auto create = symbol<decltype(&class_createInstance)>("class_createInstance");
    auto getMain = symbol<decltype(&CFRunLoopGetMain)>("CFRunLoopGetMain");
    if (!lookUp || !create || !getMain) return;
    Class cls = lookUp(name);
    if (!cls) return;
    getMain();
    factory = static_cast<AUCocoaUIBase*>(create(cls, 0));
    if (!factory) return;
    // The size a host offers is not the one the editor takes.
    view = factory->uiViewForAudioUnit(unit, NSSize{300, 200});
    if (!view) return;
    view->setBackingScale(backingScale);
    view->setNeedsDisplay(YES);
    view->displayIfNeeded();
  }

  AudioUnit unit = nullptr;
  OSStatus status = noErr;
  int32_t geometry[3] = {};
  OSStatus geometryStatus = -1;
  UInt32 geometrySize = 0;
  AUCocoaUIBase* factory = nullptr;
  NSView* view = nullptr;
};

TEST(AUWindowScale, TheUsersScaleSizesTheEditorThroughTheGeometryProperty) {
  ASSERT_NE(component(), nullptr) << dlerror();
  ASSERT_NE(registered(), nullptr);
  struct Case {
    const char* uiScale;
    double backingScale;
    int32_t width, height, scaleTerm;  // points, and the property's scale term
    int64_t pixelsWide, pixelsHigh;
  } cases[] = {
      {"1.0", 1.0, 530, 358, 1000000, 530, 358},
      {"1.5", 1.0, 795, 537, 1500000, 795, 537},
      {"1.0", 2.0, 530, 358, 1000000, 1060, 716},
      {"1.5", 2.0, 795, 537, 1500000, 1590, 1074},
      // Not a number: scale 1.
      {"large", 1.0, 530, 358, 1000000, 530, 358},
      // Rounded half away from zero: 358 x 1.25 = 447.5.
      {"1.25", 1.0, 663, 448, 1250000, 663, 448},
      // Outside 0.5..4 the scale is 1, for the property and the view alike; the ends open.
      {"0", 1.0, 530, 358, 1000000, 530, 358},
      {"-1", 1.0, 530, 358, 1000000, 530, 358},
      {"0.1", 2.0, 530, 358, 1000000, 1060, 716},
      {"1e-300", 1.0, 530, 358, 1000000, 530, 358},
      {"1e30", 1.0, 530, 358, 1000000, 530, 358},
      {"abc", 1.0, 530, 358, 1000000, 530, 358},
      {"20", 1.0, 530, 358, 1000000, 530, 358},
      {"nan", 1.0, 530, 358, 1000000, 530, 358},
      {"0.5", 1.0, 265, 179, 500000, 265, 179},
      {"0.5", 2.0, 265, 179, 500000, 530, 358},
      {"4", 1.0, 2120, 1432, 4000000, 2120, 1432},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("ui-scale ") + c.uiScale + ", backing scale " + std::to_string(c.backingScale));
    setUIScale(c.uiScale);
    HostedEditor editor(c.backingScale);
    ASSERT_EQ(editor.status, noErr);
    ASSERT_EQ(editor.geometryStatus, noErr);
    ASSERT_EQ(editor.geometrySize, 12u);
    EXPECT_EQ(editor.geometry[0], c.width);
    EXPECT_EQ(editor.geometry[1], c.height);
    EXPECT_EQ(editor.geometry[2], c.scaleTerm);
    ASSERT_NE(editor.view, nullptr);
    const NSRect frame = editor.view->frame();
    EXPECT_EQ(std::lround(frame.size.width), c.width);
    EXPECT_EQ(std::lround(frame.size.height), c.height);
    EXPECT_EQ(editor.view->pixelsWide(), c.pixelsWide);
    EXPECT_EQ(editor.view->pixelsHigh(), c.pixelsHigh);
  }
  setUIScale("1.0");
}

}  // namespace au_window_scale_test
