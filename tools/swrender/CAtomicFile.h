#pragma once

// A file that appears whole or not at all: written as a temporary file next to its target
// and renamed over it when complete (CReplacingFile: through symbolic links, keeping the
// replaced file's permissions and extended attributes, its access control list among them,
// and its owner and group, writing in place another user's file, a file with other names
// and a file in a folder that takes no new one; refusing a file its user may not write,
// for any name the file system allows). A write in place ends whole: the interrupts wait
// until it has (CInterruptsDeferred), then end the process. The temporary file
// is removed when the writer gives up, and (once hostRemovePartsOnInterrupt has run) when
// SIGINT, SIGTERM or SIGHUP ends the process, in its folder wherever that has moved;
// nothing can remove it after SIGKILL. A throw-away folder of the run is removed on an
// interrupt the same way (CInterruptRemoval).

#include <signal.h>

#include <cstdint>
#include <functional>
#include <string>

#include "CError.h"
#include "CReplacingFile.h"

namespace zun {

// An entry of the table the interrupt handler clears: a name in a folder, held by a
// descriptor of the folder so it is found wherever that moves; a file, or a folder with all
// it holds (links removed, never followed). Given up by release, or when it goes.
class CInterruptRemoval {
public:
  CInterruptRemoval() = default;
  ~CInterruptRemoval() { release(); }
  CInterruptRemoval(const CInterruptRemoval&) = delete;
  CInterruptRemoval& operator=(const CInterruptRemoval&) = delete;

  // False when the table is full or the name too long: nothing then removes it.
  bool claim(int folder, const char* name, bool wholeFolder);
  // Removes what it names now, the way an interrupt would, and gives it up: true when it
  // has gone (false too when nothing was claimed). A folder goes with all it holds at any
  // depth, as far as it can: links removed, never followed; folders of the user's own that
  // it may not list or change given the rights to first, since they go too; what cannot go
  // (another user's files in a folder it may not change) stays, with the folders on the
  // way to it. It lists each folder at most twice (once more after it went down from it), so
  // its work grows with what the folder holds, never with its square; listed, when given,
  // takes the number of entries it read.
  bool remove(uint64_t* listed = nullptr);
  void release();

private:
  int m_index = -1;
};

// SIGINT, SIGTERM and SIGHUP held back while it lives, so what is made meanwhile is in the
// table before one of them can end the process.
class CInterruptsHeld {
public:
  CInterruptsHeld();
  ~CInterruptsHeld();
  CInterruptsHeld(const CInterruptsHeld&) = delete;
  CInterruptsHeld& operator=(const CInterruptsHeld&) = delete;

private:
  sigset_t m_previous;
};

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
  // Ends the writing (CReplacingFile::finish), so several can be complete before any
  // replaces its target.
  CError* finish();
  // Finishes the file (when not done) and renames it over the target, or writes it into
  // the target in place (interrupts held back meanwhile); after a failure in place, a
  // later commit writes in place again. committed (when given) is called once the file is
  // whole, before an interrupt that waited for the write ends the process.
  CError* commit(const std::function<void()>& committed = {});

  // An error naming the target, with reason.
  CError* failure(const std::string& reason) const;

private:
  std::string m_target;
  // Given up only after the file object has removed its temporary file (members go in
  // reverse order).
  CInterruptRemoval m_slot;
  CReplacingFile m_file;
};

// Installs the handlers that remove the temporary files of unfinished CAtomicFiles (and
// whatever else the table holds) when SIGINT, SIGTERM or SIGHUP arrives, then end the
// process by that signal; and makes a
// write past the file size limit fail with EFBIG rather than end the process (SIGXFSZ).
void hostRemovePartsOnInterrupt();

}  // namespace zun
