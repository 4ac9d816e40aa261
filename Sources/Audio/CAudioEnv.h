#pragma once

// "audio:audio-env": the per-instance processing environment. Here only what the
// parameter layer uses of it: its spin lock, which also guards the collector's pending
// change list, and the active flag that turns merging of queued changes off.

#include <sched.h>

#include <cstdint>

#include "CObject.h"
#include "os_lock.h"

namespace zun {

// A short spin lock over the platform's unfair lock word; held for a few instructions
// only, never while another lock is taken.
class CSpinLock {
public:
  void lock() {
    while (!os_unfair_lock_trylock(&m_lock)) sched_yield();
  }
  void unlock() { os_unfair_lock_unlock(&m_lock); }

private:
  os_unfair_lock m_lock = OS_UNFAIR_LOCK_INIT;
};

class CSpinLockGuard {
public:
  explicit CSpinLockGuard(CSpinLock& lock) : m_lock(lock) { m_lock.lock(); }
  ~CSpinLockGuard() { m_lock.unlock(); }
  CSpinLockGuard(const CSpinLockGuard&) = delete;
  CSpinLockGuard& operator=(const CSpinLockGuard&) = delete;

private:
  CSpinLock& m_lock;
};

class CAudioEnv : public CObject {
public:
  static CObject* create();

  CSpinLock spinLock;
  uint8_t active = 0;  // changes only under spinLock
  double sampleRate = 44100.0;
  int32_t latency = 0;
  double clock = 0.0;
  double chunkEndTime = 0.0;
  double vizRate = 30.0;
  double requestedVizRate = 30.0;

  void setActive(bool on) {
    CSpinLockGuard guard(spinLock);
    active = on ? 1 : 0;
  }
};

}  // namespace zun
