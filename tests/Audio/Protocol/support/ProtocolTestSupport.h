#pragma once

// Fixtures of the protocol tests: an audio-side and an editor-side end that record the
// messages they run, joined by the loopback transport inside one object tree.

#include <cstdint>
#include <string>
#include <vector>

#include "CObject.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessage.h"
#include "CParamMessageEndpoint.h"
#include "TestText.h"

namespace zun::test {

// Registers the system's types and the test ends once.
void ensureProtocolTypes();

// An end that records the name and the raw fields of each message it runs. The audio
// end answers "request-sample-rate" with "update-sample-rate" to the asking client.
class RecordingEnd : public CObject, public CParamMessageEndpoint {
public:
  static CObject* createAudio();
  static CObject* createEditor();
  static void registerAudio(CClassInfo* info);
  static void registerEditor(CClassInfo* info);

  struct Seen {
    std::string name;
    std::vector<uint8_t> fields;
  };
  std::vector<Seen> seen;
  CParamInterfaceBaseConnector* replyTo = nullptr;
  uint32_t lastSender = kParamAllClients;

  CError* record(const char* name);
  // The editor end records what it is told.
  CError* onUpdateSampleRate();
  CError* onUpdateParam();
  // The audio end refuses a listen id of another client, like the audio side does, and
  // answers a sample-rate request with 48 kHz.
  CError* onListenViz();
  CError* onRequestSampleRate();
};

struct LoopbackFixture {
  CObject* root = nullptr;
  CObject* ui = nullptr;  // the editors' event bridge
  CParamInterfaceLoopbackBase* base = nullptr;
  RecordingEnd* audio = nullptr;

  LoopbackFixture();
  ~LoopbackFixture();
  // A new editor end with its own connector (connected to base).
  struct Editor {
    CParamInterfaceLoopbackClient* connector;
    RecordingEnd* end;
  };
  Editor addEditor(const char* name);
};

}  // namespace zun::test
