#pragma once

// A log console that keeps the most recent lines (at most 250) for a viewer. Lines may
// come from any thread. Its thread ("console") only waits until it is stopped.

#include <pthread.h>

#include "CLog.h"
#include "CStringList.h"
#include "CThread.h"

namespace zun {

class CConsoleWindow : public CConsole, public CThread {
public:
  static constexpr int32_t kMaxLines = 250;

  CConsoleWindow();
  ~CConsoleWindow() override;

  void writeLine(const char* line) override;
  void clear() override;
  CError* run() override;

  // A copy of the lines held, oldest first.
  CStringList lines();

private:
  pthread_mutex_t m_mutex;  // recursive; guards m_lines
  CStringList m_lines;
};

}  // namespace zun
