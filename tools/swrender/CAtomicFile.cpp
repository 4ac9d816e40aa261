#include "CAtomicFile.h"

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

// The temporary files in progress, read by the signal handler: a slot is claimed, its
// folder and name written, and only then marked ready; the handler reads only ready slots.
// Each slot holds its own descriptor of the folder, so the file is found where it is even
// when the folder was moved, until the slot is given up.
constexpr int kSlots = 4;
constexpr size_t kNameBytes = 4096;
enum : int { kFree, kClaimed, kReady };
struct SPart {
  int folder;
  char name[kNameBytes];
};
SPart g_parts[kSlots];
std::atomic<int> g_state[kSlots];

int claimSlot(int folder, const char* name) {
  const size_t length = std::strlen(name);
  if (length >= kNameBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_state[i].compare_exchange_strong(expected, kClaimed)) continue;
    g_parts[i].folder = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (g_parts[i].folder < 0) {
      g_state[i].store(kFree);
      return -1;
    }
    std::memcpy(g_parts[i].name, name, length + 1);
    g_state[i].store(kReady);
    return i;
  }
  return -1;
}

void releaseSlot(int& slot) {
  if (slot >= 0) {
    const int folder = g_parts[slot].folder;
    g_state[slot].store(kFree);
    ::close(folder);
  }
  slot = -1;
}

void onInterrupt(int sig) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_state[i].load() == kReady) ::unlinkat(g_parts[i].folder, g_parts[i].name, 0);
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
  // Past a file size limit a write fails (EFBIG) instead of ending the process, so the
  // failure is reported and the temporary file removed like any other.
  ::signal(SIGXFSZ, SIG_IGN);
}

CError* CAtomicFile::failure(const std::string& reason) const {
  return CError::make(nullptr, kPath, __LINE__, CString(), "@zunstr_CAtomicFile_Failed %1",
                      CString(("cannot write '" + m_target + "': " + reason).c_str()));
}

CError* CAtomicFile::open() {
  // The signals that remove it wait until the handler can see it.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  const int error = m_file.open();
  if (!error) m_slot.index = claimSlot(m_file.folderDescriptor(), m_file.tempName());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // EEXIST: a device, pipe or socket is there, which is never swapped for a file.
  if (error) return failure(error == EEXIST ? "it is not a regular file" : std::strerror(error));
  return nullptr;
}

CAtomicFile::SSlot::~SSlot() {
  releaseSlot(index);
}

CError* CAtomicFile::finish() {
  if (const int error = m_file.finish()) return failure(std::strerror(error));
  return nullptr;
}

CError* CAtomicFile::commit() {
  if (const int error = m_file.commit()) return failure(std::strerror(error));
  releaseSlot(m_slot.index);
  return nullptr;
}

}  // namespace zun
