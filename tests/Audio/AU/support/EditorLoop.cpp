#include "support/EditorLoop.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "CAppData.h"
#include "CResourceReader.h"

extern const zun::CEmbeddedResource g_zunEmbeddedResources[];

namespace zun {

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

OSStatus silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                 AudioBufferList* io) {
  for (UInt32 b = 0; b < io->mNumberBuffers; ++b)
    for (UInt32 i = 0; i < frames; ++i) static_cast<float*>(io->mBuffers[b].mData)[i] = 0.0f;
  return noErr;
}

// The editor's copy of the framework needs the product's shared description too: the
// descriptions it receives name their value converters there. App-data stores go to a
// scratch folder.
bool ensureEditorEnvironment() {
  static const bool done = [] {
    test::ensureTypes();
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


}  // namespace zun
