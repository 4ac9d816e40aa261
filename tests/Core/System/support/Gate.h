#pragma once

// A one-way hand-off between threads: wait() blocks until open() has been called.

#include <mutex>

#include "BoundedWait.h"

namespace zuntest {

class Gate {
public:
  void open() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_open = true;
  }
  // Fails the test when the gate stays shut past the wait bound (and goes on).
  void wait() {
    EXPECT_TRUE(zun::test::waitUntil("the gate's opening", [this] { return isOpen(); }));
  }
  bool isOpen() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_open;
  }

private:
  std::mutex m_mutex;
  bool m_open = false;
};

}  // namespace zuntest
