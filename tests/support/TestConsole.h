#pragma once

// Captures the log's console lines for the life of the object.

#include <string>
#include <vector>

#include "CLog.h"

namespace zun::test {

class CaptureConsole : public CConsole {
public:
  CaptureConsole() { CConsole::setCurrent(this); }
  ~CaptureConsole() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace zun::test
