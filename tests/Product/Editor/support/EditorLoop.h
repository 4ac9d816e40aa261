#pragma once

// An editor and the real plug-in in one process, joined only through the AudioUnit calls:
// the component is opened with dlopen and driven by the host calls (factory, open,
// properties, parameters, render, close), and an editor tree built here talks to it over
// the custom properties. The editor objects live in the test's own copy of the framework;
// the messages cross to the component's copy as bytes only.

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AudioComponent.h"
#include "CAudioInterfaceClient.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CVizExchange.h"
#include "CWindowSharedData.h"

namespace zun::test {

inline constexpr double kRate = 48000.0;
inline constexpr UInt32 kSlice = 256;
inline constexpr const char* kGain = "plugin.modMain.modOutGain.gain";
// The host parameter of the output gain of the first channel group.
inline constexpr AudioUnitParameterID kGainHostId = 7;
// The transient gain and the sustain gain of the first channel group, and theirs.
inline constexpr const char* kWind = "plugin.modMain.modSurgewinder.surgewind";
inline constexpr AudioUnitParameterID kWindHostId = 5;
inline constexpr const char* kSustain = "plugin.modMain.modSurgewinder.susgain";
inline constexpr AudioUnitParameterID kSustainHostId = 6;
// The output meter's records, by the full name of its process.
inline constexpr const char* kOutMeter = "plugin.modMain.modMeterOut";

// The component, opened and registered once.
AudioComponent registered();

// Input callbacks: silence, and a drum-like input (a decaying 110 Hz thump every 0.25 s,
// both channels alike).
OSStatus silence(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp*, UInt32, UInt32 frames,
                 AudioBufferList* io);
OSStatus drums(void*, AudioUnitRenderActionFlags*, const AudioTimeStamp* ts, UInt32, UInt32 frames,
               AudioBufferList* io);

// The editor's copy of the framework needs the product's shared description too: the
// descriptions it receives name their value converters there. App-data stores go to a
// scratch folder. False when the shared description failed.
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

  // One render block and one tick of the editor's poll; the poll's error as text.
  std::string cycle(CAudioInterfaceClientConnectorAU* through = nullptr);

  float hostGain() { return hostParam(kGainHostId); }
  float hostParam(AudioUnitParameterID id);

  // When set, each cycle appends the left channel it rendered here.
  std::vector<float>* captured = nullptr;

  AudioUnit unit = nullptr;
  bool ready = false;
  OSStatus status = noErr;
  double sampleTime = 0;
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
  // The main event loop was set for this loop's timers, and is unset when it goes.
  bool setsMainLoop = false;
};

// Renders offline from here on, so a graph that takes a meter in is built in the render call
// rather than on the shared builder thread whenever that gets to it, and adds the editor's
// visualisation exchange (ticked by hand).
CVizExchange* addMeterExchange(EditorLoop& loop, CObject* ui);

void useInput(EditorLoop& loop, AURenderCallback input);

// A host process holds one copy of the framework and so one local app-data store, which the
// editor and the audio side share; here the component keeps a store of its own. Hands the
// string item the editor's local store holds under name to the component's store, whose
// listeners then hear of it as they would of the editor's write. False when the component
// does not export what that takes or the store did not take it.
bool shareLocalItem(const char* name);

// Render blocks, each with a tick of the exchange and of the editor's poll; the test clock
// moves on by the block.
void renderBlocks(EditorLoop& loop, CVizExchange* exchange, int blocks);

}  // namespace zun::test
