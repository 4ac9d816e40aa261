#pragma once

// A file that appears whole or not at all: written as a temporary file next to its target
// and renamed over it when complete (CReplacingFile: through symbolic links, keeping the
// replaced file's permissions and extended attributes, its access control list among them,
// refusing a file its user may not write, for any name the file system allows). The temporary file
// is removed when the writer gives up, and (once hostRemovePartsOnInterrupt has run) when
// SIGINT, SIGTERM or SIGHUP ends the process, in its folder wherever that has moved;
// nothing can remove it after SIGKILL.

#include <string>

#include "CError.h"
#include "CReplacingFile.h"

namespace zun {

class CAtomicFile {
public:
  explicit CAtomicFile(const std::string& target) : m_target(target), m_file(target.c_str()) {}
  CAtomicFile(const CAtomicFile&) = delete;
  CAtomicFile& operator=(const CAtomicFile&) = delete;

  CError* open();
  int fd() const { return m_file.descriptor(); }
  // The temporary file's name, for writers that take a name rather than the descriptor.
  const char* tempPath() const { return m_file.tempPath(); }
  // The replacement under way: its folder, the temporary file and the name it replaces.
  const CReplacingFile& replacement() const { return m_file; }
  // Syncs and closes the file, so several can be complete before any replaces its target.
  CError* finish();
  // Finishes the file (when not done) and renames it over the target.
  CError* commit();

  // An error naming the target, with reason.
  CError* failure(const std::string& reason) const;

private:
  // The file's entry in the table the interrupt handler removes, given up only after the
  // file object has removed its temporary file (members go in reverse order).
  struct SSlot {
    int index = -1;
    ~SSlot();
  };

  std::string m_target;
  SSlot m_slot;
  CReplacingFile m_file;
};

// Installs the handlers that remove the temporary files of unfinished CAtomicFiles when
// SIGINT, SIGTERM or SIGHUP arrives, then end the process by that signal; and makes a
// write past the file size limit fail with EFBIG rather than end the process (SIGXFSZ).
void hostRemovePartsOnInterrupt();

}  // namespace zun
