#pragma once

// The process-wide log sink. Every line goes to the current console object when one is
// installed, and to the log file when a log-file path is configured. The first line
// written to the file in a process (or after clearLog) truncates it; later lines are
// appended. A line that cannot reach the file is lost, and the next one truncates. The file is
// written through a stream of its own, so the host's standard error stays untouched.

#include "CCheckedObject.h"

#ifndef ZUN_LOG_FILE_PATH
#define ZUN_LOG_FILE_PATH ""
#endif

namespace zun {

class CError;
class CString;

class CConsole : public CCheckedObject {
public:
  // Size of the buffer a logged line is formatted into; text beyond kLineBytes - 1
  // bytes is cut.
  static constexpr int kLineBytes = 1024;

  virtual ~CConsole();
  // Forget the lines held.
  virtual void clear() = 0;
  // Receive one line, without its line end.
  virtual void writeLine(const char* line) = 0;

  // The sink. May be called from any thread.
  static void print(const char* line, bool lineEnd);
  // Formats a printf-style pattern into a kLineBytes buffer and prints it as one line.
  static void printLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
  // The line, followed by " // " and name when name is not empty (the object a line is
  // about).
  static void printNamed(const char* line, const CString& name);
  // Clears the current console and makes the next file line truncate the file again.
  static void clearLog();

  // Hooks: nothing in the system installs a console or sets a path (the build setting
  // ZUN_LOG_FILE_PATH gives the initial path, empty by default).
  static void setCurrent(CConsole* console);
  static CConsole* current();
  // An empty or null path turns the file off. Setting a path makes the next line
  // truncate the file. A path longer than kLineBytes - 1 bytes is refused with an error
  // record and the setting stays as it was.
  static CError* setLogFilePath(const char* path);
};

}  // namespace zun
