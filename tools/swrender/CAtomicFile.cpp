#include "CAtomicFile.h"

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

int claimSlot(const char* path) {
  const size_t length = std::strlen(path);
  if (length >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_state[i].compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(g_parts[i], path, length + 1);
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
  // The signals that remove it wait until the handler can see it.
  sigset_t block, previous;
  sigemptyset(&block);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
  pthread_sigmask(SIG_BLOCK, &block, &previous);
  const int error = m_file.open();
  if (!error) m_slot.index = claimSlot(m_file.tempPath());
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // EEXIST: a device, pipe or socket is there, which is never swapped for a file.
  if (error) return failure(error == EEXIST ? "it is not a regular file" : std::strerror(error));
  return nullptr;
}

CAtomicFile::SSlot::~SSlot() {
  releaseSlot(index);
}

CError* CAtomicFile::commit() {
  if (const int error = m_file.commit()) return failure(std::strerror(error));
  releaseSlot(m_slot.index);
  return nullptr;
}

}  // namespace zun
