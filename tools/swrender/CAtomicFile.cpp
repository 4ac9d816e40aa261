#include "CAtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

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

// A removed folder's entries are read level by level into these (the handler may not
// allocate); deeper levels are left, and with them their folders.
constexpr int kLevels = 8;
alignas(8) char g_entries[kLevels][2048];

// Removes name in folder, and when it is a folder everything in it first: only calls a
// signal handler may make, links removed and never followed. True when it is gone.
bool removeTree(int folder, const char* name, int level) {
  if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT) return true;
  if (errno != EISDIR || level == kLevels) return false;
  const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (inner < 0) return false;
  // Read again from the start after a pass that removed something: removing moves the
  // entries a read has not reached yet.
  for (bool removed = true; removed;) {
    removed = false;
    if (::lseek(inner, 0, SEEK_SET) != 0) break;
    ssize_t n;
    while ((n = ::getdents64(inner, g_entries[level], sizeof g_entries[level])) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const dirent64*>(g_entries[level] + at);
        at += entry->d_reclen;
        const char* entryName = entry->d_name;
        if (entryName[0] == '.' && (!entryName[1] || (entryName[1] == '.' && !entryName[2])))
          continue;
        if (removeTree(inner, entryName, level + 1)) removed = true;
      }
    }
  }
  ::close(inner);
  return ::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void onInterrupt(int sig) {
  const int savedErrno = errno;
  for (int i = 0; i < kSlots; ++i) {
    if (g_state[i].load() != kReady) continue;
    if (g_parts[i].wholeFolder)
      removeTree(g_parts[i].folder, g_parts[i].name, 0);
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
    if (!error) m_slot.claim(m_file.folderDescriptor(), m_file.tempName(), false);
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
  if (const int error = m_file.commit()) return failure(std::strerror(error));
  m_slot.release();
  return nullptr;
}

}  // namespace zun
