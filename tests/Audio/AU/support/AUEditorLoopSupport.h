#pragma once

// An editor and the real plug-in in one process, joined only through the AudioUnit calls:
// the component is opened with dlopen and driven by the host calls (factory, open,
// properties, parameters, render, close). EditorLoop is one open instance with an editor
// root of this program's framework; ProductEditor opens the product's own description on
// it through the view factory, as a host does. The editor objects live in this
// executable's copy of the framework; the messages cross to the component's copy as bytes.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CAudioWrapperAUView.h"
#include "support/AUTransportSupport.h"

namespace zun {

class CApplication;
class CAudioInterfaceClient;
class CAudioInterfaceClientConnectorAU;
class CObject;
class CWindowSharedData;

namespace test {

constexpr double kLoopRate = 48000.0;
constexpr UInt32 kLoopSlice = 256;
constexpr const char* kOutputGain = "plugin.modMain.modOutGain.gain";
// The host parameter of the output gain of the first channel group.
constexpr AudioUnitParameterID kOutputGainHostId = 7;

// The product component, registered once (null when it cannot be loaded).
AudioComponent registeredComponent();
OSStatus silentInput(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                     AudioBufferList* io);
// This program's framework with the product's shared description, app-data stores in a
// scratch folder; false when the description did not load.
bool ensureEditorEnvironment();

// One open, initialised instance (48 kHz stereo) and an editor root holding its handle as
// the view factory hands it over, with the AudioUnit connector and an interface client.
struct EditorLoop {
  EditorLoop();
  ~EditorLoop();

  // children, when given, adds the object's own children before they initialise.
  CObject* add(CObject* parent, const char* type, const char* name,
               std::vector<std::pair<const char*, const char*>> attrs,
               const std::function<void(CObject*)>& children = {});
  // The editor's shared data, its settings (drag step 0.05 x 0.02 = 0.001 a point), a bridge
  // "ui.bridge" to the output gain and a palette of the given colours; the shared data, or
  // null when something failed.
  CWindowSharedData* addEditorBase(std::initializer_list<const char*> colours);
  // One render block and one tick of the editor's poll (through another connector when
  // given); the poll's error as text.
  std::string cycle(CAudioInterfaceClientConnectorAU* through = nullptr);
  float hostGain();
  float hostParam(AudioUnitParameterID id);

  AudioUnit unit = nullptr;
  bool ready = false;
  OSStatus status = noErr;
  double sampleTime = 0;
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
};

// The product's "UserInterface.xml" built by this program's view factory against the
// loop's instance, in an application of its own, with the log captured; released, and
// the previous application restored, on destruction.
struct ProductEditor {
  explicit ProductEditor(EditorLoop& loop);
  ~ProductEditor();
  // The object at a full path of the editor, or null.
  CObject* find(const std::string& path) const;
  // Render blocks and editor polls, with the run loop's pending work after each.
  std::string settle(int cycles = 4);

  EditorLoop& loop;
  CapturedLog console;
  CAudioWrapperAUView_k4tzrw0e* view = nullptr;
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  bool opened = false;

private:
  CApplication* previous = nullptr;
};

// The first log line of a broken description that the log holds, or "".
std::string brokenDescriptionLine(const std::string& log);

// An event with text data run on an object; the first error line or "".
std::string sendEvent(CObject* o, const char* event, std::vector<std::pair<const char*, const char*>> data = {});

}  // namespace test
}  // namespace zun
