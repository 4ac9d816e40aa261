#pragma once

// One process-wide object that the component's start-up makes and its unload releases.
// Code that runs without the start-up (tools, tests) gets it made on first use. Making and
// releasing are guarded; the object guards its own use.

#include <mutex>

namespace zun {

template <typename T>
class CProcessSlot {
public:
  constexpr CProcessSlot() = default;
  CProcessSlot(const CProcessSlot&) = delete;
  CProcessSlot& operator=(const CProcessSlot&) = delete;

  T& get() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_object) m_object = new T();
    return *m_object;
  }
  void make() { (void)get(); }
  void release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    delete m_object;
    m_object = nullptr;
  }
  bool isMade() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_object != nullptr;
  }

private:
  std::mutex m_mutex;
  T* m_object = nullptr;
};

}  // namespace zun
