#pragma once

// A named operating-system thread. A subclass supplies the body (run); other threads
// wake it through a signal (flag, mutex and condition) and end it with stop, which asks
// the body to return and joins it. Named threads are entered in a process-wide registry
// from their start to their stop.

#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "CCheckedObject.h"
#include "CError.h"
#include "CString.h"

namespace zun {

class CThread : public CCheckedObject {
public:
  CThread();
  explicit CThread(const CString& name);
  virtual ~CThread();
  CThread(const CThread&) = delete;
  CThread& operator=(const CThread&) = delete;

  // The thread body. An error it returns is reported through CSystem::showErrorBox.
  virtual CError* run() = 0;

  // Starts the thread (joinable; with realtime, round-robin at the highest priority).
  CError* runThread(bool realtime);
  // Asks the body to end, wakes it and joins it; nothing when the thread does not run.
  void stop();
  // Wakes the thread; a wake before it sleeps is kept.
  void signal();
  // For the body: sleeps until woken; false when a stop was requested.
  bool waitSignal();

  bool isRunning() const { return m_running != 0; }
  const CString& name() const { return m_name; }

  // Start routine given to pthread_create.
  static void* threadEntry(void* thread);

  // Process-wide name registry.
  static void registerThreadName(pthread_t thread, const CString& name);
  static void unregisterThreadName(pthread_t thread);
  // Empty for a thread without a registered name.
  static CString getThreadName(pthread_t thread);
  // Creates the registry (start-up; later calls do nothing) and destroys it (unload).
  static void startup();
  static void teardown();

protected:
  pthread_t m_thread{};
  pthread_mutex_t m_wakeMutex;
  pthread_cond_t m_wakeCondition;
  uint8_t m_signalled = 0;  // guarded by m_wakeMutex
  pthread_attr_t m_attributes{};
  uint8_t m_running = 0;
  // Read by the body after it wakes, possibly while stop writes it.
  std::atomic<uint8_t> m_stopRequested{0};
  CString m_name;
};

}  // namespace zun
