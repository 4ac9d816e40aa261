#pragma once

// The plug-in instance as the tests drive it: the product's application set up once per
// process (its app-data stores in a temporary folder), a small host binding that records
// what the instance tells the host, and helpers to change the shared project object for
// one test.

#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CAudioParam.h"
#include "CAudioWrapper.h"
#include "CError.h"
#include "CObject.h"
#include "TestText.h"

namespace zuntest {

// Sets up the product's application once per process; false when that failed.
bool ensureApplication();

// The first line of an error record, which is freed (the shared text helper).
using zun::test::takeMessage;

std::string utf8(const zun::CString& s);

// The shared project object.
zun::CObject* project();

// Sets attributes of the shared project object (an empty value removes the attribute's
// text) and puts the old texts back when it goes.
class ProjectScope {
public:
  ProjectScope(std::initializer_list<std::pair<const char*, const char*>> attrs);
  ~ProjectScope();

private:
  std::vector<std::pair<std::string, std::string>> m_saved;
};

// A host binding that records the host calls of the instance.
class TestWrapper : public zun::CAudioWrapper {
public:
  struct Delivery {
    int32_t type;
    int32_t frame;
    int32_t blockPosition;
    double clock;
    uint32_t midi;  // data1 | data2 << 7 of a MIDI event
  };

  void hostParamValueChanged(uint32_t index) override { changed.push_back(index); }
  void onProgramChanged(const zun::CAudioParamRegistryUpdate*) override { ++programChanges; }
  void hostBeginGesture(uint32_t index) override { begun.push_back(index); }
  void hostEndGesture(uint32_t index) override { ended.push_back(index); }
  bool requestHostWindowSize(int32_t width, int32_t height) override {
    resizes.emplace_back(width, height);
    return true;
  }
  void onLatencyChanged() override {
    latencyThread = std::this_thread::get_id();
    ++latencyCalls;
    zun::CAudioWrapper::onLatencyChanged();
  }
  void onMidiEvent(const zun::CAudioWrapperEvent* e) override { record(e); }
  void onParamEvent(const zun::CAudioWrapperEvent* e) override {
    record(e);
    zun::CAudioWrapper::onParamEvent(e);
  }

  // init and postInit; the error's first line ("" on success).
  std::string start();
  // A parameter of this instance by full name, offered to the registries.
  zun::CAudioParam* param(const char* fullName);
  double value(const char* fullName, int32_t group = 0, int32_t element = 0);
  std::string text(const char* fullName, int32_t group = 0, int32_t element = 0);
  void setValue(const char* fullName, double v, int32_t group = 0);
  // A MIDI event (type 0), a parameter event (type 1) or another type.
  void queue(int32_t type, int32_t frame, int32_t index = 0, double value = 0.0);

  // Fields the tests look at.
  zun::CAudioProcessBase* main() const { return mainProcess; }
  zun::CAudioEnv* environment() const { return env; }
  zun::CAudioParamRegistry* registry() const { return paramRegistry; }
  uint8_t denormFlag() const { return useDenorm; }
  void setDenorm(bool on) { useDenorm = on; }
  int32_t eventsLeft() const { return events->count() + queuedEvents->count(); }
  // The host's main labels without the routing pass a host binding runs after them.
  void setLabelsOnly(const zun::CStringList& main) {
    pthread_mutex_lock(&routingMutex);
    mainInputLabels = main;
    pthread_mutex_unlock(&routingMutex);
  }

  std::vector<uint32_t> changed, begun, ended;
  std::vector<std::pair<int32_t, int32_t>> resizes;
  std::vector<Delivery> deliveries;
  int programChanges = 0;
  int latencyCalls = 0;
  std::thread::id latencyThread;
  int latencyNotes = 0;  // notifyLatency calls
  void notifyLatency() override { ++latencyNotes; }
  // As the render thread does when the graph's latency moved.
  void moveLatency() {
    latencyPending.store(1);
    requestLatencyAnnouncement();
  }

private:
  void record(const zun::CAudioWrapperEvent* e) {
    const uint32_t midi =
        e->type == zun::CAudioWrapperEvent::kMidi ? (e->midi.data1 | (e->midi.data2 << 7)) : 0u;
    deliveries.push_back({e->type, e->frame, blockPosition, env ? env->clock : 0.0, midi});
  }
};

}  // namespace zuntest
