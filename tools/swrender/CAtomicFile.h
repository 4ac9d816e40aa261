#pragma once

// A file that appears whole or not at all: written as a temporary file next to its target
// and renamed over it when complete. The temporary file is removed when the writer gives
// up, and (once hostRemovePartsOnInterrupt has run) when SIGINT, SIGTERM or SIGHUP ends
// the process; nothing can remove it after SIGKILL.

#include <sys/types.h>

#include <string>

#include "CError.h"

namespace zun {

class CAtomicFile {
public:
  explicit CAtomicFile(const std::string& target) : m_target(target) {}
  ~CAtomicFile();
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  CError* open();
  int fd() const { return m_fd; }
  // The temporary file's name, for writers that take a name rather than the descriptor.
  const std::string& tempPath() const { return m_temp; }
  // Closes the file and renames it over the target.
  CError* commit();

  // An error naming the target, with reason.
  CError* failure(const std::string& reason) const;

private:
  mode_t finalMode() const;

  std::string m_target, m_temp;
  int m_fd = -1;
  int m_slot = -1;  // in the table the interrupt handler removes
  bool m_committed = false;
};

// Installs the handlers that remove the temporary files of unfinished CAtomicFiles when
// SIGINT, SIGTERM or SIGHUP arrives, then end the process by that signal.
void hostRemovePartsOnInterrupt();

}  // namespace zun
