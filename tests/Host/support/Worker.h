#pragma once

// A thread of its own for a test's calls (a render thread, a host's other thread).

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace hosttest {

// Runs what it is given on a thread of its own, one call at a time; the caller waits.
class Worker {
public:
  Worker() : m_thread([this] { loop(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_quit = true;
    }
    m_cv.notify_all();
    m_thread.join();
  }
  void run(const std::function<void()>& f) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_task = &f;
    m_cv.notify_all();
    m_cv.wait(lock, [this] { return m_task == nullptr; });
  }

private:
  void loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_cv.wait(lock, [this] { return m_quit || m_task; });
      if (m_quit) return;
      (*m_task)();
      m_task = nullptr;
      m_cv.notify_all();
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_cv;
  const std::function<void()>* m_task = nullptr;
  bool m_quit = false;
  std::thread m_thread;
};

}  // namespace hosttest
