#include "CThread.h"

#include <sched.h>

#include "CMap.h"
#include "CSystem.h"
#include "CZunMemAllocator.h"
#include "os_lock.h"

namespace zun {

namespace {

const char* const kSourcePath = "Sources/Core/CThread";

struct CThreadNames {
  os_unfair_lock lock = OS_UNFAIR_LOCK_INIT;
  CMap<pthread_t, CString> names;
};

// Made on first use, so threads started before the start-up code find it too.
CThreadNames*& namesSlot() {
  static CThreadNames* names = poolNew<CThreadNames>();
  return names;
}

void spinLock(os_unfair_lock* lock) {
  while (!os_unfair_lock_trylock(lock)) {
  }
}

}  // namespace

CThread::CThread() : CThread(CString()) {}

CThread::CThread(const CString& name) : m_name(name) {
  pthread_mutex_init(&m_wakeMutex, nullptr);
  pthread_cond_init(&m_wakeCondition, nullptr);
}

CThread::~CThread() {
  stop();
  pthread_mutex_destroy(&m_wakeMutex);
  pthread_cond_destroy(&m_wakeCondition);
}

CError* CThread::runThread(bool realtime) {
  if (m_running) {
    return CError::make(nullptr, kSourcePath, __LINE__, CString::empty(),
                        "@zunstr_CThread_runThread_AlreadyRunning Thread is already running.");
  }
  m_running = 1;
  m_stopRequested.store(0);
  if (pthread_attr_init(&m_attributes) != 0) {
    m_running = 0;
    return CError::make(
        nullptr, kSourcePath, __LINE__, CString::empty(),
        "@zunstr_CThread_runThread_createThreadAttrsError Error creating thread attributes.");
  }
  pthread_attr_setdetachstate(&m_attributes, PTHREAD_CREATE_JOINABLE);
  if (realtime) {
    // The results are ignored: without the right to it the thread runs at normal priority.
    pthread_attr_setinheritsched(&m_attributes, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy(&m_attributes, SCHED_RR);
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_RR);
    pthread_attr_setschedparam(&m_attributes, &param);
    pthread_attr_setscope(&m_attributes, PTHREAD_SCOPE_SYSTEM);
  }
  if (pthread_create(&m_thread, &m_attributes, threadEntry, this) != 0) {
    m_running = 0;
    pthread_attr_destroy(&m_attributes);
    return CError::make(nullptr, kSourcePath, __LINE__, CString::empty(),
                        "@zunstr_CThread_runThread_createThreadError Error creating thread.");
  }
  if (!m_name.isEmpty()) registerThreadName(m_thread, m_name);
  return nullptr;
}

void CThread::stop() {
  if (!m_running) return;
  m_stopRequested.store(1);
  signal();
  pthread_join(m_thread, nullptr);
  pthread_attr_destroy(&m_attributes);
  if (!m_name.isEmpty()) unregisterThreadName(m_thread);
  m_running = 0;
}

void CThread::signal() {
  pthread_mutex_lock(&m_wakeMutex);
  m_signalled = 1;
  pthread_cond_signal(&m_wakeCondition);
  pthread_mutex_unlock(&m_wakeMutex);
}

bool CThread::waitSignal() {
  pthread_mutex_lock(&m_wakeMutex);
  while (!m_signalled) pthread_cond_wait(&m_wakeCondition, &m_wakeMutex);
  m_signalled = 0;
  pthread_mutex_unlock(&m_wakeMutex);
  return m_stopRequested.load() == 0;
}

void* CThread::threadEntry(void* thread) {
  CError* err = static_cast<CThread*>(thread)->run();
  if (err) CSystem::showErrorBox(err);
  return nullptr;
}

void CThread::registerThreadName(pthread_t thread, const CString& name) {
  CThreadNames* names = namesSlot();
  if (!names) return;
  spinLock(&names->lock);
  names->names.findOrInsert(thread)->value = name;
  os_unfair_lock_unlock(&names->lock);
}

void CThread::unregisterThreadName(pthread_t thread) {
  CThreadNames* names = namesSlot();
  if (!names) return;
  spinLock(&names->lock);
  names->names.remove(thread);
  os_unfair_lock_unlock(&names->lock);
}

CString CThread::getThreadName(pthread_t thread) {
  CThreadNames* names = namesSlot();
  CString out;
  if (!names) return out;
  spinLock(&names->lock);
  if (auto* node = names->names.find(thread)) out = node->value;
  os_unfair_lock_unlock(&names->lock);
  return out;
}

void CThread::startup() {
  // Made again after an unload released it.
  if (!namesSlot()) namesSlot() = poolNew<CThreadNames>();
}

void CThread::teardown() {
  CThreadNames*& names = namesSlot();
  poolDelete(names);
  names = nullptr;
}

}  // namespace zun
