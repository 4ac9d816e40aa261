#pragma once

// The graph tests' shared description, loaded once through the description loader as the
// process-wide shared object, and a console that keeps the lines logged meanwhile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLog.h"
#include "CObject.h"
#include "driver/GraphDriver.h"

namespace zun::test {

class CapturingConsole : public CConsole {
public:
  CapturingConsole() : m_previous(CConsole::current()) { CConsole::setCurrent(this); }
  ~CapturingConsole() override { CConsole::setCurrent(m_previous); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  bool contains(const std::string& text) const;
  std::vector<std::string> lines;

private:
  CConsole* m_previous;
};

class GraphDescription : public ::testing::Test {
protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  // "shared::audio." + name
  static std::string def(const char* name) { return std::string("shared::audio.") + name; }
  static CObject* s_shared;
  static CError* s_loadError;
};

}  // namespace zun::test
