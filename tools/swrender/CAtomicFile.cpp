#include "CAtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace zun {

namespace {

const char* const kPath = "tools/swrender/CAtomicFile.cpp";

// The temporary files in progress, read by the signal handler: a slot is claimed, its
// path written, and only then marked ready; the handler reads only ready slots.
constexpr int kSlots = 4;
constexpr size_t kPathBytes = 4096;
enum : int { kFree, kClaimed, kReady };
char g_parts[kSlots][kPathBytes];
std::atomic<int> g_state[kSlots];

int claimSlot(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_state[i].compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(g_parts[i], path.c_str(), path.size() + 1);
    g_state[i].store(kReady);
    return i;
  }
  return -1;
}

void releaseSlot(int& slot) {
  if (slot >= 0) g_state[slot].store(kFree);
  slot = -1;
}

void onInterrupt(int sig) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_state[i].load() == kReady) ::unlink(g_parts[i]);
  }
  // End the way the signal would have: the default action, delivered on return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void hostRemovePartsOnInterrupt() {
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old {};
    // A signal the caller ignores (nohup) stays ignored.
    if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(sig, &action, nullptr);
  }
}

CError* CAtomicFile::failure(const std::string& reason) const {
  return CError::make(nullptr, kPath, __LINE__, CString(), "@zunstr_CAtomicFile_Failed %1",
                      CString(("cannot write '" + m_target + "': " + reason).c_str()));
}

CError* CAtomicFile::open() {
  std::string pattern = m_target + ".partXXXXXX";
  // The signals that remove it wait until the handler can see it.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  m_fd = mkstemp(pattern.data());
  const int error = errno;
  if (m_fd >= 0) {
    m_temp = pattern;
    m_slot = claimSlot(m_temp);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (m_fd < 0) return failure(std::strerror(error));
  // mkstemp makes the file private; the result gets the mode a plain create would give
  // it (or keeps the mode of the file it replaces).
  if (::fchmod(m_fd, finalMode()) != 0) return failure(std::strerror(errno));
  return nullptr;
}

CAtomicFile::~CAtomicFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_committed && !m_temp.empty()) ::unlink(m_temp.c_str());
  releaseSlot(m_slot);
}

CError* CAtomicFile::commit() {
  const int fd = m_fd;
  m_fd = -1;
  if (fd >= 0 && ::close(fd) != 0) return failure(std::strerror(errno));
  if (std::rename(m_temp.c_str(), m_target.c_str()) != 0) return failure(std::strerror(errno));
  m_committed = true;
  releaseSlot(m_slot);
  return nullptr;
}

mode_t CAtomicFile::finalMode() const {
  struct stat existing {};
  if (::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
    return existing.st_mode & 07777;
  const mode_t mask = ::umask(0);  // read by setting; put back at once
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace zun
