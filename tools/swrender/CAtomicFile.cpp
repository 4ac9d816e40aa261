#include "CAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "CInterruptDeferral.h"

namespace zun {

namespace {

const char* const kPath = "tools/swrender/CAtomicFile.cpp";

// What an interrupt removes, read by the signal handler: a slot is claimed, its folder and
// name written, and only then marked ready; the handler reads only ready slots. Each slot
// holds its own descriptor of the folder, so the name is found where it is even when the
// folder was moved, until the slot is given up. Three files and a folder at most per run.
constexpr int kSlots = 8;
constexpr size_t kNameBytes = 4096;
enum : int { kFree, kClaimed, kReady };
struct SPart {
  int folder;
  bool wholeFolder;
  char name[kNameBytes];
};
SPart g_parts[kSlots];
std::atomic<int> g_state[kSlots];

// The walk's buffers, one for a folder's entries and one for the name of the folder it goes
// down into (the handler may not allocate); one thread at a time has them.
alignas(8) char g_entries[4096];
char g_down[NAME_MAX + 1];
std::atomic_flag g_removing = ATOMIC_FLAG_INIT;
constexpr int kMaxPasses = 1 << 16;

bool isDots(const char* name) {
  return name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]));
}

// One pass down from the folder at top: in each folder on the way, removes the files, links
// and empty folders, then goes down into a folder it could not remove (one not empty yet).
// True when the pass removed something. Going down by name from the top each time needs
// no record of the way back, so the walk takes any depth in fixed memory and never leaves
// the tree, even when a folder in it is moved meanwhile.
bool removePass(int top) {
  bool removed = false;
  for (int fd = top;;) {
    bool down = false;
    ssize_t n = ::lseek(fd, 0, SEEK_SET) == 0 ? 1 : -1;
    while (n > 0 && (n = ::getdents64(fd, g_entries, sizeof g_entries)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(g_entries + at);
        at += entry->d_reclen;
        const char* name = entry->d_name;
        if (isDots(name)) continue;
        if (::unlinkat(fd, name, 0) == 0 ||
            (errno == EISDIR && ::unlinkat(fd, name, AT_REMOVEDIR) == 0)) {
          removed = true;
        } else if (errno == ENOTEMPTY || errno == EEXIST) {
          const size_t length = std::strlen(name);
          if (length < sizeof g_down) {
            std::memcpy(g_down, name, length + 1);
            down = true;
          }
        }
      }
    }
    const int inner =
        down ? ::openat(fd, g_down, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd != top) ::close(fd);
    if (inner < 0) return removed;
    fd = inner;
  }
}

// Removes name in folder, and when it is a folder everything in it first: only calls a
// signal handler may make, links removed and never followed. Passes go on while they
// remove something. True when it is gone.
bool removeTree(int folder, const char* name) {
  if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR) return false;
  const int top = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (top < 0) return false;
  // Bounded, so a writer that goes on making files cannot keep the process from ending.
  for (int pass = 0; pass < kMaxPasses && removePass(top); ++pass) {
  }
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
    if (g_state[i].load() != kReady) continue;
    if (g_parts[i].wholeFolder)
      removeTree(g_parts[i].folder, g_parts[i].name);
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

void CInterruptRemoval::release() {
  if (m_index >= 0) {
    const int folder = g_parts[m_index].folder;
    g_state[m_index].store(kFree);
    ::close(folder);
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

CError* CAtomicFile::commit() {
  // Written in place, the old file is half new until the write ends: interrupts wait for it.
  const CInterruptsDeferred deferred(m_file.writesInPlace());
  if (const int error = deferred.refused() ? EINTR : m_file.commit())
    return failure(std::strerror(error));
  m_slot.release();
  return nullptr;
}

}  // namespace zun
