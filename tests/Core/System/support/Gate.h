#pragma once

// A one-way hand-off between threads: wait() blocks until open() has been called.

#include <condition_variable>
#include <mutex>

namespace zuntest {

class Gate {
public:
  void open() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_open = true;
    m_cv.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return m_open; });
  }
  bool isOpen() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open;
  }

private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_open = false;
};

}  // namespace zuntest
