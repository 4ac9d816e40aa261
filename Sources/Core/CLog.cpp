#include "CLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zun {

namespace {

// The log's state; the mutex is recursive so that a console that logs does not block.
struct LogState {
  std::recursive_mutex mutex;
  char path[1024] = ZUN_LOG_FILE_PATH;
  bool firstLine = true;
};

LogState& logState() {
  static LogState state;
  return state;
}

std::atomic<CConsole*> s_console{nullptr};

}  // namespace

CConsole::~CConsole() = default;

void CConsole::setCurrent(CConsole* console) {
  s_console.store(console, std::memory_order_release);
}

CConsole* CConsole::current() {
  return s_console.load(std::memory_order_acquire);
}

void CConsole::setLogFilePath(const char* path) {
  LogState& state = logState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  std::snprintf(state.path, sizeof state.path, "%s", path ? path : "");
  state.firstLine = true;
}

void CConsole::print(const char* line, bool lineEnd) {
  if (!line) line = "";
  if (CConsole* console = current()) console->writeLine(line);
  LogState& state = logState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (state.path[0] == 0) return;
  // Opened per line: the first line of a process truncates, every later one appends.
  std::FILE* file = std::fopen(state.path, state.firstLine ? "wb" : "ab");
  state.firstLine = false;
  if (!file) return;  // lines are lost without a report when the file cannot be opened
  std::fwrite(line, 1, std::strlen(line), file);
  if (lineEnd) std::fputc('\n', file);
  std::fclose(file);
}

void CConsole::printLine(const char* format, ...) {
  char buffer[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  print(buffer, true);
}

void CConsole::clearLog() {
  if (CConsole* console = current()) console->clear();
  LogState& state = logState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  state.firstLine = true;
}

}  // namespace zun
