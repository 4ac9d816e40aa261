#include "CLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "CError.h"
#include "CString.h"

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

CError* CConsole::setLogFilePath(const char* path) {
  if (!path) path = "";
  LogState& state = logState();
  const size_t length = std::strlen(path);
  if (length >= sizeof state.path) {
    // Cut short it would name another file.
    return CError::make(nullptr, CString("Sources/Core/CLog"), __LINE__, CString::empty(),
                        CString("@zunstr_CConsole_setLogFilePath_PathTooLong The log-file path "
                                "has %1 bytes; at most %2 are allowed."),
                        CString::fromInt64(static_cast<int64_t>(length)),
                        CString::fromInt(static_cast<int32_t>(sizeof state.path - 1)));
  }
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  std::memcpy(state.path, path, length + 1);
  state.firstLine = true;
  return nullptr;
}

void CConsole::printNamed(const char* line, const CString& name) {
  if (name.isEmpty()) {
    print(line, true);
    return;
  }
  const CByteBuffer utf8 = name.toUTF8();
  printLine("%s // %s", line, reinterpret_cast<const char*>(utf8.data()));
}

void CConsole::print(const char* line, bool lineEnd) {
  if (!line) line = "";
  if (CConsole* console = current()) console->writeLine(line);
  LogState& state = logState();
  std::lock_guard<std::recursive_mutex> lock(state.mutex);
  if (state.path[0] == 0) return;
  // Opened per line: the first line of a process truncates, every later one appends.
  std::FILE* file = std::fopen(state.path, state.firstLine ? "wb" : "ab");
  // A line the file cannot take is lost without a report (the log has nowhere to report
  // to); the truncating open stays due until one succeeds.
  if (!file) return;
  state.firstLine = false;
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
