#pragma once

// Helpers of the system-service tests: a console that keeps logged lines, an environment
// variable set for one scope, and CString to std::string (scratch folders: ScratchFolder.h).

#include <pthread.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "CLog.h"
#include "CString.h"
#include "ScratchFolder.h"

namespace zuntest {

// Installed as the log's console for its lifetime; lines may come from any thread.
class CaptureConsole : public zun::CConsole {
public:
  CaptureConsole() { setCurrent(this); }
  ~CaptureConsole() override { setCurrent(nullptr); }
  void clear() override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.clear();
  }
  void writeLine(const char* line) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_lines.emplace_back(line);
  }
  std::vector<std::string> lines() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_lines;
  }

private:
  std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

// Sets (or, with null, unsets) an environment variable and restores it afterwards.
class ScopedEnv {
public:
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_had = true;
      m_old = old;
    }
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (m_had)
      ::setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }

private:
  std::string m_name;
  std::string m_old;
  bool m_had = false;
};

inline std::string utf8(const zun::CString& s) {
  const zun::CByteBuffer b = s.toUTF8();
  return b.size() > 0 ? std::string(reinterpret_cast<const char*>(b.data()), b.size() - 1)
                      : std::string();
}

}  // namespace zuntest
