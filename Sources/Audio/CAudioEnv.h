#pragma once

// "audio:audio-env": the per-instance audio environment that the plug-in instance keeps
// current and processes read through their context: sample rate, running time, the
// latency of the whole graph and the display frame rate handed over from the editor side.
// Writes that cross threads (sample rate, active flag, requested display rate) take the
// spin lock, which also guards the parameter collector's pending change list; the render
// thread takes it once per chunk to copy the display rate and set the chunk end.

#include <sched.h>

#include <atomic>
#include <cstdint>

#include "CObject.h"
#include "os_lock.h"

namespace zun {

// A short spin lock over the platform's unfair lock word; held for a few instructions
// only, never while another lock is taken. The render thread never spins on it: it tries,
// and leaves what the lock guards for a later block when the lock is held.
class CSpinLock {
public:
  void lock() {
    while (!os_unfair_lock_trylock(&m_lock)) sched_yield();
  }
  bool tryLock() { return os_unfair_lock_trylock(&m_lock); }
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
  uint8_t active = 0;              // set while the instance processes; changes only under spinLock
  double sampleRate = 44100.0;     // Hz; set under spinLock when the host changes it
  int32_t latency = 0;             // samples of the whole graph; its output process stores it
                                   // atomically on the render thread, others load it atomically
  double clock = 0.0;              // seconds, advanced by frames / sampleRate after every chunk
  double chunkEndTime = 0.0;       // clock + frames / sampleRate of the chunk being prepared
  double vizRate = 30.0;           // display frames per second in force (meters' record rate)
  double requestedVizRate = 30.0;  // written by the editor side under spinLock
  // Set while the host renders offline: structural changes and filter builds then complete
  // on the render thread in the block that asks for them.
  std::atomic<uint8_t> offline{0};
  // Set by the instance while it runs its one-frame pass off the render thread (a start, a
  // reset, a setting given before audio): structural changes are then built in that pass,
  // where allocating is allowed, and are in place from the first sample the host renders.
  std::atomic<uint8_t> buildsInPlace{0};
  // Set by the instance from start-up and from every reset until it renders a chunk of the
  // host's audio (the silent frames of activation do not count): changes made meanwhile
  // take effect at once, without the crossfades that smooth changes to sounding audio.
  // Written on the render thread or under the instance's render exclusion; the host's
  // thread reads it to know whether audio plays.
  std::atomic<uint8_t> unrendered{0};
  // Frames of the largest chunk the host may give (its largest block, at most one chunk),
  // set when the host initialises the instance; 0 where none said. What builds and resets
  // leave ahead in the pools is sized for it, not for the chunk that happens to run (the
  // one-frame pass of a start or a reset, a short block).
  uint32_t blockFrames = 0;
  // Frames of the chunk running now at the host's rate: a process's own frames against it
  // give the rate it runs at. Written on the render thread or under the render exclusion.
  uint32_t chunkFrames = 0;
  uint8_t instanceFlag = 1;        // for the instance's use, as are the fields below
  uint8_t instanceReserved[7] = {};

  void setActive(bool on) {
    CSpinLockGuard guard(spinLock);
    active = on ? 1 : 0;
  }
};

}  // namespace zun
