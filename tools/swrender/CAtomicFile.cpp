#include "CAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "CInterruptDeferral.h"

namespace zun {

namespace {

const char* const kPath = "tools/swrender/CAtomicFile.cpp";

// What an interrupt removes, read by the signal handler: a slot is claimed, its folder and
// name written, and only then marked ready. Each slot holds its own descriptor of the
// folder, so the name is found where it is even when the folder was moved, until the slot
// is given up. The slot's state is the one word the handler and the owner agree on: the
// handler takes a ready slot (ready -> taken) before it reads it, and the owner takes it
// back (ready -> claimed) before it closes the descriptor; a slot the handler has taken is
// never freed, its descriptor never closed, as the process is ending. So the handler never
// reads a name or a descriptor given up meanwhile (its number then another open's), and
// never removes a name no one claims. Three files and a folder at most per run.
constexpr int kSlots = 8;
constexpr size_t kNameBytes = 4096;
enum : int { kFree, kClaimed, kReady, kTaken };
struct SPart {
  int folder;
  bool wholeFolder;
  char name[kNameBytes];
};
SPart g_parts[kSlots];
std::atomic<int> g_state[kSlots];

// A folder by its device and inode.
struct SFolderId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const SFolderId& o) const { return dev == o.dev && ino == o.ino; }
};

// The walk's memory, fixed so that the interrupt handler has one that is never allocated:
// a folder's entries, the name of the folder it goes down into, the folders on the way down
// (each with where its listing goes on), and the folders it found it cannot empty.
// One walk at a time uses one.
struct STreeWalk {
  alignas(8) char entries[4096];
  char down[NAME_MAX + 1];
  // Far deeper than anything the run makes; a folder below is left with those above it.
  static constexpr int kDeepest = 4096;
  struct SLevel {
    SFolderId folder;
    off_t resume;   // where its listing goes on: at the folder it went down into
    int listings;   // listings begun from the start
    bool wentDown;  // since the present listing began
    SFolderId back;  // the folder it last came back up from (or could not open)
  } way[kDeepest];
  static constexpr int kKeptMost = 512;
  SFolderId kept[kKeptMost];
  int keptCount = 0;
  uint64_t listed = 0;  // entries read (but "." and ".."), for the caller that asks

  bool isKept(const SFolderId& folder) const {
    for (int i = 0; i < keptCount; ++i)
      if (kept[i] == folder) return true;
    return false;
  }
  // When there is no room left (more than kKeptMost such folders), the bound on listings
  // ends the walk's returns to it.
  void keep(const SFolderId& folder) {
    if (keptCount < kKeptMost) kept[keptCount++] = folder;
  }
};
STreeWalk g_walk;
std::atomic_flag g_removing = ATOMIC_FLAG_INIT;

bool isDots(const char* name) {
  return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]));
}

SFolderId folderId(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

// The folder name in fd, opened to be listed (never through a link). One the walk may not
// list is given the rights to first: the whole tree is going, and its owner (the user of
// the run) may change a folder of its own.
int openFolder(int fd, const char* name) {
  const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const int folder = ::openat(fd, name, flags);
  if (folder >= 0 || errno != EACCES) return folder;
  if (::fchmodat(fd, name, S_IRWXU, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  return ::openat(fd, name, flags);
}

// Removes name in the folder fd (a file, a link or an empty folder; folder tells which the
// listing took it for, tried first); the first refusal for want of the folder's rights gives
// them to it (opened tells that it has had them).
bool removeEntry(int fd, const char* name, bool folder, bool& opened) {
  const int first = folder ? AT_REMOVEDIR : 0;
  for (;;) {
    if (::unlinkat(fd, name, first) == 0) return true;
    if ((errno == EISDIR || errno == ENOTDIR) && ::unlinkat(fd, name, first ^ AT_REMOVEDIR) == 0)
      return true;
    if ((errno != EACCES && errno != EPERM) || opened) return false;
    opened = true;
    if (::fchmod(fd, S_IRWXU) != 0) return false;
  }
}

// Empties the folder at top, depth first in one walk: in each folder it removes the files,
// links and empty folders it meets, goes down into a folder that is not empty, and on its
// way back up removes that folder and lists on from it. A folder where it went down is
// listed once more from the start (a listing that goes on after removals may pass over a
// name); one it can neither empty nor open is kept. The way back up is ".." checked against
// the folder it came down from, so the walk never leaves the tree, even when a folder in it
// is moved meanwhile (it then ends there). Only calls a signal handler may make.
void removeWalk(STreeWalk& walk, int top) {
  constexpr int kListingsMost = 2;
  int depth = 0, fd = top;
  walk.way[0] = {folderId(top), 0, 1, false, {}};
  for (;;) {
    STreeWalk::SLevel& level = walk.way[depth];
    bool down = false, opened = false;
    SFolderId next;
    off_t at = level.resume;
    ssize_t n = ::lseek(fd, at, SEEK_SET) == at ? 1 : -1;
    while (!down && n > 0 && (n = ::getdents64(fd, walk.entries, sizeof walk.entries)) > 0) {
      for (ssize_t i = 0; i < n && !down;) {
        const auto* entry = reinterpret_cast<const dirent64*>(walk.entries + i);
        i += entry->d_reclen;
        const off_t from = at;
        at = entry->d_off;
        const char* name = entry->d_name;
        if (isDots(name)) continue;
        ++walk.listed;
        struct stat st {};
        if (removeEntry(fd, name, entry->d_type == DT_DIR, opened) ||
            ::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
          continue;
        next = {st.st_dev, st.st_ino};
        const size_t length = std::strlen(name);
        // Back from it, or not to be opened, and still there: it cannot be emptied.
        if (next == level.back) {
          walk.keep(next);
          continue;
        }
        if (walk.isKept(next) || length >= sizeof walk.down) continue;
        if (depth + 1 == STreeWalk::kDeepest) {
          walk.keep(next);
          continue;
        }
        std::memcpy(walk.down, name, length + 1);
        // Listed again from this name once it is empty, so that it goes then.
        level.resume = from;
        down = true;
      }
    }
    if (down) {
      const int inner = openFolder(fd, walk.down);
      if (inner < 0) {
        level.back = next;
        continue;
      }
      level.wentDown = true;
      if (fd != top) ::close(fd);
      fd = inner;
      walk.way[++depth] = {next, 0, 1, false, {}};
      continue;
    }
    if (n == 0 && level.wentDown && level.listings < kListingsMost) {
      level.resume = 0;
      level.wentDown = false;
      ++level.listings;
      continue;
    }
    if (depth == 0) return;
    // Done with it: up to the folder it is in, which lists on from it (and removes it).
    const SFolderId done = level.folder;
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    --depth;
    if (depth == 0) {
      if (up >= 0) ::close(up);
      fd = top;
    } else if (up < 0 || !(folderId(up) == walk.way[depth].folder)) {
      if (up >= 0) ::close(up);
      return;
    } else {
      fd = up;
    }
    walk.way[depth].back = done;
  }
}

// Removes name in folder, and when it is a folder everything in it first, as far as it
// can: only calls a signal handler may make, links removed and never followed. True when
// it is gone.
bool removeTree(STreeWalk& walk, int folder, const char* name) {
  if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR) return false;
  const int top = openFolder(folder, name);
  if (top < 0) return false;
  walk.keptCount = 0;
  walk.listed = 0;
  removeWalk(walk, top);
  ::close(top);
  return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void onInterrupt(int sig) {
  // A file half written in place is let finish first; its writer sends the signal again.
  if (deferInterrupt(sig)) return;
  // Every thread of the process may take the signals (the effect's own threads do not
  // hold them back): the first one in removes, any other waits here for the end it brings.
  if (g_removing.test_and_set()) {
    for (;;) ::pause();
  }
  const int savedErrno = errno;
  for (int i = 0; i < kSlots; ++i) {
    int ready = kReady;
    if (!g_state[i].compare_exchange_strong(ready, kTaken)) continue;
    if (g_parts[i].wholeFolder)
      removeTree(g_walk, g_parts[i].folder, g_parts[i].name);
    else
      ::unlinkat(g_parts[i].folder, g_parts[i].name, 0);
  }
  errno = savedErrno;
  // End the way the signal would have: the default action, delivered on return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void interruptSet(sigset_t& set) {
  sigemptyset(&set);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
}

}  // namespace

bool CInterruptRemoval::claim(int folder, const char* name, bool wholeFolder) {
  release();
  const size_t length = std::strlen(name);
  if (length >= kNameBytes) return false;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_state[i].compare_exchange_strong(expected, kClaimed)) continue;
    g_parts[i].folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (g_parts[i].folder < 0) {
      g_state[i].store(kFree);
      return false;
    }
    g_parts[i].wholeFolder = wholeFolder;
    std::memcpy(g_parts[i].name, name, length + 1);
    g_state[i].store(kReady);
    m_index = i;
    return true;
  }
  return false;
}

bool CInterruptRemoval::remove(uint64_t* listed) {
  if (listed) *listed = 0;
  if (m_index < 0) return false;
  const SPart& part = g_parts[m_index];
  bool gone = false;
  if (part.wholeFolder) {
    // Its own memory: the handler's may be in use on another thread.
    const auto walk = std::make_unique<STreeWalk>();
    gone = removeTree(*walk, part.folder, part.name);
    if (listed) *listed = walk->listed;
  } else {
    gone = ::unlinkat(part.folder, part.name, 0) == 0 || errno == ENOENT;
  }
  release();
  return gone;
}

void CInterruptRemoval::release() {
  if (m_index >= 0) {
    // Taken back from the handler's reach first; one it holds stays as it is.
    int ready = kReady;
    if (g_state[m_index].compare_exchange_strong(ready, kClaimed)) {
      ::close(g_parts[m_index].folder);
      g_state[m_index].store(kFree);
    }
  }
  m_index = -1;
}

CInterruptsHeld::CInterruptsHeld() {
  sigset_t block;
  interruptSet(block);
  pthread_sigmask(SIG_BLOCK, &block, &m_previous);
}

CInterruptsHeld::~CInterruptsHeld() {
  pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

void hostRemovePartsOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  interruptSet(action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
  // Past a file size limit a write fails (EFBIG) instead of ending the process, so the
  // failure is reported and the temporary file removed like any other.
  ::signal(SIGXFSZ, SIG_IGN);
}

CError* CAtomicFile::failure(const std::string& reason) const {
  return CError::make(nullptr, kPath, __LINE__, CString(), "@zunstr_CAtomicFile_Failed %1",
                      CString(("cannot write '" + m_target + "': " + reason).c_str()));
}

CError* CAtomicFile::open() {
  int error = 0;
  {
    // The signals that remove it wait until the handler can see it.
    const CInterruptsHeld held;
    error = m_file.open();
    // Bytes held in memory (no temporary file in the folder) go with the process.
    if (!error && *m_file.tempName())
      m_slot.claim(m_file.folderDescriptor(), m_file.tempName(), false);
  }
  // EEXIST: a device, pipe or socket is there, which is never swapped for a file.
  if (error) return failure(error == EEXIST ? "it is not a regular file" : std::strerror(error));
  return nullptr;
}

CError* CAtomicFile::finish() {
  if (const int error = m_file.finish()) return failure(std::strerror(error));
  return nullptr;
}

CError* CAtomicFile::commit(const std::function<void()>& committed) {
  // Written in place, the old file is half new until the write ends: interrupts wait for it.
  const CInterruptsDeferred deferred(m_file.writesInPlace());
  if (const int error = deferred.refused() ? EINTR : m_file.commit())
    return failure(std::strerror(error));
  m_slot.release();
  // Still before an interrupt that waited ends the process.
  if (committed) committed();
  return nullptr;
}

}  // namespace zun
