#pragma once

// Listeners and notifiers of the update-notifier tests.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CString.h"
#include "CUpdateNotifier.h"

namespace zuntest {

// Shared, thread-safe log of calls: "<listener name>:<key>".
class CallLog {
public:
  void add(const std::string& entry) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_entries.push_back(entry);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<std::string> out;
    out.swap(m_entries);
    return out;
  }

private:
  std::mutex m_mutex;
  std::vector<std::string> m_entries;
};

class RecordingListener : public zun::CUpdateListener {
public:
  RecordingListener(CallLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
  // Leaves the notifier before the members onUpdate reads are gone.
  ~RecordingListener() override { detach(); }

  void onUpdate(const void* updateData) override {
    const int64_t key = updateData ? static_cast<const zun::CUpdateData*>(updateData)->key : 0;
    m_log.add(m_name + ":" + std::to_string(key));
    if (hook) hook(updateData);
  }

  // Runs inside onUpdate, after the call is logged.
  std::function<void(const void*)> hook;

private:
  CallLog& m_log;
  std::string m_name;
};

// A store-like notifier: listeners attach with an item name (a C string); each name gets
// the next numeric id on first use, and updates carry that id as their key.
class NamedItemNotifier : public zun::CUpdateNotifier {
public:
  int64_t getUpdateKey(const void* argument) override {
    return idOf(static_cast<const char*>(argument));
  }
  int64_t idOf(const char* name) {
    auto* node = m_ids.findOrInsert(zun::CString(name));
    if (node->value == 0) node->value = ++m_lastId;
    return node->value;
  }
  void update(const char* name) {
    const zun::CUpdateData data{0, idOf(name)};
    notify(&data);
  }

private:
  zun::CMap<zun::CString, int64_t> m_ids;
  int64_t m_lastId = 0;
};

inline zun::CUpdateData keyed(int64_t key) {
  return zun::CUpdateData{0, key};
}

}  // namespace zuntest
