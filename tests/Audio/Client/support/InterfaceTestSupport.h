#pragma once

// Fixtures of the editor-side tests: an audio end that records every request it gets,
// an editor client joined to it by the loopback transport, an observer of the client's
// events, and listeners that record what the client hands them.

#include <cstdint>
#include <string>
#include <vector>

#include "CAudioInterfaceClient.h"
#include "CAudioParamChange.h"
#include "CAudioPreset.h"
#include "CAudioVizData.h"
#include "CObject.h"
#include "CParamInterfaceLoopback.h"
#include "CParamMessageEndpoint.h"
#include "TestText.h"

namespace zun::test {


// Little-endian bytes written field by field, independently of the message builder.
class Bytes {
public:
  Bytes& u32(uint32_t v);
  Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
  Bytes& f64(double v);
  Bytes& str(const std::string& s);
  Bytes& raw(const std::vector<uint8_t>& b);
  Bytes& raw(const CByteBuffer& b) { return raw(bytesOf(b)); }
  const std::vector<uint8_t>& get() const { return m_bytes; }
  CByteBuffer buffer() const;

private:
  std::vector<uint8_t> m_bytes;
};

// The audio end: records the name and the raw fields of every request.
class RequestRecorder : public CObject, public CParamMessageEndpoint {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  struct Seen {
    std::string name;
    std::vector<uint8_t> fields;
  };
  std::vector<Seen> seen;
  CError* record(const char* name);
  // Records the I-th message of the catalogue.
  template <int I>
  CError* recordEntry();
  // The whole message as it came, name included.
  std::vector<uint8_t> whole(size_t i) const;
};

// Records the events the client sends.
class EventObserver : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
  std::vector<std::string> events;
  void watch(CObject* sender);
  // Records the I-th of the client's events.
  template <int I>
  void observe();
};

class RecordingParamListener : public CParamInterfaceParamListener {
public:
  CError* onUpdateParamInfo(CInputStream& in) override;
  void onUpdateParam(const CAudioParamChange& change) override;

  struct Change {
    uint32_t group, first;
    int32_t count;
    std::vector<double> values;
    const void* sender;
  };
  std::vector<std::string> calls;  // "info", "info-none", "param"
  std::vector<Change> changes;
  bool failInfo = false;
  uint32_t descriptionSize = 0;
};

class RecordingRegistryListener : public CParamInterfaceRegistryListener {
public:
  void onRegistryListen() override;
  void onUpdateRegistry(bool factory, const CString& registryId, const CStringList& names,
                        uint32_t currentProgram) override;
  CError* onRegistryPreset(uint32_t tag, const CAudioPreset& preset) override;
  CError* onRegistryBank(uint32_t tag, const CAudioPresetBank& bank) override;

  CAudioInterfaceClient* client = nullptr;
  uint32_t* idVariable = nullptr;
  uint32_t idSeenInListen = 0;
  std::vector<std::string> calls;
  std::vector<std::string> names;
  bool factory = false;
  std::string registryId;
  uint32_t program = 0;
  uint32_t tag = 0;
  CAudioPreset lastPreset;
  std::vector<std::string> lastBank;  // preset names of the last bank
};

// Rebuilds the records of every "viz-data" and keeps them with the body's time.
class RecordingVizProcessor : public CAudioInterfaceVizProcessor {
public:
  ~RecordingVizProcessor() override;
  void startViz() override { calls.push_back("start"); }
  void stopViz() override { calls.push_back("stop"); }
  void clearViz() override { calls.push_back("clear"); }
  CError* processVizData(CInputStream& in) override;
  CError* onExportSlotNames(CInputStream& in) override;

  struct Received {
    std::string name;
    CAudioVizData* record;
  };
  std::vector<std::string> calls;
  std::vector<double> bodyTimes;
  std::vector<Received> records;
  std::vector<std::pair<int32_t, std::string>> slotNames;
};

void ensureInterfaceTypes();

struct ClientFixture {
  CObject* root = nullptr;
  CObject* ui = nullptr;
  CParamInterfaceLoopbackBase* base = nullptr;
  RequestRecorder* audio = nullptr;
  CParamInterfaceLoopbackClient* connector = nullptr;
  CAudioInterfaceClient* client = nullptr;
  EventObserver* observer = nullptr;

  // An editor whose connector got client id clientId; groupNamesParam goes to the
  // client's attribute of that name.
  explicit ClientFixture(int32_t clientId = 0, const char* groupNamesParam = "",
                         const char* clientName = "client");
  ~ClientFixture();
  // Sends one update to the client and lets it run; the error of the batch.
  CError* deliver(const Bytes& message);
  // Runs one update and expects no error.
  void run(const Bytes& message);
  // Requests the client sent so far, by name.
  std::vector<std::string> requestNames() const;
};

}  // namespace zun::test
