#pragma once

// Fixtures of the transport tests: a small unit that serves the custom properties
// through an audio-side connector (and a fixed window geometry), an audio end that
// records what it runs, an open instance of the unit, and an editor's end of it.

#include <cstdint>
#include <string>
#include <vector>

#include "AUEffectBase.h"
#include "AudioComponent.h"
#include "CAudioInterfaceBaseConnectorAU.h"
#include "CAudioInterfaceClientConnectorAU.h"
#include "CLog.h"
#include "CObject.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "TestText.h"

namespace zun::test {


// The log lines of this program's framework while it lives.
class CapturedLog : public CConsole {
public:
  CapturedLog() { CConsole::setCurrent(this); }
  ~CapturedLog() override { CConsole::setCurrent(nullptr); }
  void clear() override { text.clear(); }
  void writeLine(const char* line) override { text += std::string(line) + "\n"; }
  bool has(const std::string& part) const { return text.find(part) != std::string::npos; }
  std::string text;
};
CByteBuffer message(const char* name, uint32_t field);
void ensureTypes();

// Records the names of the messages it runs and their senders; answers
// "request-sample-rate" with "update-sample-rate" (48000) to the asking client and
// refuses "listen-viz".
class AudioEnd : public CObject, public CParamMessageEndpoint {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  std::vector<std::string> seen;
  std::vector<uint32_t> senders;
  CParamInterfaceBaseConnector* replyTo = nullptr;
  // Answers with 48 kHz, one channel.
  CError* onRequestSampleRate();
  // Refuses every listen.
  CError* onListenViz();
};

// An editor end: records the sample rates it is told.
class EditorEnd : public CObject, public CParamMessageEndpoint {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  std::vector<double> rates;
  CError* onUpdateSampleRate();
};

// The unit: custom properties go to connector(); 64002 answers geometry().
class TransportUnit : public AUEffectBase {
public:
  explicit TransportUnit(AudioComponentInstance instance);
  OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                           UInt32& size, bool& writable) override;
  OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       void* data) override;
  OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                       const void* data, UInt32 size) override;

  static CAudioInterfaceBaseConnectorAU*& connector();
  static int32_t* geometry();         // {width, height, scale x 1e6}
  static OSStatus& clientIdStatus();  // a non-zero status makes 64000 fail
};

// One unit and its audio side; the connector knows the unit.
struct TransportFixture {
  CObject* root = nullptr;
  CAudioInterfaceBaseConnectorAU* base = nullptr;
  AudioEnd* audio = nullptr;
  AudioUnit unit = nullptr;

  TransportFixture();
  ~TransportFixture();

  OSStatus get(AudioUnitPropertyID id, AudioUnitElement element, void* data, UInt32& size);
  OSStatus set(AudioUnitPropertyID id, AudioUnitElement element, const void* data, UInt32 size);
  // A new client id from property 64000 (-1 on failure).
  int32_t takeClientId();
  // Queues a message for a client the way the audio side sends updates.
  void queue(uint32_t client, std::vector<uint8_t> bytes);
};

// An editor root with the unit's handle and one client connector under it.
struct EditorFixture {
  explicit EditorFixture(AudioUnit unit, bool withVar = true);
  ~EditorFixture();
  CError* init();

  AudioUnit handle;
  CObject* root = nullptr;
  CAudioInterfaceClientConnectorAU* connector = nullptr;
  EditorEnd* end = nullptr;
};

}  // namespace zun::test
