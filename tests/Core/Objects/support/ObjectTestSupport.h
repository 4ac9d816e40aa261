#pragma once

// Shared fixtures of the object-model tests: a log capture, the registered test types
// and a small recording class whose setters and handlers write what they see.

#include <string>
#include <vector>

#include "CClassInfo.h"
#include "CLog.h"
#include "CObject.h"
#include "TestText.h"

namespace zun::test {

// Lines handed to the log sink while it lives.
class CaptureConsole : public CConsole {
public:
  CaptureConsole() { CConsole::setCurrent(this); }
  ~CaptureConsole() override { CConsole::setCurrent(nullptr); }
  void clear() override { lines.clear(); }
  void writeLine(const char* line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};


// Everything the recorders saw, in order ("set a=1", "ping r.x", ...).
std::vector<std::string>& journal();

// "test:recorder": setters "a", "b", "c" record "set <name>=<string form>"; setter
// "fail" returns an error; handlers: "on-ping" (no data) records "ping <full name>",
// "on-data" records "data <full name> <payload> <sender>", "on-fail" returns an error,
// "on-unlisten" drops the recorder's own subscription to (payload-sender, "evt") and that
// of the object named by its attribute "victim", "on-send-again" sends "evt2" from the
// object named by "relay", "on-destroy-victim" destroys the object named by "victim".
class CRecorder : public CObject {
public:
  static CObject* create();
  static void registerHandlers(CClassInfo* info);
};

// Registers the system's types and "test:recorder" once per process.
void ensureTypes();

// A root with a notify server, and children made by type id.
CObject* makeRoot(bool withServer = true);
CObject* add(CObject* parent, const char* tag, const char* name);

}  // namespace zun::test
