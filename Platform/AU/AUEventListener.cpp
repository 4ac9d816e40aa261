#include "AUEventListener.h"

#include <mutex>
#include <vector>

namespace {

// Enough for any test; a unit that notifies without end must not grow memory without end.
constexpr size_t kMaxRecords = 1 << 16;

struct Recorder {
  std::mutex mutex;
  std::vector<AUEventListenerRecord> records;
  size_t dropped = 0;
};

Recorder& recorder() {
  static Recorder r;
  return r;
}

}  // namespace

OSStatus AUEventListenerNotify(void* inSendingListener, void* inSendingObject,
                               const AudioUnitEvent* inEvent) {
  if (!inEvent) return kAudio_ParamError;
  Recorder& r = recorder();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.records.size() >= kMaxRecords) {
    ++r.dropped;
    return noErr;
  }
  r.records.push_back(AUEventListenerRecord{inSendingListener, inSendingObject, *inEvent});
  return noErr;
}

size_t AUEventListenerRecordedCount() {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.records.size();
}

bool AUEventListenerRecordedAt(size_t index, AUEventListenerRecord* out) {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (index >= r.records.size() || !out) return false;
  *out = r.records[index];
  return true;
}

size_t AUEventListenerDroppedCount() {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.dropped;
}

void AUEventListenerClearRecorded() {
  Recorder& r = recorder();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.records.clear();
  r.dropped = 0;
}
